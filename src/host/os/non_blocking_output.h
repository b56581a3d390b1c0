#pragma once

#include <cstddef>

namespace host::os {

// A way to write to an output (standard error) that never waits, for a
// thread that ends the process when nothing else can: everything it needs
// is made on construction, so that writing opens, locks and allocates
// nothing. A pipe or terminal is opened anew in non-blocking mode (its
// other users keep theirs as it was); a socket is written without waiting;
// a file is written as it is.
class NonBlockingOutput {
 public:
  explicit NonBlockingOutput(int fd);
  ~NonBlockingOutput();
  NonBlockingOutput(const NonBlockingOutput&) = delete;
  NonBlockingOutput& operator=(const NonBlockingOutput&) = delete;

  // One write of what fits at once; the rest is dropped, and an output that
  // is full or gone takes nothing. Safe in a signal handler.
  void Write(const char* text, std::size_t size) const noexcept;

 private:
  enum class Kind { kFile, kReopened, kSocket, kPolled };
  int mFd;
  Kind mKind = Kind::kFile;
};

}  // namespace host::os
