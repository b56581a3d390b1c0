#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

namespace host::os {

// Every path here is UTF-8, may use "\" as a separator and is matched
// ignoring letter case when it does not exist as written (see path_case.h).

struct FileCloser {
  void operator()(std::FILE* file) const noexcept;
};
using UniqueFile = std::unique_ptr<std::FILE, FileCloser>;

// Opens a C stream. The mode is the C library's ("rb", "wt", "ab"...); the
// text flag "t" is accepted and means binary: no line-end translation.
// Files are created with permissions 0666 less the umask. Null on failure.
UniqueFile OpenFile(const std::string& path, const char* mode);

// Reads a whole regular file when it is shorter than maxBytes; false when it
// is missing, unreadable, not a regular file or too long.
bool ReadWholeFile(const std::string& path, std::string& contents, std::size_t maxBytes);

// Writes the bytes to the file, replacing it; false on any failure.
bool WriteWholeFile(const std::string& path, const std::string& contents);

bool FileExists(const std::string& path);    // a regular file (links followed)
bool FolderExists(const std::string& path);  // a folder (links followed)
// What stands at the path (links followed) when it is neither a regular
// file nor a folder, in words ("a named pipe", "a device", "a socket"):
// something a reader must not open, since opening or reading it may wait
// for ever. Null for a file, a folder or nothing.
const char* SpecialFileKind(const std::string& path);
bool IsReadable(const std::string& path);
bool IsReadWritable(const std::string& path);
// Size in bytes of a regular file, -1 when there is none.
std::int64_t FileSize(const std::string& path);

// Removes a file (not a folder); true when it was removed.
bool DeleteFile(const std::string& path);
// Makes one folder level; true when it exists afterwards.
bool CreateFolder(const std::string& path);
// Makes every missing level of the path; true when it exists afterwards.
bool CreateFolders(const std::string& path);
// Removes an empty folder; true when it was removed.
bool DeleteFolder(const std::string& path);
// Renames a file, replacing the target; true on success.
bool RenameFile(const std::string& from, const std::string& to);

}  // namespace host::os
