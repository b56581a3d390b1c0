/*
 * Starts an Xvfb process and points DISPLAY at it, so that X clients started afterwards reach that
 * server. The display number comes back over a pipe, and the object counts as running only once it
 * has been read. Destruction stops the process and puts the earlier DISPLAY back.
 */
#pragma once

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>

extern char** environ;

namespace host::window {

// A virtual X server of the test's own (Xvfb picks a free display number),
// named in DISPLAY while the object lives.
class XvfbServer {
 public:
  XvfbServer() {
    if (const char* old = std::getenv("DISPLAY")) mOldDisplay = old;
    int fds[2];
    if (pipe(fds) != 0) return;
    const std::string fd = std::to_string(fds[1]);
    const char* argv[] = {"Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "800x600x24",
                          "-nolisten", "tcp", nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    const int spawned = posix_spawnp(&mPid, "Xvfb", &actions, nullptr,
                                     const_cast<char* const*>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    // With the parent's copy of the write end open, read would see no end of file when Xvfb exits
    // early.
    close(fds[1]);
    if (spawned != 0) {
      mPid = -1;
      close(fds[0]);
      return;
    }
    std::string number;
    // The timeout is 10 seconds for each byte. If the server writes 99 and a newline, mDisplay
    // becomes :99.
    pollfd wait{fds[0], POLLIN, 0};
    char c;
    while (poll(&wait, 1, 10000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (number.empty()) return;
    mDisplay = ":" + number;
    setenv("DISPLAY", mDisplay.c_str(), 1);
  }

  ~XvfbServer() {
    if (mPid > 0) {
      kill(mPid, SIGTERM);
      waitpid(mPid, nullptr, 0);
    }
    // A DISPLAY that was unset before is removed, not left empty.
    if (mOldDisplay) setenv("DISPLAY", mOldDisplay->c_str(), 1);
    else unsetenv("DISPLAY");
  }

  XvfbServer(const XvfbServer&) = delete;
  XvfbServer& operator=(const XvfbServer&) = delete;

  bool IsRunning() const { return !mDisplay.empty(); }
  const std::string& Display() const { return mDisplay; }

 private:
  pid_t mPid = -1;
  std::string mDisplay;
  std::optional<std::string> mOldDisplay;
};

}  // namespace host::window
