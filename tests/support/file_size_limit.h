#pragma once

#include <signal.h>
#include <sys/resource.h>

namespace test_support {

// A disk that fills up after `bytes` bytes of any one file, for as long as
// the object lives: the process's limit on file sizes is lowered, and a
// write past it fails ("File too large") instead of ending the process.
// The limit and the signal's handling come back on destruction.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &mOld);
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGXFSZ, &ignore, &mOldAction);
    const rlimit limited{bytes, mOld.rlim_max};
    setrlimit(RLIMIT_FSIZE, &limited);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &mOld);
    sigaction(SIGXFSZ, &mOldAction, nullptr);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit mOld{};
  struct sigaction mOldAction {};
};

}  // namespace test_support
