/*
 * Checks how the user, common and desktop folders are derived from environment variables, the home
 * folder and the user-dirs file, and how paths are made absolute. The tests set or clear variables
 * through ScopedEnv objects, whose scopes decide which settings apply to each expectation. A
 * folder's own variable comes first, then the XDG settings, then the home folder. Every variable
 * that could win must therefore be set or cleared, or the result would depend on the machine
 * running the test.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include "host/os/file_io.h"
#include "host/os/folders.h"
#include "support/scoped_env.h"
#include "support/temp_folder.h"

namespace host::os {
namespace {

using test_support::ScopedEnv;
using test_support::TempFolder;

TEST(DataFolders, EnvironmentNamesEachFolderDirectly) {
  TempFolder root;
  // The value is used as the complete folder: the two name arguments are not appended, and the
  // trailing slash is dropped.
  ScopedEnv user(kUserFolderVariable, root / "u/");
  ScopedEnv common(kCommonFolderVariable, root / "c");
  ScopedEnv desktop(kDesktopFolderVariable, root / "d");
  EXPECT_EQ(UserDataFolder("Brassock", "Game"), root / "u");
  EXPECT_EQ(CommonDataFolder("Brassock", "Game"), root / "c");
  EXPECT_EQ(DesktopFolder(), root / "d");
  EXPECT_FALSE(FolderExists(root / "u"));  // nothing is created
}

// A folder the environment names is taken as it is: "\\" is part of a name
// there; a relative one, and a relative home, are taken from the folder
// given (where the game was started). Without that folder (it was removed
// since) a relative one has no place: no other folder takes its place.
TEST(DataFolders, FoldersFromTheEnvironmentAreTakenAsTheyAre) {
  TempFolder root;
  // Cleared so that the later lookups fall through to HOME instead of picking up the settings of
  // whoever runs the tests.
  ScopedEnv data("XDG_DATA_HOME", std::nullopt);
  ScopedEnv desktopDir("XDG_DESKTOP_DIR", std::nullopt);
  ScopedEnv config("XDG_CONFIG_HOME", std::nullopt);
  {
    ScopedEnv user(kUserFolderVariable, root / "my\\games/user");
    EXPECT_EQ(UserDataFolder("Brassock", "Game"), root / "my\\games/user");
  }
  {
    ScopedEnv user(kUserFolderVariable, "saves/./user/");
    EXPECT_EQ(UserDataFolder("Brassock", "Game", "/start"), "/start/saves/user");
    // Even an absolute HOME is no fallback once the folder's own variable is set but cannot be
    // resolved; the result is empty.
    ScopedEnv home("HOME", root.Path());
    EXPECT_EQ(UserDataFolder("Brassock", "Game"), "");
  }
  ScopedEnv user(kUserFolderVariable, std::nullopt);
  ScopedEnv common(kCommonFolderVariable, std::nullopt);
  ScopedEnv desktop(kDesktopFolderVariable, std::nullopt);
  ScopedEnv home("HOME", "games/home");
  EXPECT_EQ(UserDataFolder("Brassock", "Game", "/start"),
            "/start/games/home/.local/share/Brassock/Game");
  EXPECT_EQ(DesktopFolder("/start"), "/start/games/home/Desktop");
  // The result may be the shared folder or one under the user's data, depending on the machine, so
  // only its being absolute is checked.
  const std::string shared = CommonDataFolder("Brassock", "Game", "/start");
  EXPECT_EQ(shared.front(), '/') << shared;
  EXPECT_EQ(UserDataFolder("Brassock", "Game", CurrentFolder()),
            CurrentFolder() + "/games/home/.local/share/Brassock/Game");
  EXPECT_EQ(UserDataFolder("Brassock", "Game"), "");
  EXPECT_EQ(DesktopFolder(), "");
}

TEST(DataFolders, UserFolderFollowsXdgDataHome) {
  TempFolder root;
  ScopedEnv user(kUserFolderVariable, std::nullopt);
  ScopedEnv home("HOME", root / "home");
  {
    ScopedEnv data("XDG_DATA_HOME", root / "data");
    EXPECT_EQ(UserDataFolder("Brassock", "Game"), root / "data/Brassock/Game");
  }
  {
    // A relative XDG_DATA_HOME is skipped, not joined to a start folder, and the default under
    // HOME applies.
    ScopedEnv data("XDG_DATA_HOME", "relative/ignored");
    EXPECT_EQ(UserDataFolder("Brassock", "Game"), root / "home/.local/share/Brassock/Game");
  }
}

TEST(DataFolders, CommonFolderIsSharedWhenWritableElseBesideTheUserData) {
  TempFolder root;
  ScopedEnv common(kCommonFolderVariable, std::nullopt);
  ScopedEnv data("XDG_DATA_HOME", root / "data");
  // The expected branch is worked out at run time: /var/games must be writable and searchable, or
  // be absent while /var would allow creating it.
  const bool sharedUsable = access("/var/games", W_OK | X_OK) == 0 ||
                            (access("/var/games", F_OK) != 0 && access("/var", W_OK | X_OK) == 0);
  EXPECT_EQ(CommonDataFolder("Brassock", "Game"),
            sharedUsable ? std::string("/var/games/Brassock/Game") : root / "data/common/Brassock/Game");
}

TEST(DataFolders, DesktopComesFromTheUserDirsFile) {
  TempFolder root;
  ScopedEnv desktop(kDesktopFolderVariable, std::nullopt);
  ScopedEnv xdgDesktop("XDG_DESKTOP_DIR", std::nullopt);
  ScopedEnv home("HOME", root.Path());
  ScopedEnv config("XDG_CONFIG_HOME", root / "config");
  // No user-dirs file exists yet, so the default under HOME is returned. Once it is written, the
  // next call sees it, which shows that the answer is not kept from the first call.
  EXPECT_EQ(DesktopFolder(), root / "Desktop");
  ASSERT_TRUE(CreateFolders(root / "config"));
  ASSERT_TRUE(WriteWholeFile(root / "config/user-dirs.dirs",
                             "# comment\nXDG_DOCUMENTS_DIR=\"$HOME/Docs\"\nXDG_DESKTOP_DIR=\"$HOME/Bureau\"\n"));
  EXPECT_EQ(DesktopFolder(), root / "Bureau");
}

// These paths need not exist, since the work is done on the text alone. A ".." at the root stays
// at the root, a trailing separator survives as "/", and an empty path stays empty instead of
// becoming the current folder.
TEST(Folders, FullPathIsLexicalAndAbsolute) {
  const std::string current = CurrentFolder();
  ASSERT_FALSE(current.empty());
  const struct {
    const char* path;
    std::string full;
  } cases[] = {
      {"/a/b/../c", "/a/c"},
      {"/a/./b//c", "/a/b/c"},
      {"\\a\\b\\", "/a/b/"},
      {"/../..", "/"},
      {"x/y", current + "/x/y"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(FullPath(c.path), c.full) << c.path;
}

TEST(Folders, CurrentFolderChangesAndExecutableIsKnown) {
  TempFolder root;
  ASSERT_TRUE(CreateFolders(root / "Work"));
  const std::string before = CurrentFolder();
  ASSERT_TRUE(SetCurrentFolder(root / "work"));  // any case
  // The system reports the current folder with links resolved, so the expected path has to be made
  // canonical too.
  EXPECT_EQ(CurrentFolder(), CanonicalPath(root / "Work"));
  // The current folder belongs to the whole process, so it is put back before the temporary folder
  // goes away and other tests run.
  ASSERT_TRUE(SetCurrentFolder(before));
  EXPECT_FALSE(SetCurrentFolder(root / "missing"));

  const std::string exe = ExecutablePath();
  // This ties the test to the name of its executable; renaming the build target means changing
  // both lines.
  EXPECT_EQ(exe.substr(exe.rfind('/') + 1), "test_host_os");
  EXPECT_EQ(ExecutableFolder() + "/test_host_os", exe);
}

}  // namespace
}  // namespace host::os
