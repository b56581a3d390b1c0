#pragma once

#include <memory>

#include "core/platform/files/view_reading.h"

namespace host::os {
class MappedFile;
}

// A read-only view of one entry of a mounted pack, read straight from the
// pack's mapped view. The handle keeps the view alive while it is open, so
// remounting the pack never pulls memory out from under a reader.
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

 private:
  std::shared_ptr<const host::os::MappedFile> mView;
};
