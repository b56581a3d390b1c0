#include "host/os/durable_file.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "file_test_support.h"
#include "host/os/file_io.h"
#include "support/file_size_limit.h"
#include "support/named_pipe_reader.h"
#include "support/temp_folder.h"

namespace host::os {
namespace {

using test_support::FileSizeLimit;
using test_support::TempFolder;

// The names in the folder, sorted.
std::set<std::string> Names(const TempFolder& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder.Path()))
    names.insert(entry.path().filename().string());
  return names;
}

TEST(ReplaceFileDurably, NewContentsTakeThePlaceOfTheOld) {
  TempFolder folder;
  const std::string file = folder / "save.dat";
  EXPECT_EQ(ReplaceFileDurably(file, "first"), ReplaceResult::kReplaced);
  EXPECT_EQ(Read(file), "first");
  EXPECT_EQ(ReplaceFileDurably(file, std::string("second\0", 7)), ReplaceResult::kReplaced);
  EXPECT_EQ(Read(file), std::string("second\0", 7));
  EXPECT_EQ(Names(folder), std::set<std::string>{"save.dat"});

  EXPECT_EQ(ReplaceFileDurably(file, "third", folder / "save.old"), ReplaceResult::kReplaced);
  EXPECT_EQ(Read(file), "third");
  EXPECT_EQ(Read(folder / "save.old"), std::string("second\0", 7));
  // With nothing to keep, keeping is no step at all.
  EXPECT_EQ(ReplaceFileDurably(folder / "fresh.dat", "new", folder / "fresh.old"), ReplaceResult::kReplaced);
  EXPECT_FALSE(FileExists(folder / "fresh.old"));
}

// Each step made to fail in turn: the failure is named, the old file keeps
// its contents and no new file is left behind.
TEST(ReplaceFileDurably, FailuresAreReportedAndLeaveTheOldFile) {
  const struct {
    const char* what;
    rlim_t fileSizeLimit;  // 0: none
    const char* name;  // null: a name that leaves no room for a longer one
    const char* keepOldAs;
    ReplaceResult result;
    int error;
  } cases[] = {
      {"the disk is full", 2, "save.dat", "", ReplaceResult::kWriteFailed, EFBIG},
      {"the new file cannot be made", 0, nullptr, "", ReplaceResult::kWriteFailed, ENAMETOOLONG},
      {"the old file cannot be moved aside", 0, "save.dat", "missing/save.old",
       ReplaceResult::kKeepOldFailed, ENOENT},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder folder;
    // A name the file system takes, with no room for more.
    const std::string name = c.name != nullptr ? c.name : std::string(250, 's');
    const std::string file = folder / name;
    ASSERT_TRUE(WriteWholeFile(file, "old"));
    const std::string keepOldAs = *c.keepOldAs != '\0' ? folder / c.keepOldAs : std::string();
    int error = 0;
    {
      std::optional<FileSizeLimit> limit;
      if (c.fileSizeLimit != 0) limit.emplace(c.fileSizeLimit);
      EXPECT_EQ(ReplaceFileDurably(file, "new", keepOldAs, nullptr, &error), c.result);
    }
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(Read(file), "old");
    EXPECT_EQ(Names(folder), std::set<std::string>{name});
  }
}

// Copies of a game saving one file at once (each through its own new file):
// every save takes its place, and the file is always one save whole.
TEST(ReplaceFileDurably, SavesAtOnceEachTakeThePlaceWhole) {
  TempFolder folder;
  const std::string file = folder / "prefs.dat";
  constexpr int kCopies = 4, kSaves = 25;
  std::vector<std::string> contents;
  for (int copy = 0; copy < kCopies; ++copy)
    contents.push_back(std::string(4096 + copy, static_cast<char>('a' + copy)));
  std::vector<int> failures(kCopies, 0);
  std::vector<std::thread> copies;
  for (int copy = 0; copy < kCopies; ++copy)
    copies.emplace_back([&, copy] {
      for (int save = 0; save < kSaves; ++save)
        if (ReplaceFileDurably(file, contents[copy]) != ReplaceResult::kReplaced) ++failures[copy];
    });
  for (std::thread& copy : copies) copy.join();
  EXPECT_EQ(failures, std::vector<int>(kCopies, 0));
  const std::string last = Read(file);
  EXPECT_NE(std::find(contents.begin(), contents.end(), last), contents.end()) << last.size();
  EXPECT_EQ(Names(folder), std::set<std::string>{"prefs.dat"});
}

// A lock on a whole file, held as a copy of the game holds it on the new
// file it saves through: through an open file description of its own, so
// that it stands against this process's other descriptions too.
class HeldLock {
 public:
  explicit HeldLock(const std::string& path) : mFd(open(path.c_str(), O_RDWR | O_CLOEXEC)) {
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    EXPECT_EQ(fcntl(mFd, F_OFD_SETLK, &lock), 0) << path << ": " << std::strerror(errno);
  }
  ~HeldLock() { close(mFd); }
  HeldLock(const HeldLock&) = delete;
  HeldLock& operator=(const HeldLock&) = delete;

 private:
  int mFd;
};

// A start removes the new files of saves that never finished and never
// one a copy of the game writes now, whatever process number its name
// carries: a copy in a sandbox, or on another machine, has numbers of its
// own, which this one may not see running (or may see as another process).
// What tells is the lock the saving copy holds on its file.
TEST(RemoveAbandonedNewFiles, AFileBeingWrittenIsKeptWhateverItsProcessNumber) {
  TempFolder folder;
  const std::string file = folder / "prefs.dat";
  ASSERT_TRUE(WriteWholeFile(file, "saved"));
  // 999999999: no process of this machine has that number.
  const std::string writing[] = {"prefs.dat.new.999999999.1",
                                 "prefs.dat.new." + std::to_string(getpid()) + ".2"};
  const std::string abandoned[] = {"prefs.dat.new.999999999.3",
                                   "prefs.dat.new." + std::to_string(getppid()) + ".4",
                                   "prefs.dat.new." + std::to_string(getpid()) + ".5"};
  const std::string others[] = {"prefs.dat.new.x1.1", "prefs.dat.new.1", "other.dat.new.7.1"};
  for (const std::string& name : writing) ASSERT_TRUE(WriteWholeFile(folder / name, "part"));
  for (const std::string& name : abandoned) ASSERT_TRUE(WriteWholeFile(folder / name, "part"));
  for (const std::string& name : others) ASSERT_TRUE(WriteWholeFile(folder / name, "other"));
  {
    const HeldLock first(folder / writing[0]);
    const HeldLock second(folder / writing[1]);
    const AbandonedNewFiles found = RemoveAbandonedNewFiles(file);
    std::set<std::string> removed;
    for (const std::string& path : found.removed) removed.insert(path.substr(path.rfind('/') + 1));
    EXPECT_EQ(removed, std::set<std::string>(std::begin(abandoned), std::end(abandoned)));
    EXPECT_TRUE(found.untested.empty());
    for (const std::string& name : writing) EXPECT_TRUE(FileExists(folder / name)) << name;
    for (const std::string& name : others) EXPECT_TRUE(FileExists(folder / name)) << name;
  }
  // Once their copy no longer writes them, they go too.
  EXPECT_EQ(RemoveAbandonedNewFiles(file).removed.size(), 2u);
  EXPECT_EQ(Names(folder), (std::set<std::string>{"prefs.dat", "prefs.dat.new.x1.1",
                                                  "prefs.dat.new.1", "other.dat.new.7.1"}));
}

// Copies saving one file at once while others start and clear what they
// take for unfinished saves: a save is never cleared as it writes (its lock
// says it is being written from its making to its place), so every save
// takes its place whole.
TEST(RemoveAbandonedNewFiles, SavesBeingWrittenAreNeverRemoved) {
  TempFolder folder;
  const std::string file = folder / "prefs.dat";
  constexpr int kCopies = 3, kSaves = 40;
  std::vector<int> failures(kCopies, 0);
  std::atomic<int> saving{kCopies};
  std::vector<std::thread> copies;
  for (int copy = 0; copy < kCopies; ++copy)
    copies.emplace_back([&, copy] {
      const std::string contents(64 * 1024, static_cast<char>('a' + copy));
      for (int save = 0; save < kSaves; ++save)
        if (ReplaceFileDurably(file, contents) != ReplaceResult::kReplaced) ++failures[copy];
      --saving;
    });
  int starts = 0;
  while (saving > 0) {
    RemoveAbandonedNewFiles(file);
    ++starts;
  }
  for (std::thread& copy : copies) copy.join();
  EXPECT_EQ(failures, std::vector<int>(kCopies, 0)) << starts << " starts";
  EXPECT_EQ(Read(file).size(), 64u * 1024);
  EXPECT_EQ(Names(folder), std::set<std::string>{"prefs.dat"});
}

// An old file kept aside never takes the place of one kept before: it goes
// to the next free name of the series, which the caller is told.
TEST(ReplaceFileDurably, KeptFilesNeverReplaceEachOther) {
  TempFolder folder;
  const std::string file = folder / "save.dat";
  const std::string kept = folder / "save.old";
  ASSERT_TRUE(WriteWholeFile(file, "one"));
  std::string keptAs = "stale";
  EXPECT_EQ(ReplaceFileDurably(file, "two", kept, &keptAs), ReplaceResult::kReplaced);
  EXPECT_EQ(keptAs, kept);
  EXPECT_EQ(ReplaceFileDurably(file, "three", kept, &keptAs), ReplaceResult::kReplaced);
  EXPECT_EQ(keptAs, kept + ".2");
  ASSERT_TRUE(WriteWholeFile(kept + ".3", "someone else's"));
  EXPECT_EQ(ReplaceFileDurably(file, "four", kept, &keptAs), ReplaceResult::kReplaced);
  EXPECT_EQ(keptAs, kept + ".4");
  EXPECT_EQ(Read(kept), "one");
  EXPECT_EQ(Read(kept + ".2"), "two");
  EXPECT_EQ(Read(kept + ".3"), "someone else's");
  EXPECT_EQ(Read(kept + ".4"), "three");
  EXPECT_EQ(Read(file), "four");
  // A folder in the file's place is kept the same way.
  ASSERT_TRUE(CreateFolders(folder / "other.dat/inside"));
  EXPECT_EQ(ReplaceFileDurably(folder / "other.dat", "new", folder / "other.old", &keptAs),
            ReplaceResult::kReplaced);
  EXPECT_EQ(keptAs, folder / "other.old");
  EXPECT_TRUE(FolderExists(folder / "other.old/inside"));
  EXPECT_EQ(Read(folder / "other.dat"), "new");
  // Nothing to keep: no name.
  EXPECT_EQ(ReplaceFileDurably(folder / "fresh.dat", "new", folder / "fresh.old", &keptAs),
            ReplaceResult::kReplaced);
  EXPECT_EQ(keptAs, "");
}

// A file kept aside as it is replaced is never missing from its place for
// a moment: another copy of the game starting then would find no save and
// play (and save) the first run's settings over the progress.
TEST(ReplaceFileDurably, AFileKeptAsideIsNeverMissingFromItsPlace) {
  TempFolder folder;
  const std::string file = folder / "prefs.dat";
  ASSERT_TRUE(WriteWholeFile(file, "0"));
  std::atomic<bool> done{false};
  std::atomic<int> missing{0};
  std::thread reader([&] {
    struct stat info {};
    while (!done)
      if (lstat(file.c_str(), &info) != 0) ++missing;
  });
  constexpr int kSaves = 40;
  for (int save = 1; save <= kSaves; ++save)
    ASSERT_EQ(ReplaceFileDurably(file, std::to_string(save), folder / "prefs.dat.older"),
              ReplaceResult::kReplaced);
  done = true;
  reader.join();
  EXPECT_EQ(missing, 0);
  EXPECT_EQ(Read(file), std::to_string(kSaves));
  EXPECT_EQ(Read(folder / "prefs.dat.older"), "0");
  EXPECT_EQ(Read(folder / "prefs.dat.older." + std::to_string(kSaves)), std::to_string(kSaves - 1));
}

// A memory file system whose last free entry the new file took has none for
// a second name of the old file: the old file is moved aside, as where names
// are not shared, and the save is made.
TEST(ReplaceFileDurably, AFileSystemWithNoEntryToSpareKeepsTheOldFileAside) {
  TempFolder folder;
  const std::string mounted = folder / "small";
  std::filesystem::create_directory(mounted);
  // Three entries: the folder, the old file and the new one.
  if (mount("tmpfs", mounted.c_str(), "tmpfs", 0, "size=64k,nr_inodes=3") != 0)
    GTEST_SKIP() << "no file system of our own here: " << std::strerror(errno);
  const std::unique_ptr<const std::string, void (*)(const std::string*)> unmount(
      &mounted, [](const std::string* path) { umount(path->c_str()); });
  const std::string file = mounted + "/prefs.dat";
  const std::string aside = mounted + "/prefs.dat.damaged";
  ASSERT_TRUE(WriteWholeFile(file, "old"));
  std::string keptAs;
  int error = 0;
  EXPECT_EQ(ReplaceFileDurably(file, "new", aside, &keptAs, &error), ReplaceResult::kReplaced)
      << std::strerror(error);
  EXPECT_EQ(keptAs, aside);
  EXPECT_EQ(Read(file), "new");
  EXPECT_EQ(Read(aside), "old");
}

TEST(ReplaceFileDurably, ATargetThatIsAFolderIsNotReplaced) {
  TempFolder folder;
  ASSERT_TRUE(CreateFolders(folder / "save.dat/inside"));
  EXPECT_EQ(ReplaceFileDurably(folder / "save.dat", "new"), ReplaceResult::kRenameFailed);
  EXPECT_TRUE(FolderExists(folder / "save.dat/inside"));
  EXPECT_EQ(Names(folder), std::set<std::string>{"save.dat"});
}

// A link into a folder that is not there (a synced folder not mounted) is
// never replaced: the save fails, saying the folder is missing, and the link
// stays as it was, with nothing beside it. Where it leads is told.
TEST(ReplaceFileDurably, ALinkIntoAFolderThatIsNotThereIsNotReplaced) {
  TempFolder folder;
  const std::string link = folder / "prefs.dat";
  std::filesystem::create_symlink("unmounted/prefs.dat", link);
  EXPECT_EQ(LinkIntoMissingFolder(link), folder / "unmounted/prefs.dat");
  int error = 0;
  EXPECT_EQ(ReplaceFileDurably(link, "new", std::string(), nullptr, &error),
            ReplaceResult::kWriteFailed);
  EXPECT_EQ(error, ENOENT);
  EXPECT_EQ(std::filesystem::read_symlink(link), "unmounted/prefs.dat");
  EXPECT_EQ(Names(folder), std::set<std::string>{"prefs.dat"});
  // Once the folder is there, the link leads to a name to be made.
  ASSERT_TRUE(CreateFolders(folder / "unmounted"));
  EXPECT_EQ(LinkIntoMissingFolder(link), "");
  EXPECT_EQ(ReplaceFileDurably(link, "new"), ReplaceResult::kReplaced);
  EXPECT_EQ(Read(folder / "unmounted/prefs.dat"), "new");
  EXPECT_EQ(LinkIntoMissingFolder(folder / "unmounted/prefs.dat"), "") << "no link";
}

// A program's output is replaced whole or not at all: a full disk leaves
// the file it had, with nothing beside it; the file keeps its permissions,
// and a link keeps linking to the file written.
TEST(WriteFileWhole, AFailedWriteLeavesWhatWasThere) {
  TempFolder folder;
  const std::string file = folder / "out.png";
  ASSERT_TRUE(WriteWholeFile(file, "old"));
  ASSERT_EQ(chmod(file.c_str(), 0640), 0);
  std::string why;
  {
    FileSizeLimit full(8);
    EXPECT_FALSE(WriteFileWhole(file, std::string(100, 'x'), &why));
    EXPECT_FALSE(WriteFileWhole(folder / "fresh.png", std::string(100, 'x'), &why));
  }
  EXPECT_EQ(why, "File too large");
  EXPECT_EQ(Read(file), "old");
  EXPECT_EQ(Names(folder), std::set<std::string>{"out.png"});

  EXPECT_TRUE(WriteFileWhole(file, "new", &why));
  EXPECT_EQ(Read(file), "new");
  struct stat info {};
  ASSERT_EQ(stat(file.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  std::filesystem::create_symlink("out.png", folder / "link.png");
  EXPECT_TRUE(WriteFileWhole(folder / "link.png", "through the link", &why));
  EXPECT_TRUE(std::filesystem::is_symlink(folder / "link.png"));
  EXPECT_EQ(Read(file), "through the link");
  EXPECT_EQ(Names(folder), (std::set<std::string>{"link.png", "out.png"}));
}

// A name as long as the system takes is written like any other (what is
// made beside it to be renamed must fit as well), and a process killed
// while it writes leaves what was there, with nothing beside it.
TEST(WriteFileWhole, TheLongestNameIsWrittenAndAKilledWriteLeavesNothing) {
  TempFolder folder;
  const std::string longest(NAME_MAX, 'n');
  std::string why;
  EXPECT_TRUE(WriteFileWhole(folder / longest, "bytes", &why)) << why;
  EXPECT_EQ(Read(folder / longest), "bytes");
  EXPECT_EQ(Names(folder), std::set<std::string>{longest});

  const std::string file = folder / "frame-0000.png";
  ASSERT_TRUE(WriteWholeFile(file, "old"));
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Killed by the system as the write passes the limit on file sizes.
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    signal(SIGXFSZ, SIG_DFL);
    const rlimit small{4096, RLIM_INFINITY};
    setrlimit(RLIMIT_FSIZE, &small);
    WriteFileWhole(file, std::string(1 << 20, 'x'));
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status)) << status;
  EXPECT_EQ(WTERMSIG(status), SIGXFSZ);
  EXPECT_EQ(Read(file), "old");
  EXPECT_EQ(Names(folder), (std::set<std::string>{longest, "frame-0000.png"}));
}

// A link to no file yet stays a link: the file it leads to is made (through
// a chain of links too); a chain that goes round is refused and stays.
TEST(WriteFileWhole, ALinkToNoFileYetStaysALink) {
  TempFolder folder;
  ASSERT_TRUE(CreateFolder(folder / "sub"));
  std::filesystem::create_symlink("sub/made.png", folder / "link.png");
  std::filesystem::create_symlink("link.png", folder / "chain.png");
  std::string why;
  EXPECT_TRUE(WriteFileWhole(folder / "chain.png", "bytes", &why)) << why;
  EXPECT_TRUE(std::filesystem::is_symlink(folder / "link.png"));
  EXPECT_TRUE(std::filesystem::is_symlink(folder / "chain.png"));
  EXPECT_EQ(Read(folder / "sub/made.png"), "bytes");
  std::filesystem::create_symlink("round.png", folder / "round.png");
  EXPECT_FALSE(WriteFileWhole(folder / "round.png", "bytes", &why));
  EXPECT_EQ(why, "Too many levels of symbolic links");
  EXPECT_TRUE(std::filesystem::is_symlink(folder / "round.png"));
  EXPECT_EQ(Names(folder), (std::set<std::string>{"chain.png", "link.png", "round.png", "sub"}));
}

// What is not a file is never replaced nor removed: a device is written
// into (a full one says so), a folder is refused.
TEST(WriteFileWhole, ADeviceIsWrittenIntoAndNeverReplaced) {
  TempFolder folder;
  std::string why;
  EXPECT_TRUE(WriteFileWhole("/dev/null", "bytes", &why)) << why;
  const std::string full = folder / "full";
  if (mknod(full.c_str(), S_IFCHR | 0666, makedev(1, 7)) != 0) {
    // Without the right to make device nodes, the system's own.
    if (!std::filesystem::is_character_file("/dev/full")) GTEST_SKIP() << "no full device";
    EXPECT_FALSE(WriteFileWhole("/dev/full", "bytes", &why));
    EXPECT_EQ(why, "No space left on device");
    EXPECT_TRUE(std::filesystem::is_character_file("/dev/full"));
    return;
  }
  EXPECT_FALSE(WriteFileWhole(full, "bytes", &why));
  EXPECT_EQ(why, "No space left on device");
  EXPECT_TRUE(std::filesystem::is_character_file(full));
  ASSERT_TRUE(CreateFolders(folder / "folder/inside"));
  EXPECT_FALSE(WriteFileWhole(folder / "folder", "bytes", &why));
  EXPECT_EQ(why, "Is a directory");
  EXPECT_TRUE(FolderExists(folder / "folder/inside"));
  EXPECT_EQ(Names(folder), (std::set<std::string>{"folder", "full"}));
}

// A named pipe is written into as a device is, without waiting for a
// reader: one that nobody reads is refused at once, saying so, and stays a
// pipe; one that is read takes the bytes.
TEST(WriteFileWhole, ANamedPipeNobodyReadsIsRefusedWithoutWaiting) {
  TempFolder folder;
  const std::string pipe = folder / "frame.png";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0666), 0);
  std::string why;
  bool written = true;
  EXPECT_TRUE(test_support::EndsWithoutWaitingToWrite(
      pipe, [&] { written = WriteFileWhole(pipe, "bytes", &why); }));
  EXPECT_FALSE(written);
  EXPECT_EQ(why, "No such device or address: a named pipe that nobody reads");
  EXPECT_TRUE(std::filesystem::is_fifo(pipe));

  std::string read;
  std::thread reader([&] {
    const int fd = open(pipe.c_str(), O_RDONLY | O_CLOEXEC);
    char buffer[64];
    for (ssize_t got; fd >= 0 && (got = ::read(fd, buffer, sizeof buffer)) > 0;)
      read.append(buffer, static_cast<std::size_t>(got));
    if (fd >= 0) close(fd);
  });
  // The reader is there once its open no longer waits for a writer.
  bool took = false;
  for (int attempt = 0; attempt < 2000 && !took; ++attempt) {
    took = WriteFileWhole(pipe, "bytes", &why);
    if (!took) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (!took) close(open(pipe.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC));  // lets the reader go
  reader.join();
  EXPECT_TRUE(took) << why;
  EXPECT_EQ(read, "bytes");
  EXPECT_EQ(Names(folder), (std::set<std::string>{"frame.png"}));
}

}  // namespace
}  // namespace host::os
