#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

namespace test_support {

// Runs `read` (code that meets the named pipe at `pipe`) on a thread of its
// own and answers whether it ended within `patience`. A reader that waits
// for a writer of the pipe instead is let through after that (a writer
// opens the pipe and closes it: the reader meets its end), so that a test
// of code that must not wait fails rather than hangs.
inline bool EndsWithoutWaitingOn(const std::string& pipe, const std::function<void()>& read,
                                 std::chrono::milliseconds patience = std::chrono::seconds(2)) {
  std::atomic<bool> done{false};
  std::thread reader([&] {
    read();
    done.store(true);
  });
  const auto deadline = std::chrono::steady_clock::now() + patience;
  while (!done.load() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  const bool ended = done.load();
  while (!done.load()) {
    const int writer = open(pipe.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (writer >= 0) close(writer);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  reader.join();
  return ended;
}

}  // namespace test_support
