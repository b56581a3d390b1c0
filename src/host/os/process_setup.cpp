#include "host/os/process_setup.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

namespace host::os {

void PrepareProcess() noexcept {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (fcntl(fd, F_GETFD) != -1) continue;
    // The lowest free number is taken: this one, the others below being open.
    const int null = open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
    if (null >= 0 && null != fd) close(null);
  }
  signal(SIGXFSZ, SIG_IGN);
}

}  // namespace host::os
