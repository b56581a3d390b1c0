#include "host/os/durable_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "file_test_support.h"
#include "host/os/file_io.h"
#include "support/temp_folder.h"

namespace host::os {
namespace {

using test_support::TempFolder;

TEST(ReplaceFileDurably, NewContentsTakeThePlaceOfTheOld) {
  TempFolder folder;
  const std::string file = folder / "save.dat";
  EXPECT_EQ(ReplaceFileDurably(file, "first"), ReplaceResult::kReplaced);
  EXPECT_EQ(Read(file), "first");
  EXPECT_EQ(ReplaceFileDurably(file, std::string("second\0", 7)), ReplaceResult::kReplaced);
  EXPECT_EQ(Read(file), std::string("second\0", 7));
  EXPECT_FALSE(FileExists(file + ".new"));

  EXPECT_EQ(ReplaceFileDurably(file, "third", folder / "save.old"), ReplaceResult::kReplaced);
  EXPECT_EQ(Read(file), "third");
  EXPECT_EQ(Read(folder / "save.old"), std::string("second\0", 7));
  // With nothing to keep, keeping is no step at all.
  EXPECT_EQ(ReplaceFileDurably(folder / "fresh.dat", "new", folder / "fresh.old"), ReplaceResult::kReplaced);
  EXPECT_FALSE(FileExists(folder / "fresh.old"));
}

// Each step made to fail in turn: the failure is named, the old file keeps
// its contents and no ".new" file is left behind.
TEST(ReplaceFileDurably, FailuresAreReportedAndLeaveTheOldFile) {
  const struct {
    const char* what;
    std::function<void(const TempFolder&)> prepare;
    const char* keepOldAs;
    ReplaceResult result;
  } cases[] = {
      {"the disk is full",
       [](const TempFolder& f) { std::filesystem::create_symlink("/dev/full", f / "save.dat.new"); }, "",
       ReplaceResult::kWriteFailed},
      {"the new file cannot be made",
       [](const TempFolder& f) { std::filesystem::create_directory(f / "save.dat.new"); }, "",
       ReplaceResult::kWriteFailed},
      {"the old file cannot be moved aside", [](const TempFolder&) {}, "missing/save.old",
       ReplaceResult::kKeepOldFailed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder folder;
    const std::string file = folder / "save.dat";
    ASSERT_TRUE(WriteWholeFile(file, "old"));
    c.prepare(folder);
    const std::string keepOldAs = *c.keepOldAs != '\0' ? folder / c.keepOldAs : std::string();
    EXPECT_EQ(ReplaceFileDurably(file, "new", keepOldAs), c.result);
    EXPECT_EQ(Read(file), "old");
    EXPECT_FALSE(std::filesystem::is_symlink(file + ".new") || FileExists(file + ".new"));
  }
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

TEST(ReplaceFileDurably, ATargetThatIsAFolderIsNotReplaced) {
  TempFolder folder;
  ASSERT_TRUE(CreateFolders(folder / "save.dat/inside"));
  EXPECT_EQ(ReplaceFileDurably(folder / "save.dat", "new"), ReplaceResult::kRenameFailed);
  EXPECT_TRUE(FolderExists(folder / "save.dat/inside"));
  EXPECT_FALSE(FileExists(folder / "save.dat.new"));
}

}  // namespace
}  // namespace host::os
