/*
 * Passes descriptor ownership on by leaving -1 behind, and closes the descriptor a new one
 * replaces.
 */
#include "host/os/unique_fd.h"

#include <fcntl.h>
#include <unistd.h>

#include <utility>

namespace host::os {

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
  if (this != &other) Reset(other.Release());
  return *this;
}

int UniqueFd::Release() { return std::exchange(mFd, -1); }

void UniqueFd::Reset(int fd) {
  const int old = std::exchange(mFd, fd);
  // Resetting to the number already held must not close it, or the object would keep a dead
  // descriptor.
  if (old >= 0 && old != fd) close(old);
}

bool MakePipe(UniqueFd& readEnd, UniqueFd& writeEnd) {
  int ends[2] = {-1, -1};
  if (pipe2(ends, O_CLOEXEC) != 0) {
    readEnd.Reset();
    writeEnd.Reset();
    return false;
  }
  readEnd.Reset(ends[0]);
  writeEnd.Reset(ends[1]);
  return true;
}

}  // namespace host::os
