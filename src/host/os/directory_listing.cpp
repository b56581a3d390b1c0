/*
 * Walks one folder through a C library directory stream: Open tries the path as written, then as
 * ResolvePathCase gives it, and Next hands out one entry per call until the stream ends.
 */
#include "host/os/directory_listing.h"

#include <dirent.h>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

#include "base/path/path_components.h"
#include "host/os/passing_failure.h"
#include "host/os/path_case.h"

namespace host::os {

DirectoryListing::~DirectoryListing() { Close(); }

bool DirectoryListing::Open(const std::string& folder) {
  Close();
  if (folder.empty()) return false;
  std::string located = base::NormaliseSeparators(folder);
  DIR* dir = opendir(located.c_str());
  // Only a name that is not there as written may be there in another case;
  // a retry the machine refused (too many open files) says the real reason.
  if (dir == nullptr && (errno == ENOENT || errno == ENOTDIR)) {
    // Saved because the second opendir overwrites errno.
    const int missing = errno;
    dir = opendir(ResolvePathCase(folder).c_str());
    if (dir == nullptr && !IsPassingFailure(errno)) errno = missing;
  }
  mHandle = dir;
  return dir != nullptr;
}

void DirectoryListing::Close() {
  if (mHandle != nullptr) closedir(static_cast<DIR*>(mHandle));
  // Cleared so that the destructor, running after Next has closed the stream, does not close it
  // twice.
  mHandle = nullptr;
}

bool DirectoryListing::Next(std::string& name, bool& isFolder, bool* isLink) {
  DIR* dir = static_cast<DIR*>(mHandle);
  if (dir == nullptr) return false;
  while (const dirent* entry = readdir(dir)) {
    const std::string_view entryName = entry->d_name;
    if (entryName == "." || entryName == "..") continue;
    bool folder = entry->d_type == DT_DIR;
    bool link = entry->d_type == DT_LNK;
    // Some file systems report no type, so the entry itself is examined without following a link.
    if (entry->d_type == DT_UNKNOWN) {
      struct stat own {};
      link = fstatat(dirfd(dir), entry->d_name, &own, AT_SYMLINK_NOFOLLOW) == 0 &&
             S_ISLNK(own.st_mode);
    }
    if (link || entry->d_type == DT_UNKNOWN) {
      struct stat info {};
      // Flags of 0 follow the link; one that leads nowhere fails here and is listed as no folder.
      folder = fstatat(dirfd(dir), entry->d_name, &info, 0) == 0 && S_ISDIR(info.st_mode);
    }
    name = entryName;
    isFolder = folder;
    if (isLink != nullptr) *isLink = link;
    return true;
  }
  Close();
  return false;
}

}  // namespace host::os
