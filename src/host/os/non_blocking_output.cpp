#include "host/os/non_blocking_output.h"

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <string>

namespace host::os {
namespace {

// Whether a write to the terminal would have the process stopped: it is the
// process's own terminal, the process runs in the background of it, the
// terminal stops background writers ("stty tostop") and the signal it sends
// would stop the process (a process that ignores or blocks it is let
// write). Async-signal-safe.
bool TerminalWouldStopWriter(int fd) noexcept {
  const pid_t foreground = tcgetpgrp(fd);
  if (foreground < 0 || foreground == getpgrp()) return false;
  termios mode{};
  if (tcgetattr(fd, &mode) != 0 || (mode.c_lflag & TOSTOP) == 0) return false;
  struct sigaction action {};
  sigset_t blocked;
  sigemptyset(&blocked);
  if (sigaction(SIGTTOU, nullptr, &action) != 0 || pthread_sigmask(SIG_BLOCK, nullptr, &blocked) != 0)
    return true;
  return action.sa_handler != SIG_IGN && sigismember(&blocked, SIGTTOU) == 0;
}

}  // namespace

NonBlockingOutput::NonBlockingOutput(int fd, Opening opening) : mFd(fd) {
  struct stat info {};
  if (fstat(fd, &info) != 0 || S_ISREG(info.st_mode)) return;
  mTerminal = isatty(fd) != 0;
  if (S_ISSOCK(info.st_mode)) {
    mKind = Kind::kSocket;
    return;
  }
  if (opening == Opening::kNever) {
    mKind = Kind::kPolled;
    return;
  }
  // A description of its own, so that making it non-blocking leaves the
  // shell's and the other writers' as they were; appending, in case it is
  // a file after all.
  constexpr int kFlags = O_WRONLY | O_APPEND | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  const std::string path = "/proc/self/fd/" + std::to_string(fd);
  int reopened = open(path.c_str(), kFlags);
  // Without /proc a terminal is still found by its device's name.
  char device[256];
  if (reopened < 0 && mTerminal && ttyname_r(fd, device, sizeof device) == 0)
    reopened = open(device, kFlags);
  if (reopened >= 0) {
    mFd = reopened;
    mKind = Kind::kReopened;
  } else {
    mKind = Kind::kPolled;
  }
}

NonBlockingOutput::~NonBlockingOutput() {
  if (mKind == Kind::kReopened) close(mFd);
}

std::size_t NonBlockingOutput::Write(const char* text, std::size_t size) const noexcept {
  if (mFd < 0 || size == 0) return 0;
  // The terminal would stop the whole game until it is brought back to the
  // foreground: the text is dropped instead.
  if (mTerminal && TerminalWouldStopWriter(mFd)) return 0;
  ssize_t written = 0;
  switch (mKind) {
    case Kind::kSocket:
      written = send(mFd, text, size, MSG_DONTWAIT | MSG_NOSIGNAL);
      break;
    case Kind::kPolled: {
      // A pipe that says it takes a write takes at least PIPE_BUF bytes at
      // once; a terminal, only one (it says so while it has room for one).
      pollfd ready{mFd, POLLOUT, 0};
      if (poll(&ready, 1, 0) != 1 || (ready.revents & POLLOUT) == 0) return 0;
      written = write(mFd, text, std::min<std::size_t>(size, mTerminal ? 1 : PIPE_BUF));
      break;
    }
    case Kind::kFile:
    case Kind::kReopened:
      written = write(mFd, text, size);
      break;
  }
  return written > 0 ? static_cast<std::size_t>(written) : 0;
}

}  // namespace host::os
