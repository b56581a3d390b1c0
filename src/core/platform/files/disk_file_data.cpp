/*
 * Carries out the file operations on a C stream that the object owns. Open replaces the stream,
 * and without one each operation returns a fixed value or does nothing. Read also remembers the
 * last byte it delivered, which StepBack uses up.
 */
#include "core/platform/files/disk_file_data.h"

#include <climits>
#include <cstdio>

const char* TDiskFileData::StreamMode(TFileMode mode) {
  switch (mode) {
    case kFileReadBinary: return "rb";
    case kFileReadText: return "rt";
    case kFileWriteBinary: return "wb";
    case kFileWriteText: return "wt";
    case kFileAppendBinary: return "ab";
    case kFileAppendText: return "at";
    default: return "rt";
  }
}

bool TDiskFileData::Open(TString name, TFileMode mode) {
  Close();
  if (name.Length() == 0) return false;
  mStream = host::os::OpenFile(name.CStr(), StreamMode(mode));
  return mStream != nullptr;
}

void TDiskFileData::Close() {
  mStream.reset();
  mLastByte = -1;
}

void TDiskFileData::StepBack() {
  if (!mStream || mLastByte < 0) return;
  std::ungetc(mLastByte, mStream.get());
  mLastByte = -1;
}

void TDiskFileData::Seek(int offset, TFileSeekOrigin origin) {
  if (!mStream) return;
  const int whence = origin == kSeekCurrent ? SEEK_CUR : origin == kSeekEnd ? SEEK_END : SEEK_SET;
  std::fseek(mStream.get(), offset, whence);
}

// Measures by seeking to the end and back, so the position is kept, but a successful seek also
// clears the stream's end-of-file indicator. A failed ftell (-1) gives 0, and a size above INT_MAX
// is reported as INT_MAX.
int TDiskFileData::GetSize() {
  if (!mStream) return 0;
  std::FILE* stream = mStream.get();
  const long position = std::ftell(stream);
  std::fseek(stream, 0, SEEK_END);
  const long size = std::ftell(stream);
  std::fseek(stream, position, SEEK_SET);
  return size < 0 ? 0 : size > INT_MAX ? INT_MAX : static_cast<int>(size);
}

int TDiskFileData::Tell() {
  if (!mStream) return 0;
  const long position = std::ftell(mStream.get());
  return position > INT_MAX ? INT_MAX : static_cast<int>(position);
}

int TDiskFileData::Read(void* buffer, int count) {
  if (!mStream || buffer == nullptr || count <= 0) return 0;
  const std::size_t got = std::fread(buffer, 1, static_cast<std::size_t>(count), mStream.get());
  // Taken as unsigned, so a byte 0xFF is kept as 255 and not mixed up with the -1 that means none.
  // A read that delivers nothing leaves the earlier byte in place.
  if (got > 0) mLastByte = static_cast<const unsigned char*>(buffer)[got - 1];
  return static_cast<int>(got);
}

int TDiskFileData::Write(const void* data, int count) {
  if (!mStream || data == nullptr || count <= 0) return 0;
  return static_cast<int>(std::fwrite(data, 1, static_cast<std::size_t>(count), mStream.get()));
}

bool TDiskFileData::IsEOF() { return !mStream || std::feof(mStream.get()) != 0; }

bool TDiskFileData::ReadFailed() { return mStream && std::ferror(mStream.get()) != 0; }
