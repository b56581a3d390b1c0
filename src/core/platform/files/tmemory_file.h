#pragma once

#include "core/platform/files/tfile_data.h"

// A read-only view of a block of memory registered under a file name with
// RegisterMemoryFile. The block is not owned: whoever registered it keeps it
// alive and unchanged while the name is registered.
class TMemoryFile : public TFileData {
 public:
  TMemoryFile() = default;
  ~TMemoryFile() override = default;

  // Opens a memory-file name ("&<address>,<size>") for reading; writing
  // modes, a zero address and a name without a comma fail.
  bool Open(TString name, TFileMode mode) override;
  void Close() override;
  void StepBack() override;
  void Seek(int offset, TFileSeekOrigin origin) override;
  int GetSize() override;
  int Tell() override;
  // Text mode (1) drops every CR byte.
  int Read(void* buffer, int count) override;
  int Write(const void* data, int count) override;  // always 0
  // At the end as soon as the position reaches the size.
  bool IsEOF() override;

 private:
  const unsigned char* mBase = nullptr;
  unsigned mPosition = 0;
  unsigned mSize = 0;
  TFileMode mMode = kFileReadBinary;
};
