/*
 * Checks how the user data, common and desktop folders are picked from environment variables and
 * made on disk, and how a path is made absolute. Each folder test first points the variables below
 * the fixture's root and then calls the lookup, so the order of those lines matters.
 */
#include <set>

#include "core/platform/files/data_folders.h"
#include "core/platform/files/path_utils.h"

#include <string>

#include "file_layer_fixture.h"
#include "support/scoped_env.h"

namespace {

using test_support::ScopedEnv;

TEST_F(FileLayerTest, DataFolderHasPublisherAndGameLevels) {
  ScopedEnv user(host::os::kUserFolderVariable, "");
  ScopedEnv data("XDG_DATA_HOME", Path("data"));
  const std::string expected = Path("data/Lumenvale/My Game/");
  char out[512];
  ASSERT_EQ(GetDataFolder(false, "My Game", out, sizeof out), 0);
  EXPECT_EQ(std::string(out), expected);
  EXPECT_TRUE(std::filesystem::is_directory(expected));

  // The first call made this folder. Left in place, it would make the final check fail whatever
  // the short call did.
  std::filesystem::remove_all(Path("data"));
  const int tooShort = static_cast<int>(expected.size());  // one byte short of the path and its NUL
  // A buffer that is too short gives a positive result, unlike the -1 for a null argument, and
  // nothing is created.
  EXPECT_EQ(GetDataFolder(false, "My Game", out, tooShort), tooShort);
  EXPECT_FALSE(std::filesystem::exists(Path("data")));

  EXPECT_EQ(GetDataFolder(false, nullptr, out, sizeof out), -1);
  EXPECT_EQ(GetDataFolder(false, "My Game", nullptr, 10), -1);
}

TEST_F(FileLayerTest, PublisherSettingNamesThePublisherLevel) {
  ScopedEnv user(host::os::kUserFolderVariable, "");
  ScopedEnv data("XDG_DATA_HOME", Path("data"));
  TSettingsStore::Global().SetConfig("publisher", "Acme");
  char out[512];
  ASSERT_EQ(GetDataFolder(false, "Game", out, sizeof out), 0);
  EXPECT_EQ(std::string(out), Path("data/Acme/Game/"));
  EXPECT_TRUE(std::filesystem::is_directory(Path("data/Acme/Game")));
}

TEST_F(FileLayerTest, CommonFolderOverrideIsUsedAsItIs) {
  ScopedEnv common(host::os::kCommonFolderVariable, Path("shared"));
  char out[512];
  ASSERT_EQ(GetDataFolder(true, "Game", out, sizeof out), 0);
  // The game name does not appear: an override gets a trailing separator and no further levels.
  EXPECT_EQ(std::string(out), Path("shared/"));
  EXPECT_TRUE(std::filesystem::is_directory(Path("shared")));
}

TEST_F(FileLayerTest, DesktopFolderIsMadeAndEndsInASeparator) {
  ScopedEnv desktop(host::os::kDesktopFolderVariable, Path("Desk"));
  char out[512];
  ASSERT_EQ(GetDesktopFolder(out, sizeof out), 0);
  EXPECT_EQ(std::string(out), Path("Desk/"));
  EXPECT_TRUE(std::filesystem::is_directory(Path("Desk")));

  char small[8];
  // The result is the full length without the NUL, not the number of characters written.
  EXPECT_EQ(GetDesktopFolder(small, sizeof small), static_cast<int>(Path("Desk/").size()));
  EXPECT_EQ(std::string(small), Path("Desk/").substr(0, 7));  // cut, but terminated
  EXPECT_EQ(GetDesktopFolder(nullptr, 10), -1);
}

TEST_F(FileLayerTest, FullPathAndCurrentFolder) {
  const std::string current = file::GetCWD().CStr();
  EXPECT_EQ(current, host::os::CanonicalPath(mRoot));
  // The backslash counts as a separator, then "b/.." cancels out, which leaves "a/c" below the
  // current folder.
  EXPECT_EQ(std::string(GetFullPath("a\\b/../c").CStr()), current + "/a/c");
  EXPECT_EQ(std::string(GetFullPath("/x/./y").CStr()), "/x/y");
  EXPECT_EQ(GetFullPath(nullptr).Length(), 0u);
}

}  // namespace
