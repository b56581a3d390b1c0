#pragma once

#include "core/platform/files/file_data.h"
#include "host/os/file_io.h"

// A file on disk, read and written through a C stream. Text modes do not
// translate line ends.
class TDiskFileData : public TFileData {
 public:
  TDiskFileData() = default;
  ~TDiskFileData() override = default;

  bool Open(TString name, TFileMode mode) override;
  void Close() override;
  // Pushes the last byte read back into the stream; a second step back in a
  // row does nothing.
  void StepBack() override;
  void Seek(int offset, TFileSeekOrigin origin) override;
  int GetSize() override;
  int Tell() override;
  int Read(void* buffer, int count) override;
  int Write(const void* data, int count) override;
  // The stream's end-of-file indicator, set only after a read tried to go
  // past the end; true without a stream.
  bool IsEOF() override;
  bool ReadFailed() override;

  // The C library's stream mode for an open mode ("rb", "wt", ...).
  static const char* StreamMode(TFileMode mode);

 private:
  host::os::UniqueFile mStream;
  int mLastByte = -1;  // the last byte delivered by the latest non-empty read
};
