#pragma once

#include <functional>
#include <system_error>
#include <thread>

#include "host/os/thread_starter.h"

namespace test_support {

// A thread starter for which the system refuses every thread, as a process
// at its thread limit sees it.
inline host::os::ThreadStarter RefusingThreadStarter() {
  return [](std::function<void()>) -> std::thread {
    throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
  };
}

}  // namespace test_support
