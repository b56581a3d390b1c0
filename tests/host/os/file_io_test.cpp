#include "host/os/file_io.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>

#include "file_test_support.h"
#include "support/temp_folder.h"

namespace host::os {
namespace {

using test_support::TempFolder;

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
  EXPECT_TRUE(ReadWholeFile(root / "f", text, 101));
  EXPECT_EQ(text.size(), 100u);
  EXPECT_FALSE(ReadWholeFile(root / "f", text, 100));
  EXPECT_FALSE(ReadWholeFile(root.Path(), text, 100));  // a folder
  EXPECT_FALSE(ReadWholeFile(root / "missing", text, 100));
}

// A named pipe nobody writes, or a device, in a file's place is refused for
// reading at once (ENXIO), by the open itself: the game's readers (the
// manifest at start-up, the folders' list) would wait on the pipe for good.
TEST(FileIo, OpeningAPipeOrADeviceForReadingFailsAtOnce) {
  TempFolder root;
  ASSERT_EQ(mkfifo((root / "pipe").c_str(), 0600), 0);
  std::filesystem::create_symlink("/dev/zero", root / "zeros");
  for (const char* name : {"pipe", "PIPE", "zeros"}) {
    for (const char* mode : {"rb", "rt", "r+b"}) {
      errno = 0;
      EXPECT_FALSE(OpenFile(root / name, mode)) << name << " " << mode;
      EXPECT_EQ(errno, ENXIO) << name << " " << mode;
    }
    std::string text;
    EXPECT_FALSE(ReadWholeFile(root / name, text, 100)) << name;
  }
  ASSERT_TRUE(WriteWholeFile(root / "f", "text"));
  UniqueFile file = OpenFile(root / "f", "r+b");
  ASSERT_TRUE(file);
  char bytes[8] = {};
  EXPECT_EQ(std::fread(bytes, 1, sizeof bytes, file.get()), 4u);
  EXPECT_EQ(std::string(bytes), "text");
  EXPECT_TRUE(OpenFile(root.Path(), "rb"));  // a folder opens, as before
}

TEST(FileIo, ReadableAndWritableFollowPermissions) {
  TempFolder root;
  ASSERT_TRUE(WriteWholeFile(root / "f", "x"));
  EXPECT_TRUE(IsReadWritable(root / "F"));
  chmod((root / "f").c_str(), 0444);
  EXPECT_TRUE(IsReadable(root / "f"));
  if (geteuid() != 0) {
    EXPECT_FALSE(IsReadWritable(root / "f"));
  }
  EXPECT_FALSE(IsReadable(root / "missing"));
}

}  // namespace
}  // namespace host::os
