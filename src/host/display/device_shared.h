#pragma once

#include <cstdint>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "host/display/fault_plan.h"

namespace host::display {

class Surface;

// What a display device shares with the surfaces it made: the planned
// faults, the video-memory budget, the list of surfaces (so that a mode
// change can mark them all lost) and the hook that shows a changed front
// buffer. Internal to the device.
class DeviceShared {
 public:
  DeviceShared(std::shared_ptr<FaultPlan> faults, uint64_t videoMemoryTotal)
      : mFaults(std::move(faults)), mVideoMemoryTotal(videoMemoryTotal) {}

  std::optional<Result> Fault(DeviceCall call) { return mFaults->Take(call); }
  FaultPlan& Faults() { return *mFaults; }

  // Takes bytes from the video-memory budget; false when they do not fit.
  bool ReserveVideoMemory(uint64_t bytes);
  void ReleaseVideoMemory(uint64_t bytes);
  uint64_t VideoMemoryTotal() const { return mVideoMemoryTotal; }
  uint64_t VideoMemoryFree() const;

  void Register(const std::shared_ptr<Surface>& surface);
  // Every live surface.
  std::vector<std::shared_ptr<Surface>> Surfaces();

  // Called after the pixels of the front buffer changed (flip or blit).
  void SetFrontChanged(std::function<void(Surface&)> hook);
  void FrontChanged(Surface& front);

  // Drawing queued to be done later (a 3-D device draws a frame's
  // primitives together, in bands of rows on several threads). Its owner
  // registers how to finish it (an empty function removes the owner) and
  // counts the queues that hold work; every operation that reads or changes
  // a surface's pixels outside that drawing finishes all of it first. The
  // finishing functions must not take locks that their owners hold while
  // they call SetPendingWork.
  void SetPendingWork(const void* owner, std::function<void()> finish);
  void AddPendingQueue() { mPendingQueues.fetch_add(1, std::memory_order_acq_rel); }
  void RemovePendingQueue() { mPendingQueues.fetch_sub(1, std::memory_order_acq_rel); }
  void FinishPendingWork();

 private:
  std::shared_ptr<FaultPlan> mFaults;
  mutable std::mutex mMutex;
  uint64_t mVideoMemoryTotal = 0;
  uint64_t mVideoMemoryUsed = 0;
  std::vector<std::weak_ptr<Surface>> mSurfaces;
  std::function<void(Surface&)> mFrontChanged;
  std::recursive_mutex mPendingMutex;
  std::vector<std::pair<const void*, std::function<void()>>> mPendingWork;
  std::atomic<unsigned> mPendingQueues{0};
};

}  // namespace host::display
