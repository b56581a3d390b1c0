#pragma once

#include "core/platform/text/string.h"

// Open modes, the same for every back end. Modes 0 and 1 read; every mode of
// 2 or more counts as writing when a name is resolved. Disk files open an
// unknown mode as text reading.
enum TFileMode : int {
  kFileReadBinary = 0,
  kFileReadText = 1,
  kFileWriteBinary = 2,
  kFileWriteText = 3,
  kFileAppendBinary = 4,
  kFileAppendText = 5,
};

// Seek origins: 0 is the current position (not the start), 1 the start, 2 the end.
enum TFileSeekOrigin : int {
  kSeekCurrent = 0,
  kSeekStart = 1,
  kSeekEnd = 2,
};

// The back end of a TFile: a disk file, a memory block or a pack entry.
class TFileData {
 public:
  virtual ~TFileData() = default;
  // Opens the resolved name in the mode; false when that is not possible.
  virtual bool Open(TString name, TFileMode mode) = 0;
  virtual void Close() = 0;
  // Undoes the reading of one byte.
  virtual void StepBack() = 0;
  virtual void Seek(int offset, TFileSeekOrigin origin) = 0;
  virtual int GetSize() = 0;
  virtual int Tell() = 0;
  // Reads up to count bytes; the number of bytes delivered.
  virtual int Read(void* buffer, int count) = 0;
  // Writes count bytes; the number of bytes written.
  virtual int Write(const void* data, int count) = 0;
  virtual bool IsEOF() = 0;
  // Whether a read stopped before the end because the bytes could not be
  // read (a pack cut short while the game runs, a failing drive): what was
  // read is not the whole file, and the end flag is not set.
  virtual bool ReadFailed() { return false; }
};
