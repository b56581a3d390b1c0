#pragma once

#include <functional>
#include <string>
#include <thread>

namespace host::os {

// Starts one thread running `body`, as std::thread does, throwing
// std::system_error when the system refuses it (a thread or process limit,
// no memory for its stack). The engine's long-lived threads take one so
// that a run where the system refuses them can be shown; empty means
// std::thread's own.
using ThreadStarter = std::function<std::thread(std::function<void()> body)>;

// Starts `body` through `start` (std::thread's when empty).
inline std::thread StartThread(const ThreadStarter& start, std::function<void()> body) {
  return start ? start(std::move(body)) : std::thread(std::move(body));
}

// Starts `body` through `start`, for a service that can do without its
// thread: when the system refuses it, answers no thread (not joinable) and
// puts why in `refusal`, in the system's words ("out of memory" when the
// thread's own state could not be allocated).
std::thread StartThreadOrSayWhyNot(const ThreadStarter& start, std::function<void()> body,
                                   std::string& refusal);

}  // namespace host::os
