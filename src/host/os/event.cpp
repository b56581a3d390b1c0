/*
 * Keeps a flag under a mutex, with a condition variable for the threads that wait until it is set.
 */
#include "host/os/event.h"

#include <chrono>

namespace host::os {

Event::Event(bool manualReset, bool initiallySet) : mManualReset(manualReset), mSet(initiallySet) {}

void Event::Set() {
  {
    std::lock_guard lock(mMutex);
    mSet = true;
  }
  if (mManualReset) {
    mCondition.notify_all();
  } else {
    mCondition.notify_one();
  }
}

void Event::Reset() {
  std::lock_guard lock(mMutex);
  mSet = false;
}

bool Event::Wait(std::uint32_t timeoutMs) {
  std::unique_lock lock(mMutex);
  const auto isSet = [this] { return mSet; };
  if (timeoutMs == kWaitForever) {
    mCondition.wait(lock, isSet);
  } else if (!mCondition.wait_for(lock, std::chrono::milliseconds(timeoutMs), isSet)) {
    return false;
  }
  // The lock is still held, so no second waiter can see the same Set of an auto-reset event.
  if (!mManualReset) mSet = false;
  return true;
}

}  // namespace host::os
