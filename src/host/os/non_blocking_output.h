#pragma once

#include <cstddef>

namespace host::os {

// A way to write to an output (standard error) that never waits, for a
// thread that ends the process when nothing else can: everything it needs
// is made on construction, so that writing opens, locks and allocates
// nothing. A pipe or terminal is opened anew in non-blocking mode (its
// other users keep theirs as it was); a socket is written without waiting;
// a file is written as it is. Where opening anew is not wanted (it takes a
// descriptor of its own, for good), a pipe or terminal is asked whether it
// takes a write before each one instead (poll), and a write then gives it
// at most PIPE_BUF bytes, what a pipe that says so takes at once (a
// terminal, one byte: it says so while it has room for one). A process
// in the background of a terminal that stops background writers ("stty
// tostop") writes nothing to it.
class NonBlockingOutput {
 public:
  enum class Opening { kAnew, kNever };
  explicit NonBlockingOutput(int fd, Opening opening = Opening::kAnew);
  ~NonBlockingOutput();
  NonBlockingOutput(const NonBlockingOutput&) = delete;
  NonBlockingOutput& operator=(const NonBlockingOutput&) = delete;

  // One write of what fits at once; the rest is dropped, and an output that
  // is full or gone takes nothing. Answers how many bytes it took. Safe in
  // a signal handler.
  std::size_t Write(const char* text, std::size_t size) const noexcept;

 private:
  enum class Kind { kFile, kReopened, kSocket, kPolled };
  int mFd;
  Kind mKind = Kind::kFile;
  bool mTerminal = false;
};

}  // namespace host::os
