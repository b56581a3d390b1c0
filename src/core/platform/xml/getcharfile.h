#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "core/platform/text/string.h"
#include "core/platform/xml/getchar.h"

class TFile;

// Reads a file opened through the file layer (an engine path, read binary).
// Bytes are fetched a block at a time; a few bytes before the current one are
// kept across blocks so that the reader can always step back. Without a file
// every operation gives -1.
class TGetCharFile : public TGetChar {
 public:
  explicit TGetCharFile(const char* name);
  ~TGetCharFile() override;
  TGetCharFile(const TGetCharFile&) = delete;
  TGetCharFile& operator=(const TGetCharFile&) = delete;

  int UnGetChar(int c) override;
  int GetChar() override;
  void Rewind() override;
  // Closes the file and opens it again; false when it no longer opens.
  virtual bool Reopen();

  bool IsOpen() const { return mFile != nullptr; }
  const TString& GetName() const { return mName; }
  // Reads the whole file from its start into `out` (its real length);
  // false without a file.
  bool ReadWhole(std::string& out);

 private:
  struct Closer {
    void operator()(TFile* file) const;
  };
  bool Refill();

  static constexpr size_t kBlockSize = 16 * 1024;
  static constexpr size_t kHistory = 8;  // bytes that stay steppable across blocks

  TString mName;
  std::unique_ptr<TFile, Closer> mFile;
  std::unique_ptr<char[]> mBuffer;
  size_t mPosition = 0;
  size_t mEnd = 0;
};
