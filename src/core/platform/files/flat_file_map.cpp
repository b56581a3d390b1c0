#include "core/platform/files/flat_file_map.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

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
  mOffset = static_cast<std::size_t>(offset);
  SetView(nullptr, static_cast<unsigned>(size), mode);
  return true;
}

void TFlatFileMap::Close() {
  mView.reset();
  mOffset = 0;
  mAheadStart = 0;
  mAheadLength = 0;
  ClearView();
}

unsigned TFlatFileMap::ReadPack(unsigned position, unsigned char* destination, unsigned count) const {
  return static_cast<unsigned>(mView->ReadAt(mOffset + position, destination, count));
}

unsigned TFlatFileMap::CopyOut(unsigned position, unsigned char* destination, unsigned count) {
  const bool held = position >= mAheadStart && position - mAheadStart + count <= mAheadLength;
  // A large read, or one that takes the rest of the entry, gains nothing
  // from a block read ahead.
  const unsigned ahead = std::min(kReadAheadBytes, Size() - position);
  if (!held && (count >= kReadAheadBytes || count == ahead)) return ReadPack(position, destination, count);
  if (!held) {
    if (!mAhead) mAhead = std::make_unique_for_overwrite<unsigned char[]>(kReadAheadBytes);
    mAheadStart = position;
    mAheadLength = ReadPack(position, mAhead.get(), ahead);
  }
  // Short only where the pack now ends before the block does.
  const unsigned copied = std::min(count, mAheadStart + mAheadLength - position);
  std::memcpy(destination, mAhead.get() + (position - mAheadStart), copied);
  return copied;
}
