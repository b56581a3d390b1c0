#include "host/os/durable_file.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "host/os/path_case.h"

namespace host::os {
namespace {

// A descriptor closed when the object goes (after an explicit Close, not again).
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : mFd(fd) {}
  ~FileDescriptor() {
    if (mFd >= 0) close(mFd);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;

  int Get() const { return mFd; }
  // Closes now; false when closing reports an error (a delayed write error).
  bool Close() {
    const int fd = mFd;
    mFd = -1;
    return close(fd) == 0;
  }

 private:
  int mFd;
};

// Writes every byte, continuing after partial writes and interruptions.
bool WriteAll(int fd, const std::string& contents) {
  std::size_t done = 0;
  while (done < contents.size()) {
    const ssize_t wrote = write(fd, contents.data() + done, contents.size() - done);
    if (wrote < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<std::size_t>(wrote);
  }
  return true;
}

// Creates or truncates the file, writes the bytes and flushes them to the disk.
bool WriteAndFlush(const std::string& path, const std::string& contents) {
  FileDescriptor file(open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  if (file.Get() < 0) return false;
  const bool written = WriteAll(file.Get(), contents) && fsync(file.Get()) == 0;
  return file.Close() && written;
}

// Flushes a folder's entries (names made, renamed or removed) to the disk. A
// file system that cannot flush folders answers EINVAL: its entries need no
// flush of their own.
bool FlushFolder(const std::string& folder) {
  FileDescriptor handle(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (handle.Get() < 0) return false;
  const bool flushed = fsync(handle.Get()) == 0 || errno == EINVAL;
  return handle.Close() && flushed;
}

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}

}  // namespace

ReplaceResult ReplaceFileDurably(const std::string& path, const std::string& contents,
                                 const std::string& keepOldAs) {
  const std::string target = ResolvePathCase(path);
  if (target.empty()) return ReplaceResult::kWriteFailed;
  const std::string temporary = target + ".new";
  if (!WriteAndFlush(temporary, contents)) {
    unlink(temporary.c_str());
    return ReplaceResult::kWriteFailed;
  }
  struct stat info {};
  if (!keepOldAs.empty() && lstat(target.c_str(), &info) == 0 &&
      std::rename(target.c_str(), ResolvePathCase(keepOldAs).c_str()) != 0) {
    unlink(temporary.c_str());
    return ReplaceResult::kKeepOldFailed;
  }
  if (std::rename(temporary.c_str(), target.c_str()) != 0) {
    unlink(temporary.c_str());
    return ReplaceResult::kRenameFailed;
  }
  return FlushFolder(FolderOf(target)) ? ReplaceResult::kReplaced : ReplaceResult::kFolderFlushFailed;
}

}  // namespace host::os
