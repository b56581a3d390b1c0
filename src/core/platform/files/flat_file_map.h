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
// now, not through the mapping (which faults where the file is gone): a
// pack cut short or written over while the game runs ends its entries where
// their bytes end, and a read there comes back short, as at the end of any
// file. Small reads are served from a block read ahead; large ones go to
// the file directly.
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

 protected:
  unsigned CopyOut(unsigned position, unsigned char* destination, unsigned count) override;

 private:
  // Reads below this size are served from the read-ahead block.
  static constexpr unsigned kReadAheadBytes = 16 * 1024;

  // Copies from the pack file itself; fewer bytes where it now ends.
  unsigned ReadPack(unsigned position, unsigned char* destination, unsigned count) const;

  std::shared_ptr<const host::os::MappedFile> mView;
  // Where the entry begins in the pack.
  std::size_t mOffset = 0;
  // The block read ahead (made at the first small read): the entry's bytes
  // [mAheadStart, mAheadStart + mAheadLength).
  std::unique_ptr<unsigned char[]> mAhead;
  unsigned mAheadStart = 0;
  unsigned mAheadLength = 0;
};
