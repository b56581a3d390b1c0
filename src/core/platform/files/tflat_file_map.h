#pragma once

#include <memory>

#include "core/platform/files/tfile_data.h"

namespace host::os {
class MappedFile;
}

// A read-only view of one entry of a mounted pack, read straight from the
// pack's mapped view. The handle keeps the view alive while it is open, so
// remounting the pack never pulls memory out from under a reader.
class TFlatFileMap : public TFileData {
 public:
  TFlatFileMap() = default;
  ~TFlatFileMap() override = default;

  // Opens a pack-entry name ("@<slot>:<offset>,<size>"). Fails for a slot
  // that is not mounted; fails with the log line "error reading %s from flat
  // file" when the pack has no view or the entry lies outside it. Writing
  // modes are accepted, but writing does nothing.
  bool Open(TString name, TFileMode mode) override;
  void Close() override;
  void StepBack() override;
  void Seek(int offset, TFileSeekOrigin origin) override;
  int GetSize() override;
  int Tell() override;
  // Text mode (1) drops every CR byte.
  int Read(void* buffer, int count) override;
  int Write(const void* data, int count) override;  // always 0
  // Set only after a read was cut short at the end (or after closing).
  bool IsEOF() override;

 private:
  std::shared_ptr<const host::os::MappedFile> mView;
  const unsigned char* mBase = nullptr;
  unsigned mSize = 0;
  unsigned mPosition = 0;
  TFileMode mMode = kFileReadBinary;
  bool mEof = true;
};
