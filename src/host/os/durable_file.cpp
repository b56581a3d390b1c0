#include "host/os/durable_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "host/os/directory_listing.h"
#include "host/os/file_io.h"
#include "host/os/path_case.h"
#include "host/os/unique_fd.h"

namespace host::os {
namespace {

// Closes the descriptor now; false when closing reports an error (a delayed
// write error).
bool CloseNow(UniqueFd& file) { return close(file.Release()) == 0; }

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

// How many new files this process has made beside the files it replaces.
std::atomic<unsigned> gNewFiles{0};

// The longest name of one folder entry the system takes.
constexpr std::size_t kLongestName = NAME_MAX;
// Room the ".new.<process>.<count>" ending of a new file's name takes at
// most.
constexpr std::size_t kNewNameEnding = 32;

// The beginning of the names of new files beside `target`, to which a
// count is added: "<target>.new.<process>.". With `shortName`, the
// target's own name is cut where the whole would be longer than the system
// takes, so that a file of the longest name can be written too.
std::string NewFileStem(const std::string& target, bool shortName) {
  std::string stem = target;
  if (const std::size_t nameStart = target.find_last_of('/') + 1;
      shortName && target.size() - nameStart > kLongestName - kNewNameEnding)
    stem.resize(nameStart + kLongestName - kNewNameEnding);
  return stem + ".new." + std::to_string(getpid()) + ".";
}

// Makes a new file beside `target` under a name that no other write uses,
// in this process or another (NewFileStem and a count); answers the name,
// or empty with errno set.
std::string CreateNewFileBeside(const std::string& target, mode_t mode, UniqueFd& file,
                                bool shortName = false) {
  const std::string stem = NewFileStem(target, shortName);
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string name = stem + std::to_string(gNewFiles.fetch_add(1) + 1);
    const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd >= 0) {
      file.Reset(fd);
      return name;
    }
    if (errno != EEXIST) return std::string();
  }
  errno = EEXIST;
  return std::string();
}

// Gives the new file open at `fd` the permissions of the file it is made to
// replace, `replaced` (its status, links followed): the mask of new files
// would narrow them, or widen those of a file its owner made private. False
// with errno set when the file system refuses them.
bool KeepPermissions(int fd, const struct stat& replaced) {
  const mode_t mode = replaced.st_mode & 07777;
  struct stat made {};
  if (fstat(fd, &made) == 0 && (made.st_mode & 07777) == mode) return true;
  return fchmod(fd, mode) == 0;
}

// How a lock on a new file went (TryLock).
enum class LockTry {
  kTaken,    // this descriptor holds it now
  kHeld,     // another holds it: a copy of the game writing the file, or testing it
  kUntested  // the file system keeps no such locks (or has no lock manager); errno says why
};

// Tries, without waiting, to take a lock on the whole file: `type` F_WRLCK
// (the save writing it) or F_RDLCK (a start testing whether anyone writes
// it). The lock is an open file description's (F_OFD_SETLK): it goes with
// the last descriptor of the file, whatever process number its holder has,
// and two copies of the game see each other's through the file itself, in
// sandboxes of their own and, where the network file system passes locks
// on, on two machines. On a file system that keeps no locks the answer is
// kUntested; where it keeps them on this machine alone (a network file
// system mounted without its lock manager), a copy on another machine is
// not seen, as nothing of the file would show it.
LockTry TryLock(int fd, short type) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = 0;
  lock.l_len = 0;  // to the end, however long the file grows
  if (fcntl(fd, F_OFD_SETLK, &lock) == 0) return LockTry::kTaken;
  return errno == EAGAIN || errno == EACCES ? LockTry::kHeld : LockTry::kUntested;
}

// Whether `name` still names the file open at `fd`.
bool NamesFile(const std::string& name, int fd) {
  struct stat named {};
  struct stat open {};
  return lstat(name.c_str(), &named) == 0 && fstat(fd, &open) == 0 && named.st_dev == open.st_dev &&
         named.st_ino == open.st_ino;
}

// Makes a new file beside `target` as CreateNewFileBeside does, holding a
// write lock on it from its making until its descriptor closes: the lock
// tells a copy of the game that starts meanwhile (RemoveAbandonedNewFiles)
// that the file is being written. A start that tested the file between its
// making and the lock may have removed it: such a name is passed over for
// the next. Where the file system keeps no locks the file is made all the
// same, unlocked (a start then leaves it, unable to tell).
std::string CreateLockedNewFileBeside(const std::string& target, mode_t mode, UniqueFd& file) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string name = CreateNewFileBeside(target, mode, file);
    if (name.empty()) return name;
    switch (TryLock(file.Get(), F_WRLCK)) {
      case LockTry::kUntested: return name;
      case LockTry::kTaken:
        if (NamesFile(name, file.Get())) return name;
        break;                     // removed by a start before the lock was taken
      case LockTry::kHeld: break;  // a start is testing it, and removes it
    }
    file.Reset();
  }
  errno = EEXIST;
  return std::string();
}

// Writes the bytes into the new file and closes it, flushing them to the
// disk first when `flush`; false with errno set (the write's reason, not
// the close's, when both fail).
bool WriteAndClose(UniqueFd& file, const std::string& contents, bool flush) {
  const bool written = WriteAll(file.Get(), contents) && (!flush || fsync(file.Get()) == 0);
  const int writeError = errno;
  const bool closed = CloseNow(file);
  if (!written) errno = writeError;
  return closed && written;
}

// Flushes a folder's entries (names made, renamed or removed) to the disk. A
// file system that cannot flush folders answers EINVAL: its entries need no
// flush of their own.
bool FlushFolder(const std::string& folder) {
  UniqueFd handle(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (handle.Get() < 0) return false;
  const bool flushed = fsync(handle.Get()) == 0 || errno == EINVAL;
  const int flushError = errno;
  const bool closed = CloseNow(handle);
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

// Keeps `target` under the first free name of the series "<base>",
// "<base>.2", ...; answers the name, or empty when it could not be kept.
// With `leaveInPlace`, the kept name is a second name of the same file
// where the file system has them (`linked` is then set), so that the file
// never leaves its own place; it is moved otherwise.
std::string KeepAside(const std::string& target, const std::string& base, bool leaveInPlace = false,
                      bool* linked = nullptr) {
  if (linked != nullptr) *linked = false;
  for (int copy = 1; copy <= kMaxKeptCopies; ++copy) {
    const std::string name = copy == 1 ? base : base + "." + std::to_string(copy);
    if (leaveInPlace) {
      // A second name never replaces a file: link(2) fails on a name taken.
      if (link(target.c_str(), name.c_str()) == 0) {
        if (linked != nullptr) *linked = true;
        return name;
      }
      if (errno == EEXIST) continue;
      // No second name here (none on this file system, or none left: a
      // second name costs a file entry of a memory file system that has
      // none to spare): the file is moved, as where names are not shared,
      // and the move says what else stands in the way.
      leaveInPlace = false;
    }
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

// Makes a file with no name in the folder of `target`, which vanishes with
// its last descriptor: a process killed while it writes leaves nothing.
// False where the file system has no such files (errno set).
bool CreateUnnamedFileBeside(const std::string& target, mode_t mode, UniqueFd& file) {
  const int fd = open(FolderOf(target).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
  if (fd < 0) return false;
  file.Reset(fd);
  return true;
}

// Gives the unnamed file a name beside `target` and puts it in the
// target's place; the file stays open. False with errno set, leaving no
// name behind.
bool NameAndPlace(const UniqueFd& file, const std::string& target) {
  const std::string handle = "/proc/self/fd/" + std::to_string(file.Get());
  const std::string stem = NewFileStem(target, true);
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string name = stem + std::to_string(gNewFiles.fetch_add(1) + 1);
    if (linkat(AT_FDCWD, handle.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) != 0) {
      if (errno == EEXIST) continue;
      return false;
    }
    if (std::rename(name.c_str(), target.c_str()) == 0) return true;
    const int error = errno;
    unlink(name.c_str());
    errno = error;
    return false;
  }
  errno = EEXIST;
  return false;
}

// Whether `name` is one of the new files of a stem ("<stem><process>.<count>").
bool IsNewFileName(const std::string& name, const std::string& stem) {
  if (name.size() <= stem.size() || name.compare(0, stem.size(), stem) != 0) return false;
  const std::size_t dot = name.find('.', stem.size());
  const auto digits = [&name](std::size_t from, std::size_t to) {
    if (to <= from || to - from > 9) return false;
    for (std::size_t i = from; i < to; ++i)
      if (name[i] < '0' || name[i] > '9') return false;
    return true;
  };
  return dot != std::string::npos && digits(stem.size(), dot) && digits(dot + 1, name.size());
}

// How many links a chain may pass through, as the system allows.
constexpr int kMaxLinkHops = 40;

// The path a link (or a chain of links) at `path` leads to, whether or
// not anything is there yet; `path` itself when it is no link. Empty with
// errno ELOOP for a chain that goes round.
std::string WhereLinksLead(const std::string& path) {
  std::string current = path;
  for (int hop = 0; hop < kMaxLinkHops; ++hop) {
    struct stat own {};
    if (lstat(current.c_str(), &own) != 0 || !S_ISLNK(own.st_mode)) return current;
    char named[PATH_MAX];
    const ssize_t length = readlink(current.c_str(), named, sizeof named - 1);
    if (length < 0) return current;
    const std::string next(named, static_cast<std::size_t>(length));
    current = !next.empty() && next.front() == '/' ? next : FolderOf(current) + "/" + next;
  }
  errno = ELOOP;
  return std::string();
}

}  // namespace

std::string FileBehindLinks(const std::string& path) {
  const std::string led = WhereLinksLead(path);
  if (led.empty() || led == path) return led;
  // A link is saved through to a file, or to a name not made yet where its
  // folder is there; anything else it leads to stays unwritten.
  struct stat there {};
  if (lstat(led.c_str(), &there) == 0) return S_ISREG(there.st_mode) ? led : path;
  if (FolderExists(FolderOf(led))) return led;
  // Into a folder that is not there (one not mounted at this moment): the
  // link is the player's, and nothing is written in its place.
  errno = ENOENT;
  return std::string();
}

std::string LinkIntoMissingFolder(const std::string& path) {
  const std::string led = WhereLinksLead(path);
  if (led.empty() || led == path) return std::string();
  struct stat there {};
  if (lstat(led.c_str(), &there) == 0 || FolderExists(FolderOf(led))) return std::string();
  return led;
}

AbandonedNewFiles RemoveAbandonedNewFiles(const std::string& path) {
  AbandonedNewFiles found;
  // Beside the name and beside the file behind it, where earlier saves
  // made them.
  const std::string written = ResolvePathCase(path);
  const std::string files[] = {written, FileBehindLinks(written)};
  for (const std::string& file : files) {
    if (file.empty() || (&file != &files[0] && file == files[0])) continue;
    const std::string folder = FolderOf(file);
    const std::string stem = file.substr(file.find_last_of('/') + 1) + ".new.";
    DirectoryListing listing(folder);
    std::string name;
    bool isFolder = false;
    while (listing.Next(name, isFolder)) {
      if (isFolder || !IsNewFileName(name, stem)) continue;
      const std::string leftover = folder + "/" + name;
      // Opened without following a link or waiting on a pipe: only a file
      // a save made is one.
      UniqueFd opened(open(leftover.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
      struct stat info {};
      if (!opened) {
        // Gone meanwhile (its save put it in place), or no file of a save.
        if (errno != ENOENT && errno != ELOOP) found.untested.push_back({leftover, errno});
        continue;
      }
      if (fstat(opened.Get(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
      switch (TryLock(opened.Get(), F_RDLCK)) {
        case LockTry::kHeld: continue;  // being written by a copy that runs
        case LockTry::kUntested: found.untested.push_back({leftover, errno}); continue;
        case LockTry::kTaken: break;
      }
      // Nobody writes it, and the lock held now keeps a save from taking it
      // up; the name is checked to be that file still (a save that ended
      // meanwhile put it in place).
      if (NamesFile(leftover, opened.Get()) && unlink(leftover.c_str()) == 0)
        found.removed.push_back(leftover);
    }
  }
  return found;
}

ReplaceResult ReplaceFileDurably(const std::string& path, const std::string& contents,
                                 const std::string& keepOldAs, std::string* keptAs,
                                 int* errorNumber) {
  if (keptAs != nullptr) keptAs->clear();
  int ignored = 0;
  int& failure = errorNumber != nullptr ? *errorNumber : ignored;
  failure = 0;
  const std::string named = ResolvePathCase(path);
  const std::string target = named.empty() ? named : FileBehindLinks(named);
  if (target.empty()) {
    failure = named.empty() ? ENOENT : errno;
    return ReplaceResult::kWriteFailed;
  }
  UniqueFd file;
  const std::string temporary = CreateLockedNewFileBeside(target, 0666, file);
  if (temporary.empty()) {
    failure = errno;
    return ReplaceResult::kWriteFailed;
  }
  // The file keeps its permissions, set before any byte is written. Where
  // the file system refuses them (one that keeps none of its own), the
  // save goes on with those it gave: the progress matters more.
  struct stat replaced {};
  if (stat(target.c_str(), &replaced) == 0 && S_ISREG(replaced.st_mode))
    KeepPermissions(file.Get(), replaced);
  // The lock stays until the file has taken the target's place or is
  // removed: it goes with the file's last descriptor, and this second one
  // keeps it while the first is closed (which reports a write the disk
  // failed late). Every way out below first puts the file in place or
  // removes it.
  const UniqueFd lockHolder(fcntl(file.Get(), F_DUPFD_CLOEXEC, 0));
  if (!lockHolder) {
    failure = errno;
    unlink(temporary.c_str());
    return ReplaceResult::kWriteFailed;
  }
  if (!WriteAndClose(file, contents, true)) {
    failure = errno;
    unlink(temporary.c_str());
    return ReplaceResult::kWriteFailed;
  }
  // The old file is kept under a second name where the file system has
  // them, and the rename then takes its place in one step: a copy of the
  // game starting at that moment finds the old file or the new one, never
  // none (which it would take for a first run, and save over the progress).
  struct stat info {};
  std::string kept;
  bool linked = false;
  if (!keepOldAs.empty() && lstat(target.c_str(), &info) == 0) {
    kept = KeepAside(target, ResolvePathCase(keepOldAs), true, &linked);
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
    // A second name of the file still in its place is no copy kept.
    if (linked && unlink(kept.c_str()) == 0 && keptAs != nullptr) keptAs->clear();
    return ReplaceResult::kRenameFailed;
  }
  if (FlushFolder(FolderOf(target))) return ReplaceResult::kReplaced;
  failure = errno;
  return ReplaceResult::kFolderFlushFailed;
}

std::string KeepFileAside(const std::string& path, const std::string& base) {
  const std::string kept = KeepAside(path, base);
  if (kept.empty()) return kept;
  // A folder that cannot be flushed keeps the move all the same; a power
  // cut may undo it, which leaves the file under its old name.
  FlushFolder(FolderOf(kept));
  return kept;
}

bool WriteFileWhole(const std::string& path, const std::string& contents, std::string* whyNot) {
  const auto fail = [whyNot](int error) {
    if (whyNot != nullptr) *whyNot = std::strerror(error);
    return false;
  };
  if (path.empty()) return fail(ENOENT);
  std::string target = path;
  mode_t mode = 0666;
  bool keepMode = false;
  struct stat info {};
  if (stat(path.c_str(), &info) == 0) {
    if (S_ISDIR(info.st_mode)) return fail(EISDIR);
    if (!S_ISREG(info.st_mode)) {
      // A device or a pipe cannot be replaced: what is written goes into it.
      // The open does not wait: a named pipe that nobody reads is refused
      // at once (a waiting open would hold the writer for good), and so is
      // a device that is not ready. The writes then wait as a reader takes
      // the bytes.
      UniqueFd device(open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK));
      if (device.Get() < 0) {
        const int error = errno;
        fail(error);
        if (whyNot != nullptr && error == ENXIO && S_ISFIFO(info.st_mode))
          *whyNot += ": a named pipe that nobody reads";
        return false;
      }
      const int flags = fcntl(device.Get(), F_GETFL);
      if (flags < 0 || fcntl(device.Get(), F_SETFL, flags & ~O_NONBLOCK) != 0) return fail(errno);
      return WriteAndClose(device, contents, false) || fail(errno);
    }
    mode = info.st_mode & 07777;
    keepMode = true;
    struct stat own {};
    if (lstat(path.c_str(), &own) == 0 && S_ISLNK(own.st_mode)) {
      std::unique_ptr<char, decltype(&std::free)> named(realpath(path.c_str(), nullptr), &std::free);
      if (named == nullptr) return fail(errno);
      target = named.get();
    }
  } else {
    // A link to a file that is not there yet stays a link: the file it
    // names is made (a chain of links that goes round is refused).
    target = WhereLinksLead(path);
    if (target.empty()) return fail(errno);
  }
  // The bytes go to a file with no name where the file system has them (a
  // process killed as it writes leaves nothing), named only to take the
  // target's place; elsewhere to a new file beside the target.
  UniqueFd file;
  std::string temporary;
  const bool unnamed = CreateUnnamedFileBeside(target, mode, file);
  if (!unnamed) temporary = CreateNewFileBeside(target, mode, file, true);
  if (!file) {
    const int error = errno;
    fail(error);
    // Where a link leads nowhere that can hold a file, say where.
    if (whyNot != nullptr && target != path) *whyNot += " (the link leads to " + target + ")";
    return false;
  }
  // The file keeps the permissions it had.
  if (keepMode && !KeepPermissions(file.Get(), info)) {
    const int error = errno;
    if (!unnamed) unlink(temporary.c_str());
    return fail(error);
  }
  if (unnamed) {
    if (!WriteAll(file.Get(), contents) || !NameAndPlace(file, target)) return fail(errno);
    return CloseNow(file) || fail(errno);
  }
  if (!WriteAndClose(file, contents, false) || std::rename(temporary.c_str(), target.c_str()) != 0) {
    const int error = errno;
    unlink(temporary.c_str());
    return fail(error);
  }
  return true;
}

}  // namespace host::os
