#include "core/platform/files/flat_file_map.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <utility>

#include "core/platform/files/pack_files.h"
#include "core/platform/files/view_reading.h"
#include "core/platform/log/content_error.h"
#include "core/platform/log/log.h"
#include "host/os/mapped_file.h"

namespace {

// The packs already named as cut, and as written over, forgotten with the
// content errors (a new run in the same process). Entries are read on the
// sound's thread too: what is said is guarded.
std::mutex gPackFaultsMutex;
std::set<std::pair<std::string, std::string>> gPacksSaid;

void ForgetPackFaults() {
  const std::lock_guard lock(gPackFaultsMutex);
  gPacksSaid.clear();
}

// Says a fault of a pack once: on standard error and in the log.
void SayPackFaultOnce(const TString& pack, const char* kind, const TString& message) {
  static const bool forgotten = (AlsoForgetWithContentErrors(&ForgetPackFaults), true);
  (void)forgotten;
  {
    const std::lock_guard lock(gPackFaultsMutex);
    if (!gPacksSaid.emplace(pack.CStr(), kind).second) return;
  }
  LogError("%s", message.CStr());
}

}  // namespace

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
  mPackName = pack.GetName();
  // The pack as it is now: an entry that ends past a cut is not opened,
  // and a pack written over in place is named.
  const host::os::MappedFile::Now now = mView->Look();
  if (now.known && now.size < static_cast<std::size_t>(offset + size)) {
    SayCut(now.size);
    Close();
    errno = EIO;
    return false;
  }
  if (now.known && now.writtenOver && now.size >= mView->Size()) {
    const TString shown = ShownPackName(mPackName);
    SayPackFaultOnce(
        mPackName, "written over",
        TString::Format("%s: the pack was written over while the game ran; its entries "
                        "are read as the file is now, which may not be what its "
                        "directory says (the first read since: %s)",
                        shown.CStr(), mEntryName.CStr()));
  }
  SetView(nullptr, static_cast<unsigned>(size), mode);
  return true;
}

void TFlatFileMap::SayCut(std::size_t packBytes) const {
  const TString shown = ShownPackName(mPackName);
  SayPackFaultOnce(
      mPackName, "cut",
      TString::Format("%s: the pack is cut short: it holds %zu bytes of the %zu it held when "
                      "the game started, and %s, the first entry read past its end, cannot "
                      "be read whole, nor can any entry past byte %zu",
                      shown.CStr(), packBytes, mView->Size(), mEntryName.CStr(), packBytes));
}

void TFlatFileMap::Close() {
  mView.reset();
  mPackName = TString();
  mOffset = 0;
  mAheadStart = 0;
  mAheadLength = 0;
  ClearView();
}

unsigned TFlatFileMap::ReadPack(unsigned position, unsigned char* destination, unsigned count) const {
  const auto copied = static_cast<unsigned>(mView->ReadAt(mOffset + position, destination, count));
  if (copied < count) {
    const host::os::MappedFile::Now now = mView->Look();
    SayCut(now.known ? now.size : mOffset + position + copied);
  }
  return copied;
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
