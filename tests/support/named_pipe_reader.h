#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

namespace test_support {

// Runs `work` on a thread of its own and answers whether it ended within
// `patience`; past that, `unblock` is called again and again until it ends,
// so that a test of code that must not wait fails rather than hangs.
inline bool EndsWithin(std::chrono::milliseconds patience, const std::function<void()>& work,
                       const std::function<void(const std::atomic<bool>& done)>& unblock) {
  std::atomic<bool> done{false};
  std::thread worker([&] {
    work();
    done.store(true);
  });
  const auto deadline = std::chrono::steady_clock::now() + patience;
  while (!done.load() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  const bool ended = done.load();
  while (!done.load()) {
    unblock(done);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  worker.join();
  return ended;
}

// Runs `read` (code that meets the named pipe at `pipe`) and answers whether
// it ended within `patience`. A reader that waits for a writer of the pipe
// instead is let through after that (a writer opens the pipe and closes it:
// the reader meets its end).
inline bool EndsWithoutWaitingOn(const std::string& pipe, const std::function<void()>& read,
                                 std::chrono::milliseconds patience = std::chrono::seconds(2)) {
  return EndsWithin(patience, read, [&](const std::atomic<bool>&) {
    const int writer = open(pipe.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (writer >= 0) close(writer);
  });
}

// The same for `write` (code that meets the named pipe at `pipe` as a
// writer): a writer that waits for a reader is let through after
// `patience` by readers that open the pipe and take what it holds.
inline bool EndsWithoutWaitingToWrite(
    const std::string& pipe, const std::function<void()>& write,
    std::chrono::milliseconds patience = std::chrono::seconds(2)) {
  return EndsWithin(patience, write, [&](const std::atomic<bool>& done) {
    const int reader = open(pipe.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (reader < 0) return;
    char drained[4096];
    for (int pass = 0; pass < 20 && !done.load(); ++pass) {
      while (read(reader, drained, sizeof drained) > 0) {
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    close(reader);
  });
}

}  // namespace test_support
