#include "host/os/file_io.h"

#include <fcntl.h>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

#include "base/path/path_components.h"
#include "host/os/path_case.h"

namespace host::os {
namespace {

// The path as it exists: as written when that exists, else resolved.
std::string Locate(const std::string& path) {
  std::string normalised = base::NormaliseSeparators(path);
  struct stat info {};
  if (normalised.empty() || lstat(normalised.c_str(), &info) == 0) return normalised;
  return ResolvePathCase(path);
}

bool StatOf(const std::string& path, struct stat& info) {
  return !path.empty() && stat(Locate(path).c_str(), &info) == 0;
}

// Opens an existing file for reading ("r" or "r+" in the stream's mode)
// without waiting: the open does not block, and what is neither a regular
// file nor a folder is refused (ENXIO), since a named pipe nobody writes
// holds a blocking open for good and a device may be read without end.
std::FILE* OpenForReading(const std::string& path, const std::string& streamMode) {
  const bool update = streamMode.find('+') != std::string::npos;
  const int fd = open(path.c_str(), (update ? O_RDWR : O_RDONLY) | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat info {};
  if (fstat(fd, &info) != 0 || !(S_ISREG(info.st_mode) || S_ISDIR(info.st_mode))) {
    close(fd);
    errno = ENXIO;
    return nullptr;
  }
  const int flags = fcntl(fd, F_GETFL);
  if (flags != -1) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  std::string fdMode;
  for (const char c : streamMode)
    if (c != 'e') fdMode += c;  // the descriptor is already closed on exec
  std::FILE* file = fdopen(fd, fdMode.c_str());
  if (file == nullptr) {
    const int why = errno;
    close(fd);
    errno = why;
  }
  return file;
}

}  // namespace

void FileCloser::operator()(std::FILE* file) const noexcept {
  if (file != nullptr) std::fclose(file);
}

UniqueFile OpenFile(const std::string& path, const char* mode) {
  if (path.empty() || mode == nullptr || *mode == '\0') return nullptr;
  std::string streamMode;
  for (const char* c = mode; *c != '\0'; ++c) {
    if (*c != 't') streamMode += *c;
  }
  streamMode += 'e';  // not inherited by programs the game starts

  const bool reading = mode[0] == 'r';
  if (reading) {
    const std::string normalised = base::NormaliseSeparators(path);
    if (std::FILE* file = OpenForReading(normalised, streamMode)) return UniqueFile(file);
    if (errno != ENOENT && errno != ENOTDIR) return nullptr;
    const std::string resolved = ResolvePathCase(path);
    if (resolved == normalised) return nullptr;
    return UniqueFile(OpenForReading(resolved, streamMode));
  }
  // Writing goes to the file that exists under any letter case, so that a
  // second spelling of a name never makes a second file.
  return UniqueFile(std::fopen(ResolvePathCase(path).c_str(), streamMode.c_str()));
}

bool ReadWholeFile(const std::string& path, std::string& contents, std::size_t maxBytes) {
  contents.clear();
  UniqueFile file = OpenFile(path, "rb");
  if (!file) return false;
  struct stat info {};
  if (fstat(fileno(file.get()), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  // The size is only a hint (some kernel files report a page): read up to
  // the limit and stop there.
  const auto hint = static_cast<std::uint64_t>(info.st_size);
  if (hint < maxBytes) contents.reserve(static_cast<std::size_t>(hint));
  char chunk[16384];
  while (std::size_t got = std::fread(chunk, 1, sizeof chunk, file.get())) {
    if (contents.size() + got >= maxBytes) {
      contents.clear();
      return false;
    }
    contents.append(chunk, got);
  }
  return std::ferror(file.get()) == 0;
}

bool WriteWholeFile(const std::string& path, const std::string& contents) {
  UniqueFile file = OpenFile(path, "wb");
  if (!file) return false;
  const bool written = std::fwrite(contents.data(), 1, contents.size(), file.get()) == contents.size();
  return std::fclose(file.release()) == 0 && written;
}

bool FileExists(const std::string& path) {
  struct stat info {};
  return StatOf(path, info) && S_ISREG(info.st_mode);
}

bool FolderExists(const std::string& path) {
  struct stat info {};
  return StatOf(path, info) && S_ISDIR(info.st_mode);
}

const char* SpecialFileKind(const std::string& path) {
  struct stat info {};
  if (!StatOf(path, info) || S_ISREG(info.st_mode) || S_ISDIR(info.st_mode)) return nullptr;
  if (S_ISFIFO(info.st_mode)) return "a named pipe";
  if (S_ISSOCK(info.st_mode)) return "a socket";
  return "a device";
}

bool IsReadable(const std::string& path) {
  return !path.empty() && access(Locate(path).c_str(), R_OK) == 0;
}

bool IsReadWritable(const std::string& path) {
  return !path.empty() && access(Locate(path).c_str(), R_OK | W_OK) == 0;
}

std::int64_t FileSize(const std::string& path) {
  struct stat info {};
  if (!StatOf(path, info) || !S_ISREG(info.st_mode)) return -1;
  return static_cast<std::int64_t>(info.st_size);
}

bool DeleteFile(const std::string& path) {
  return !path.empty() && unlink(Locate(path).c_str()) == 0;
}

bool CreateFolder(const std::string& path) {
  if (path.empty()) return false;
  const std::string located = Locate(path);
  if (mkdir(located.c_str(), 0777) == 0) return true;
  struct stat info {};
  return errno == EEXIST && stat(located.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool CreateFolders(const std::string& path) {
  if (path.empty()) return false;
  const std::string resolved = ResolvePathCase(path);
  // Make each level in turn; the resolved path already names existing levels
  // in their own letter case.
  for (std::size_t slash = resolved.find('/', 1); slash != std::string::npos;
       slash = resolved.find('/', slash + 1)) {
    const std::string level = resolved.substr(0, slash);
    if (mkdir(level.c_str(), 0777) != 0 && errno != EEXIST) return false;
  }
  if (mkdir(resolved.c_str(), 0777) == 0) return true;
  struct stat info {};
  return errno == EEXIST && stat(resolved.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool DeleteFolder(const std::string& path) {
  return !path.empty() && rmdir(Locate(path).c_str()) == 0;
}

bool RenameFile(const std::string& from, const std::string& to) {
  if (from.empty() || to.empty()) return false;
  return std::rename(Locate(from).c_str(), ResolvePathCase(to).c_str()) == 0;
}

}  // namespace host::os
