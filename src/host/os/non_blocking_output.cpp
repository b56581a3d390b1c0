#include "host/os/non_blocking_output.h"

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>

namespace host::os {

NonBlockingOutput::NonBlockingOutput(int fd, Opening opening) : mFd(fd) {
  struct stat info {};
  if (fstat(fd, &info) != 0 || S_ISREG(info.st_mode)) return;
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
  const std::string path = "/proc/self/fd/" + std::to_string(fd);
  const int reopened = open(path.c_str(), O_WRONLY | O_APPEND | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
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
  ssize_t written = 0;
  switch (mKind) {
    case Kind::kSocket:
      written = send(mFd, text, size, MSG_DONTWAIT | MSG_NOSIGNAL);
      break;
    case Kind::kPolled: {
      // A pipe that says it takes a write takes at least PIPE_BUF bytes at
      // once.
      pollfd ready{mFd, POLLOUT, 0};
      if (poll(&ready, 1, 0) != 1 || (ready.revents & POLLOUT) == 0) return 0;
      written = write(mFd, text, std::min<std::size_t>(size, PIPE_BUF));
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
