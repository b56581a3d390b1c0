// The smallest game folder the documentation shows (examples/smallest) runs
// as a game author first starts it: its screen opens, closes, and the game
// ends by itself with a log that holds no error line.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <string>
#include <vector>

#include "support/temp_folder.h"

namespace {

using test_support::TempFolder;

TEST(SmallestGameTest, TheDocumentedSmallestFolderRunsAndEndsWithACleanLog) {
  TempFolder folder("smallest-game");
  std::vector<std::string> env = {"ENGINE_WINDOW_BACKEND=memory", "ENGINE_SOUND_DEVICE=memory",
                                  "ENGINE_USER_DIR=" + folder / "user", "ENGINE_COMMON_DIR=" + folder / "common",
                                  "ENGINE_DESKTOP_DIR=" + folder / "user", "ASAN_OPTIONS=detect_leaks=0"};
  std::vector<std::string> args = {QEV_PROGRAM, "-wd=" ENGINE_SOURCE_DIR "/examples/smallest"};
  std::vector<char*> envp, argv;
  for (std::string& e : env) envp.push_back(e.data());
  for (std::string& a : args) argv.push_back(a.data());
  envp.push_back(nullptr);
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, (folder / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, (folder / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, QEV_PROGRAM, &actions, nullptr, argv.data(), envp.data()), 0);
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);

  const std::string out = folder.Read("out");
  const std::string err = folder.Read("err");
  const std::string log = folder.Read("user/logfile.txt");
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << out << err;
  EXPECT_EQ(out,
            "smallest: the screen opens\nsmallest: second 1\nsmallest: second 2\nsmallest: second 3\n"
            "smallest: the screen closed\n");
  EXPECT_EQ(err, "");
  for (const char* fault : {"rror", "Missing", "No valid", "cannot", "failed", "damaged"}) {
    EXPECT_EQ(log.find(fault), std::string::npos) << fault << " in\n" << log;
  }
}

}  // namespace
