/*
 * Exercises case-insensitive path lookup, whole-file reads and writes, read-only mapping and
 * folder listing against real files. The tests build their files in a temporary folder, either
 * through the CaseTree fixture or a local TempFolder, then ask for them under other spellings.
 * Setup goes mostly through the same functions that are under test, so a fault in CreateFolders or
 * WriteWholeFile shows up in many tests at once.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

#include "host/os/directory_listing.h"
#include "host/os/file_io.h"
#include "host/os/mapped_file.h"
#include "host/os/path_case.h"
#include "support/temp_folder.h"

namespace host::os {
namespace {

using test_support::TempFolder;

std::string Read(const std::string& path) {
  std::string text;
  // A failed read marks the test as failed but does not end it, so the caller still gets a string
  // to compare. The limit is 1 MiB, far above what these tests write.
  EXPECT_TRUE(ReadWholeFile(path, text, 1 << 20)) << path;
  return text;
}

// Data/Sub/File.TXT, plus two names that differ only in case.
class CaseTree : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(CreateFolders(mRoot / "Data/Sub"));
    ASSERT_TRUE(WriteWholeFile(mRoot / "Data/Sub/File.TXT", "file"));
    // Made directly: writing through OpenFile would reuse the first twin.
    std::ofstream(mRoot / "Data/twin.txt") << "lower";
    std::ofstream(mRoot / "Data/TWIN.txt") << "upper";
  }
  TempFolder mRoot;
};

// Each row pairs a requested path with the spelling on disk. For Twin.TXT neither twin matches
// exactly, and TWIN.txt wins because 'T' (0x54) sorts before 't' (0x74). In data/new/Name.dat only
// the first part exists, so only that part is corrected to Data.
TEST_F(CaseTree, ResolvesEachComponentIgnoringCaseAndBackslashes) {
  const std::string root = mRoot.Path();
  const struct {
    std::string asked;
    std::string found;
  } cases[] = {
      {root + "/Data/Sub/File.TXT", root + "/Data/Sub/File.TXT"},
      {root + "\\data\\SUB\\file.txt", root + "/Data/Sub/File.TXT"},
      {root + "/DATA/sub/", root + "/Data/Sub/"},
      {root + "/data/TWIN.txt", root + "/Data/TWIN.txt"},  // exact spelling wins
      {root + "/data/Twin.TXT", root + "/Data/TWIN.txt"},  // else the first in byte order
      {root + "/data/new/Name.dat", root + "/Data/new/Name.dat"},  // missing parts kept as given
  };
  for (const auto& c : cases) EXPECT_EQ(ResolvePathCase(c.asked), c.found) << c.asked;
}

TEST_F(CaseTree, OpensReadsAndWritesUnderAnyCase) {
  EXPECT_EQ(Read(mRoot / "data\\sub\\FILE.txt"), "file");
  EXPECT_TRUE(FileExists(mRoot / "DATA/SUB/file.txt"));
  EXPECT_TRUE(FolderExists(mRoot / "data/sub"));
  EXPECT_FALSE(FileExists(mRoot / "data/sub"));
  EXPECT_EQ(FileSize(mRoot / "data/sub/file.txt"), 4);
  EXPECT_EQ(FileSize(mRoot / "data/missing.txt"), -1);

  // Writing under another spelling replaces the existing file; no second file appears.
  ASSERT_TRUE(WriteWholeFile(mRoot / "data/sub/file.txt", "changed"));
  EXPECT_EQ(Read(mRoot / "Data/Sub/File.TXT"), "changed");
  // std::filesystem does no case matching, so this shows that the lower-case name was not created
  // on disk.
  EXPECT_FALSE(std::filesystem::exists(mRoot / "Data/Sub/file.txt"));

  EXPECT_TRUE(DeleteFile(mRoot / "DATA/SUB/FILE.TXT"));
  EXPECT_FALSE(FileExists(mRoot / "Data/Sub/File.TXT"));
  EXPECT_FALSE(DeleteFile(mRoot / "Data/Sub"));  // folders are not files
}

TEST(FileIo, TextModeKeepsLineEndsAndFoldersNest) {
  TempFolder root;
  ASSERT_TRUE(CreateFolders(root / "a/b/c"));
  EXPECT_TRUE(CreateFolders(root / "a/b/c"));  // existing levels are no error
  EXPECT_TRUE(CreateFolder(root / "a"));
  EXPECT_FALSE(CreateFolder(root / "x/y"));  // one level only
  {
    // The block closes the stream before the file is read back; until then the text may still sit
    // in the stdio buffer.
    UniqueFile out = OpenFile(root / "a/b/c/t.txt", "wt");
    ASSERT_TRUE(out);
    std::fputs("a\r\nb\n", out.get());
  }
  EXPECT_EQ(Read(root / "a/b/c/t.txt"), "a\r\nb\n");
  EXPECT_TRUE(DeleteFile(root / "a/b/c/t.txt"));
  EXPECT_TRUE(DeleteFolder(root / "A/B/C"));
  EXPECT_FALSE(FolderExists(root / "a/b/c"));
}

TEST(FileIo, ReadWholeFileRefusesFilesAtTheLimit) {
  TempFolder root;
  ASSERT_TRUE(WriteWholeFile(root / "f", std::string(100, 'x')));
  std::string text;
  // The limit is exclusive: 100 bytes pass with a limit of 101 and are refused with a limit of
  // 100.
  EXPECT_TRUE(ReadWholeFile(root / "f", text, 101));
  EXPECT_EQ(text.size(), 100u);
  EXPECT_FALSE(ReadWholeFile(root / "f", text, 100));
  EXPECT_FALSE(ReadWholeFile(root.Path(), text, 100));  // a folder
  EXPECT_FALSE(ReadWholeFile(root / "missing", text, 100));
}

TEST(FileIo, ReadableAndWritableFollowPermissions) {
  TempFolder root;
  ASSERT_TRUE(WriteWholeFile(root / "f", "x"));
  EXPECT_TRUE(IsReadWritable(root / "F"));
  chmod((root / "f").c_str(), 0444);
  EXPECT_TRUE(IsReadable(root / "f"));
  // Root passes write checks whatever the mode bits say, so the refusal can only be expected for
  // other users.
  if (geteuid() != 0) {
    EXPECT_FALSE(IsReadWritable(root / "f"));
  }
  EXPECT_FALSE(IsReadable(root / "missing"));
}

TEST(MappedFile, MapsWholeFilesReadOnly) {
  TempFolder root;
  ASSERT_TRUE(WriteWholeFile(root / "Pack.lvp", "LVPK"));
  ASSERT_TRUE(WriteWholeFile(root / "empty", ""));

  MappedFile map;
  ASSERT_TRUE(map.Open(root / "pack.LVP"));
  ASSERT_EQ(map.Size(), 4u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(map.Data()), map.Size()), "LVPK");

  // Moving hands the mapping over: the source reports closed, and closing the new owner resets its
  // data pointer to null.
  MappedFile moved = std::move(map);
  EXPECT_FALSE(map.IsOpen());
  EXPECT_TRUE(moved.IsOpen());
  moved.Close();
  EXPECT_EQ(moved.Data(), nullptr);

  // The closed object is reused for these attempts. An empty file counts as a failure here, just
  // like a missing one or a folder.
  EXPECT_FALSE(moved.Open(root / "empty"));
  EXPECT_FALSE(moved.Open(root / "missing"));
  EXPECT_FALSE(moved.Open(root.Path()));
}

TEST(DirectoryListing, ListsEntriesWithTheirKind) {
  TempFolder root;
  ASSERT_TRUE(CreateFolders(root / "Assets/sub"));
  ASSERT_TRUE(WriteWholeFile(root / "Assets/a.png", "a"));
  // The link target is relative to the folder holding the link, so it leads to Assets/sub; the
  // listing therefore reports the link as a folder.
  ASSERT_EQ(symlink("sub", (root / "Assets/link").c_str()), 0);

  for (const std::string& folder : {root / "Assets", root / "assets/", root / "ASSETS\\"}) {
    DirectoryListing listing(folder);
    ASSERT_TRUE(listing.IsOpen()) << folder;
    // A map makes the comparison independent of the order in which the entries are delivered. It
    // also shows that "." and ".." are left out.
    std::map<std::string, bool> entries;
    std::string name;
    bool isFolder = false;
    while (listing.Next(name, isFolder)) entries[name] = isFolder;
    EXPECT_EQ(entries, (std::map<std::string, bool>{{"a.png", false}, {"link", true}, {"sub", true}}));
    // Reaching the end closes the listing, and a further Next keeps returning false.
    EXPECT_FALSE(listing.IsOpen());
    EXPECT_FALSE(listing.Next(name, isFolder));
  }
  DirectoryListing missing(root / "nothing");
  EXPECT_FALSE(missing.IsOpen());
}

}  // namespace
}  // namespace host::os
