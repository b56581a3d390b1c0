#pragma once

#include <fcntl.h>
#include <sys/resource.h>

namespace test_support {

// A process short of descriptors, for as long as the object lives: the
// limit on open files is lowered so that `free` more can be opened (the
// lowest numbers not in use), and an open past them fails ("Too many open
// files"). The limit comes back on destruction. Keep the span short under
// the sanitizers: their checks of virtual calls need descriptors of their
// own.
class DescriptorLimit {
 public:
  explicit DescriptorLimit(int free) {
    getrlimit(RLIMIT_NOFILE, &mOld);
    // Below the limit: every number in use, and `free` that are not.
    int limit = 0;
    for (int unused = 0; unused < free; ++limit)
      if (fcntl(limit, F_GETFD) == -1) ++unused;
    const rlimit limited{static_cast<rlim_t>(limit), mOld.rlim_max};
    setrlimit(RLIMIT_NOFILE, &limited);
  }
  ~DescriptorLimit() { setrlimit(RLIMIT_NOFILE, &mOld); }
  DescriptorLimit(const DescriptorLimit&) = delete;
  DescriptorLimit& operator=(const DescriptorLimit&) = delete;

 private:
  rlimit mOld{};
};

}  // namespace test_support
