#include "host/os/durable_file.h"

#include <cerrno>
#include <cstdio>
#include <string>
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
  const int writeError = errno;
  const bool closed = file.Close();
  if (!written) errno = writeError;  // the reason is the write's, not the close's
  return closed && written;
}

// Flushes a folder's entries (names made, renamed or removed) to the disk. A
// file system that cannot flush folders answers EINVAL: its entries need no
// flush of their own.
bool FlushFolder(const std::string& folder) {
  FileDescriptor handle(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (handle.Get() < 0) return false;
  const bool flushed = fsync(handle.Get()) == 0 || errno == EINVAL;
  const int flushError = errno;
  const bool closed = handle.Close();
  if (!flushed) errno = flushError;
  return closed && flushed;
}

// Renames `from` to `to` unless `to` exists, in one step where the file
// system can (so that two games never keep their copies under one name);
// errno EEXIST when `to` exists.
bool RenameWithoutReplacing(const std::string& from, const std::string& to) {
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  // A file system without the one-step form: look, then rename.
  struct stat info {};
  if (lstat(to.c_str(), &info) == 0) {
    errno = EEXIST;
    return false;
  }
  return std::rename(from.c_str(), to.c_str()) == 0;
}

// Moves `target` to the first free name of the series "<base>", "<base>.2",
// ...; answers the name, or empty when it could not be moved.
std::string KeepAside(const std::string& target, const std::string& base) {
  for (int copy = 1; copy <= kMaxKeptCopies; ++copy) {
    const std::string name = copy == 1 ? base : base + "." + std::to_string(copy);
    if (RenameWithoutReplacing(target, name)) return name;
    if (errno != EEXIST) return std::string();
  }
  return std::string();
}

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}

}  // namespace

ReplaceResult ReplaceFileDurably(const std::string& path, const std::string& contents,
                                 const std::string& keepOldAs, std::string* keptAs,
                                 int* errorNumber) {
  if (keptAs != nullptr) keptAs->clear();
  int ignored = 0;
  int& failure = errorNumber != nullptr ? *errorNumber : ignored;
  failure = 0;
  const std::string target = ResolvePathCase(path);
  if (target.empty()) {
    failure = ENOENT;
    return ReplaceResult::kWriteFailed;
  }
  const std::string temporary = target + ".new";
  if (!WriteAndFlush(temporary, contents)) {
    failure = errno;
    unlink(temporary.c_str());
    return ReplaceResult::kWriteFailed;
  }
  struct stat info {};
  if (!keepOldAs.empty() && lstat(target.c_str(), &info) == 0) {
    const std::string kept = KeepAside(target, ResolvePathCase(keepOldAs));
    if (kept.empty()) {
      failure = errno;
      unlink(temporary.c_str());
      return ReplaceResult::kKeepOldFailed;
    }
    if (keptAs != nullptr) *keptAs = kept;
  }
  if (std::rename(temporary.c_str(), target.c_str()) != 0) {
    failure = errno;
    unlink(temporary.c_str());
    return ReplaceResult::kRenameFailed;
  }
  if (FlushFolder(FolderOf(target))) return ReplaceResult::kReplaced;
  failure = errno;
  return ReplaceResult::kFolderFlushFailed;
}

}  // namespace host::os
