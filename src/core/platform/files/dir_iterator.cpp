/*
 * Walks one folder at a time through a host listing, which Open closes before it starts on the
 * next.
 */
#include "core/platform/files/dir_iterator.h"

#include <cerrno>

#include "host/os/directory_listing.h"

TDirIterator::TDirIterator(const char* folder) : mListing(std::make_unique<host::os::DirectoryListing>()) {
  Open(folder);
}

TDirIterator::~TDirIterator() = default;

void TDirIterator::Open(const char* folder) {
  mListing->Close();
  mOpenError = 0;
  // A failed open that leaves errno at 0 is recorded as ENOENT, because an OpenError of 0 means no
  // failure.
  if (folder != nullptr && !mListing->Open(folder)) mOpenError = errno != 0 ? errno : ENOENT;
}

bool TDirIterator::Next(TString& name, bool* isDirectory) {
  std::string entry;
  bool isFolder = false;
  while (mListing->Next(entry, isFolder)) {
    if (isDirectory == nullptr && isFolder) continue;  // files only
    name = entry.c_str();
    if (isDirectory != nullptr) *isDirectory = isFolder;
    return true;
  }
  return false;
}
