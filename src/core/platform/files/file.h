#pragma once

#include <memory>

#include "core/platform/files/file_data.h"

// A handle on one open file. Every file the system reads or writes goes
// through it: the name is resolved through the asset index and its prefixes
// (see asset_lookup.h) and the handle attaches the back end the resolved form
// calls for. The handle owns its back end.
class TFile {
 public:
  TFile();
  ~TFile();
  TFile(const TFile&) = delete;
  TFile& operator=(const TFile&) = delete;

  // Resolves the name (for reading in modes 0 and 1, for writing otherwise)
  // and opens it; the old back end is closed first. For writing, the folders
  // along a disk path are made first. On failure errno says why: the
  // system's reason, or for a name that does not resolve WhyNotFound's.
  bool Open(TString name, TFileMode mode);
  void Close();
  bool IsOpen() const { return mData != nullptr; }

  // Each forwards to the back end; without one: true, nothing, 0, -1, 0, 0, nothing.
  bool IsEOF();
  // Whether a read stopped before the end because the bytes could not be
  // read (false without a back end).
  bool ReadFailed();
  void Seek(int offset, TFileSeekOrigin origin);
  int GetSize();
  int Tell();
  int Read(void* buffer, int count);
  int Write(const void* data, int count);
  void StepBack();

 private:
  std::unique_ptr<TFileData> mData;
};

// The same handles for code written in the C style. Every function accepts
// a null file and then acts as on a closed handle.

// A new open handle on the name, or null.
TFile* FileOpen(const char* name, TFileMode mode);
// Closes and frees the handle; nothing for null.
void FileClose(TFile* file);
void FileSeek(TFile* file, int offset, TFileSeekOrigin origin);
int FileTell(TFile* file);
int FileRead(TFile* file, void* buffer, int count);
int FileWrite(TFile* file, const void* data, int count);
// 1 at the end, else 0.
int FileEOF(TFile* file);
// The next byte as 0 to 255, or -1 at the end or when no byte was read.
int FileGetChar(TFile* file);
void FileStepBack(TFile* file);
// 1 when the handle has no back end or a read of it failed, else 0.
int FileFailed(TFile* file);
