#include "host/display/raster/row_workers.h"

namespace host::display::raster {

RowWorkers::RowWorkers(unsigned threads) {
  for (unsigned i = 1; i < threads; ++i) mThreads.emplace_back([this, i] { Loop(i); });
}

RowWorkers::~RowWorkers() {
  mStop = true;
  mGeneration.fetch_add(1, std::memory_order_release);
  mGeneration.notify_all();
  for (std::thread& t : mThreads) t.join();
}

void RowWorkers::RunEach(const std::function<void(unsigned)>& job) {
  Start(job);
  job(0);
  Join();
}

void RowWorkers::Start(const std::function<void(unsigned)>& job) {
  if (mThreads.empty()) return;
  mJob = &job;
  mPending.store(static_cast<uint32_t>(mThreads.size()), std::memory_order_relaxed);
  mGeneration.fetch_add(1, std::memory_order_release);
  // One worker is woken here, and it wakes the others: waking a sleeping
  // thread is a system call that can take tens of microseconds on a
  // virtual machine, and the calling thread has work of its own.
  mGeneration.notify_one();
}

void RowWorkers::Join() {
  if (mThreads.empty()) return;
  for (uint32_t left = mPending.load(std::memory_order_acquire); left != 0;
       left = mPending.load(std::memory_order_acquire)) {
    mPending.wait(left, std::memory_order_acquire);
  }
  mJob = nullptr;
}

void RowWorkers::Loop(unsigned index) {
  uint32_t seen = 0;
  for (;;) {
    uint32_t now = mGeneration.load(std::memory_order_acquire);
    while (now == seen) {
      mGeneration.wait(seen, std::memory_order_acquire);
      now = mGeneration.load(std::memory_order_acquire);
    }
    seen = now;
    mGeneration.notify_all();  // the workers still asleep (nothing when none is)
    if (mStop) return;
    (*mJob)(index);
    if (mPending.fetch_sub(1, std::memory_order_acq_rel) == 1) mPending.notify_one();
  }
}

}  // namespace host::display::raster
