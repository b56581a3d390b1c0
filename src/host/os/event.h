#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace host::os {

// A waitable flag shared between threads. A manual-reset event stays set
// until Reset; an auto-reset event releases one waiter and clears itself.
class Event {
 public:
  static constexpr std::uint32_t kWaitForever = 0xFFFFFFFFu;

  explicit Event(bool manualReset = false, bool initiallySet = false);
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;

  // Sets the flag and wakes the waiters.
  void Set();
  // Clears the flag.
  void Reset();
  // Waits until the flag is set or the time-out passes; true when it was set.
  bool Wait(std::uint32_t timeoutMs = kWaitForever);

 private:
  std::mutex mMutex;
  std::condition_variable mCondition;
  bool mManualReset;
  bool mSet;
};

}  // namespace host::os
