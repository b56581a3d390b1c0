#include "host/os/path_case.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "file_test_support.h"

namespace host::os {
namespace {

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

// A folder whose own name holds "\\" (one a player named from the
// environment) is taken as written; what lies below it is game data,
// resolved as ever. A folder of that name that is not there changes nothing.
TEST_F(CaseTree, AFolderWithABackslashInItsNameIsTakenAsWritten) {
  const std::string root = mRoot.Path();
  const std::string user = root + "/my\\games/user";
  ASSERT_TRUE(std::filesystem::create_directories(user + "/Saves"));
  const struct {
    std::string asked;
    std::string found;
  } cases[] = {
      {user, user},
      {user + "/prefs.dat", user + "/prefs.dat"},
      {user + "/saves\\slot.dat", user + "/Saves/slot.dat"},
      {user + "/new/slot.dat", user + "/new/slot.dat"},
      {root + "/data\\sub\\file.txt", root + "/Data/Sub/File.TXT"},
      {root + "/other\\games/x.dat", root + "/other/games/x.dat"},
  };
  for (const auto& c : cases) EXPECT_EQ(ResolvePathCase(c.asked), c.found) << c.asked;
  // Written and read through the host layer, under the folder as it is.
  ASSERT_TRUE(WriteWholeFile(user + "/prefs.dat", "saved"));
  EXPECT_EQ(Read(user + "/prefs.dat"), "saved");
  EXPECT_TRUE(CreateFolders(user + "/a\\b"));
  EXPECT_TRUE(std::filesystem::is_directory(user + "/a/b"));
  EXPECT_FALSE(std::filesystem::exists(root + "/my"));
}

}  // namespace
}  // namespace host::os
