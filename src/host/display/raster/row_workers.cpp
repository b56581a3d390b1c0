#include "host/display/raster/row_workers.h"

namespace host::display::raster {

RowWorkers::RowWorkers(unsigned threads) {
  for (unsigned i = 1; i < threads; ++i) mThreads.emplace_back([this, i] { Loop(i); });
}

RowWorkers::~RowWorkers() {
  {
    std::lock_guard lock(mMutex);
    mStop = true;
  }
  mWake.notify_all();
  for (std::thread& t : mThreads) t.join();
}

void RowWorkers::RunEach(const std::function<void(unsigned)>& job) {
  if (mThreads.empty()) {
    job(0);
    return;
  }
  {
    std::lock_guard lock(mMutex);
    mJob = &job;
    mPending = static_cast<unsigned>(mThreads.size());
    ++mGeneration;
  }
  mWake.notify_all();
  job(0);
  std::unique_lock lock(mMutex);
  mDone.wait(lock, [this] { return mPending == 0; });
  mJob = nullptr;
}

void RowWorkers::Loop(unsigned index) {
  uint64_t seen = 0;
  for (;;) {
    const std::function<void(unsigned)>* job;
    {
      std::unique_lock lock(mMutex);
      mWake.wait(lock, [&] { return mStop || mGeneration != seen; });
      if (mStop) return;
      seen = mGeneration;
      job = mJob;
    }
    (*job)(index);
    {
      std::lock_guard lock(mMutex);
      if (--mPending == 0) mDone.notify_one();
    }
  }
}

}  // namespace host::display::raster
