/*
 * Opens a pack entry from the slot, offset and size written in its name, then reads it out of the
 * pack's mapped view. Open finds the pack among the mounted ones and checks the range against the
 * view before it sets any field, so a refused name leaves the handle closed. Positions count from
 * the start of the entry, and the seek and read arithmetic is left to view_reading.
 */
#include "core/platform/files/tflat_file_map.h"

#include <cstdlib>

#include "core/platform/files/pack_files.h"
#include "core/platform/files/view_reading.h"
#include "core/platform/log/log.h"
#include "host/os/mapped_file.h"

bool TFlatFileMap::Open(TString name, TFileMode mode) {
  Close();
  const char* text = name.CStr();
  if (*text != '\0') ++text;  // the leading "@"
  char* end = nullptr;
  const long slot = std::strtol(text, &end, 10);
  const std::vector<TFileMapHandler>& packs = GetMountedPacks();
  if (slot < 0 || static_cast<unsigned long>(slot) >= packs.size()) return false;

  const TFileMapHandler& pack = packs[static_cast<std::size_t>(slot)];
  std::shared_ptr<const host::os::MappedFile> view = pack.GetView();
  if (!view || view->Data() == nullptr) {
    Log("error reading %s from flat file", name.CStr());
    return false;
  }
  if (*end != ':') {
    Close();
    return false;
  }
  // The same end pointer walks through the name: for "@2:4096,100" it stops at the colon after
  // slot 2, then at the comma after offset 4096, and 100 is read last.
  const long long offset = std::strtoll(end + 1, &end, 10);
  if (*end != ',') {
    Close();
    return false;
  }
  const long long size = std::strtoll(end + 1, nullptr, 10);
  // Packs are checked when they are mounted; a name that still points
  // outside the view is refused rather than read.
  if (offset < 0 || size < 0 || static_cast<unsigned long long>(offset + size) > view->Size()) {
    Log("error reading %s from flat file", name.CStr());
    return false;
  }
  mView = std::move(view);
  // Position 0 is now the entry's first byte, so nothing later needs the offset within the pack.
  mBase = mView->Data() + offset;
  mMode = mode;
  mSize = static_cast<unsigned>(size);
  mPosition = 0;
  mEof = false;
  return true;
}

void TFlatFileMap::Close() {
  // Gives up this handle's share of the mapping, so mBase must not be used afterwards.
  mView.reset();
  mBase = nullptr;
  mPosition = 0;
  mSize = 0;
  mEof = true;
}

void TFlatFileMap::StepBack() {
  Seek(-1, kSeekCurrent);
  mEof = false;
}

void TFlatFileMap::Seek(int offset, TFileSeekOrigin origin) {
  // A target inside the entry clears the end flag; one beyond is clamped to the end.
  bool inside = false;
  mPosition = view_reading::SeekPosition(mPosition, mSize, offset, origin, &inside);
  if (inside) mEof = false;
}

int TFlatFileMap::GetSize() { return static_cast<int>(mSize); }

int TFlatFileMap::Tell() { return static_cast<int>(mPosition); }

int TFlatFileMap::Read(void* buffer, int count) {
  bool cutShort = false;
  const int delivered = view_reading::Read(mBase, mSize, mPosition, mMode, buffer, count, cutShort);
  if (cutShort) mEof = true;
  return delivered;
}

int TFlatFileMap::Write(const void*, int) { return 0; }

bool TFlatFileMap::IsEOF() { return mEof; }
