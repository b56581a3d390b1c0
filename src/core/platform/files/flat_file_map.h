#pragma once

#include <cstddef>
#include <memory>

#include "core/platform/files/view_reading.h"

namespace host::os {
class MappedFile;
}

// A read-only view of one entry of a mounted pack. The handle keeps the
// pack's view alive while it is open, so remounting the pack never pulls it
// out from under a reader. The bytes are read from the pack file as it is
// now, not through the mapping (which faults where the file is gone). A
// pack cut short while the game runs (a game updated under it, a drive
// taken away) is named once, on standard error and in the log, with the
// entry that first met the cut: an entry that now ends past the pack's end
// does not open (errno EIO), and a read of an open one that meets the cut
// comes back short and failed (ReadFailed), not at its end, so that no
// reader takes what it got for the whole file. A pack written over in place
// is named once too; its entries are read as the file is now. Small reads
// are served from a block read ahead; large ones go to the file directly.
class TFlatFileMap : public TByteViewFile {
 public:
  TFlatFileMap() = default;
  ~TFlatFileMap() override = default;

  // Opens a pack-entry name ("@<slot>:<offset>,<size>"). Fails for a slot
  // that is not mounted; fails with the log line "error reading %s from flat
  // file" when the pack has no view or the entry lies outside it. Writing
  // modes are accepted, but writing does nothing.
  bool Open(TString name, TFileMode mode) override;
  void Close() override;
  // The asset name the entry was opened by, for what is said of its pack.
  void SetEntryName(const TString& name) { mEntryName = name; }

 protected:
  unsigned CopyOut(unsigned position, unsigned char* destination, unsigned count) override;

 private:
  // Reads below this size are served from the read-ahead block.
  static constexpr unsigned kReadAheadBytes = 16 * 1024;

  // Copies from the pack file itself; fewer bytes where it now ends, and
  // then the pack's cut is said.
  unsigned ReadPack(unsigned position, unsigned char* destination, unsigned count) const;
  // Names the pack once as cut short, now `packBytes` long, with this entry.
  void SayCut(std::size_t packBytes) const;

  std::shared_ptr<const host::os::MappedFile> mView;
  // The pack's path as mounted, and the entry's asset name.
  TString mPackName;
  TString mEntryName;
  // Where the entry begins in the pack.
  std::size_t mOffset = 0;
  // The block read ahead (made at the first small read): the entry's bytes
  // [mAheadStart, mAheadStart + mAheadLength).
  std::unique_ptr<unsigned char[]> mAhead;
  unsigned mAheadStart = 0;
  unsigned mAheadLength = 0;
};
