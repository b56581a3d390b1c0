#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "host/os/unique_fd.h"
#include "support/scoped_env.h"

extern char** environ;

namespace test_support {

// A virtual X server of the test's own (Xvfb picks a free display number),
// named in DISPLAY while the object lives. Its one screen is `screen`
// (width x height x depth). No window manager runs on it. The server keeps
// running as its last client goes (-noreset): a server that resets then
// refuses the connections a test opens meanwhile.
class XvfbServer {
 public:
  // Whether an Xvfb program is on the PATH.
  static bool IsInstalled() {
    const char* path = std::getenv("PATH");
    std::string folders = path != nullptr ? path : "";
    for (std::size_t at = 0; at <= folders.size();) {
      std::size_t end = folders.find(':', at);
      if (end == std::string::npos) end = folders.size();
      const std::string program = folders.substr(at, end - at) + "/Xvfb";
      if (end > at && access(program.c_str(), X_OK) == 0) return true;
      at = end + 1;
    }
    return false;
  }

  explicit XvfbServer(const char* screen = "800x600x24") {
    int fds[2];
    if (pipe(fds) != 0) return;
    // The write end goes to the server, so it cannot close on exec.
    host::os::UniqueFd readEnd(fds[0]);
    host::os::UniqueFd writeEnd(fds[1]);
    const std::string fd = std::to_string(writeEnd.Get());
    const char* argv[] = {"Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen,
                          "-nolisten", "tcp", "-noreset", nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclose(&actions, readEnd.Get());
    const int spawned = posix_spawnp(&mPid, "Xvfb", &actions, nullptr,
                                     const_cast<char* const*>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    writeEnd.Reset();
    if (spawned != 0) {
      mPid = -1;
      return;
    }
    std::string number;
    pollfd wait{readEnd.Get(), POLLIN, 0};
    char c;
    while (poll(&wait, 1, 10000) > 0 && read(readEnd.Get(), &c, 1) == 1 && c != '\n') number += c;
    if (number.empty()) return;
    mDisplay = ":" + number;
    mDisplayVariable.emplace("DISPLAY", mDisplay);
  }

  ~XvfbServer() {
    if (mPid > 0) {
      kill(mPid, SIGTERM);
      waitpid(mPid, nullptr, 0);
    }
  }

  XvfbServer(const XvfbServer&) = delete;
  XvfbServer& operator=(const XvfbServer&) = delete;

  bool IsRunning() const { return !mDisplay.empty(); }
  const std::string& Display() const { return mDisplay; }

 private:
  pid_t mPid = -1;
  std::string mDisplay;
  std::optional<test_support::ScopedEnv> mDisplayVariable;  // DISPLAY names the server meanwhile
};

}  // namespace test_support
