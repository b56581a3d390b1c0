#include "host/os/process_setup.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

namespace host::os {
namespace {

// The write that raised the signal fails with its reason (EFBIG, EPIPE).
void LetTheWriteFail(int) {}

}  // namespace

void PrepareProcess() noexcept {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (fcntl(fd, F_GETFD) != -1) continue;
    // The lowest free number is taken: this one, the others below being open.
    const int null = open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
    if (null >= 0 && null != fd) close(null);
  }
  struct sigaction action {};
  action.sa_handler = LetTheWriteFail;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGXFSZ, &action, nullptr);
  sigaction(SIGPIPE, &action, nullptr);
}

}  // namespace host::os
