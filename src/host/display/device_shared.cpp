/*
 * Keeps what a display device and its surfaces share: a video-memory budget, a list of surfaces,
 * the front-buffer hook and the unfinished drawing. One mutex guards the first three. A separate
 * recursive one guards the drawing work, so a finishing function runs without the first lock held
 * and may use the budget or the list.
 */
#include "host/display/device_shared.h"

#include <algorithm>

#include "host/display/surface.h"

namespace host::display {

bool DeviceShared::ReserveVideoMemory(uint64_t bytes) {
  std::lock_guard lock(mMutex);
  // Comparing with what is left, not adding to what is used, cannot overflow on a huge request.
  if (bytes > mVideoMemoryTotal - mVideoMemoryUsed) return false;
  mVideoMemoryUsed += bytes;
  return true;
}

void DeviceShared::ReleaseVideoMemory(uint64_t bytes) {
  std::lock_guard lock(mMutex);
  // Clamped, so that the unsigned count stops at zero and does not wrap.
  mVideoMemoryUsed -= std::min(bytes, mVideoMemoryUsed);
}

uint64_t DeviceShared::VideoMemoryFree() const {
  std::lock_guard lock(mMutex);
  return mVideoMemoryTotal - mVideoMemoryUsed;
}

void DeviceShared::Register(const std::shared_ptr<Surface>& surface) {
  std::lock_guard lock(mMutex);
  // Entries of destroyed surfaces are swept here, which keeps the list from growing for ever.
  std::erase_if(mSurfaces, [](const std::weak_ptr<Surface>& w) { return w.expired(); });
  mSurfaces.push_back(surface);
}

std::vector<std::shared_ptr<Surface>> DeviceShared::Surfaces() {
  std::lock_guard lock(mMutex);
  std::vector<std::shared_ptr<Surface>> out;
  for (const auto& w : mSurfaces) {
    if (auto s = w.lock()) out.push_back(std::move(s));
  }
  return out;
}

void DeviceShared::SetFrontChanged(std::function<void(Surface&)> hook) {
  std::lock_guard lock(mMutex);
  mFrontChanged = std::move(hook);
}

void DeviceShared::FrontChanged(Surface& front) {
  std::function<void(Surface&)> hook;
  {
    std::lock_guard lock(mMutex);
    hook = mFrontChanged;
  }
  // The copy runs after the lock is released, so the hook may call back into this object.
  if (hook) hook(front);
}

// The owners' functions run under the lock, so that an owner that takes
// its function away (as it goes) waits for a run on another thread.
void DeviceShared::SetPendingWork(const void* owner, std::function<void()> finish) {
  std::lock_guard lock(mPendingMutex);
  std::erase_if(mPendingWork, [owner](const auto& entry) { return entry.first == owner; });
  if (finish) mPendingWork.emplace_back(owner, std::move(finish));
}

void DeviceShared::FinishPendingWork() {
  // The atomic count spares callers the lock when no queue holds work.
  if (mPendingQueues.load(std::memory_order_acquire) == 0) return;
  std::lock_guard lock(mPendingMutex);
  for (const auto& entry : mPendingWork) entry.second();
}

}  // namespace host::display
