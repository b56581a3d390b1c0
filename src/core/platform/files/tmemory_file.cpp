/*
 * Reads a block of memory whose decimal address and size are written in the file name. Open closes
 * any earlier block before parsing, so a refused name leaves an empty one, and the other methods
 * work on the position within the block through view_reading.
 */
#include "core/platform/files/tmemory_file.h"

#include <cstdint>
#include <cstdlib>

#include "core/platform/files/view_reading.h"

bool TMemoryFile::Open(TString name, TFileMode mode) {
  Close();
  mMode = mode;
  if (mode >= kFileWriteBinary) return false;  // memory files are read-only
  const char* text = name.CStr();
  if (*text != '\0') ++text;  // the leading "&"
  char* end = nullptr;
  const unsigned long long address = std::strtoull(text, &end, 10);
  if (address == 0) return false;
  if (*end != ',') {
    Close();
    return false;
  }
  mBase = reinterpret_cast<const unsigned char*>(static_cast<std::uintptr_t>(address));
  mSize = static_cast<unsigned>(std::strtoul(end + 1, nullptr, 10));
  mPosition = 0;
  return true;
}

void TMemoryFile::Close() {
  mBase = nullptr;
  mPosition = 0;
  mSize = 0;
}

void TMemoryFile::StepBack() { Seek(-1, kSeekCurrent); }

void TMemoryFile::Seek(int offset, TFileSeekOrigin origin) {
  mPosition = view_reading::SeekPosition(mPosition, mSize, offset, origin);
}

int TMemoryFile::GetSize() { return static_cast<int>(mSize); }

int TMemoryFile::Tell() { return static_cast<int>(mPosition); }

int TMemoryFile::Read(void* buffer, int count) {
  // Required by the shared read but not kept, since the end is judged from the position alone.
  bool cutShort = false;
  return view_reading::Read(mBase, mSize, mPosition, mMode, buffer, count, cutShort);
}

int TMemoryFile::Write(const void*, int) { return 0; }

// Also true right after opening an empty block and after Close, where both numbers are 0.
bool TMemoryFile::IsEOF() { return mPosition == mSize; }
