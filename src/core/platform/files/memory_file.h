#pragma once

#include "core/platform/files/view_reading.h"

// A read-only view of a block of memory registered under a file name with
// RegisterMemoryFile. The block is not owned: whoever registered it keeps it
// alive and unchanged while the name is registered.
class TMemoryFile : public TByteViewFile {
 public:
  TMemoryFile() = default;
  ~TMemoryFile() override = default;

  // Opens a memory-file name ("&<address>,<size>") for reading; writing
  // modes, a zero address and a name without a comma fail.
  bool Open(TString name, TFileMode mode) override;
  void Close() override { ClearView(); }
  // At the end as soon as the position reaches the size.
  bool IsEOF() override { return Position() == Size(); }
};
