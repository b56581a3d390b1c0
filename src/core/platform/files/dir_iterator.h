#pragma once

#include <memory>

#include "core/platform/text/string.h"

namespace host::os {
class DirectoryListing;
}

// Lists a folder's entries in the order the file system gives them, without
// "." and "..".
class TDirIterator {
 public:
  explicit TDirIterator(const char* folder);
  ~TDirIterator();
  TDirIterator(const TDirIterator&) = delete;
  TDirIterator& operator=(const TDirIterator&) = delete;

  // Restarts the listing on another folder; null closes it.
  void Open(const char* folder);
  // The system's error number when the folder could not be listed (too
  // many open files, no right to read it); 0 otherwise.
  int OpenError() const { return mOpenError; }
  // The next entry's name. Without isDirectory only files are listed; with
  // it, folders too, and it tells which. False when the listing is over.
  bool Next(TString& name, bool* isDirectory = nullptr);

 private:
  std::unique_ptr<host::os::DirectoryListing> mListing;
  int mOpenError = 0;
};
