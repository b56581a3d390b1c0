#include "host/display/raster/row_workers.h"

#include <algorithm>

namespace host::display::raster {

RowWorkers::RowWorkers(unsigned threads) : mBands(threads > 1 ? threads : 1) {
  for (unsigned i = 0; i + 1 < mBands; ++i) mThreads.emplace_back([this, i] { Loop(i + 1); });
}

RowWorkers::~RowWorkers() {
  {
    std::lock_guard lock(mMutex);
    mStop = true;
  }
  mWake.notify_all();
  for (std::thread& t : mThreads) t.join();
}

namespace {

// The rows of band `index` out of `bands`.
void Band(int32_t first, int32_t last, unsigned index, unsigned bands, int32_t& from, int32_t& to) {
  const int64_t rows = static_cast<int64_t>(last) - first + 1;
  from = static_cast<int32_t>(first + rows * index / bands);
  to = static_cast<int32_t>(first + rows * (index + 1) / bands - 1);
}

}  // namespace

void RowWorkers::Run(int32_t first, int32_t last, const std::function<void(int32_t, int32_t)>& job) {
  const unsigned bands = mBands;
  if (bands == 1 || last - first + 1 < static_cast<int32_t>(bands)) {
    job(first, last);
    return;
  }
  {
    std::lock_guard lock(mMutex);
    mJob = &job;
    mFirst = first;
    mLast = last;
    mPending = bands - 1;
    ++mGeneration;
  }
  mWake.notify_all();
  int32_t from, to;
  Band(first, last, 0, bands, from, to);
  job(from, to);
  std::unique_lock lock(mMutex);
  mDone.wait(lock, [this] { return mPending == 0; });
  mJob = nullptr;
}

void RowWorkers::Loop(unsigned index) {
  uint64_t seen = 0;
  const unsigned bands = mBands;
  for (;;) {
    const std::function<void(int32_t, int32_t)>* job;
    int32_t first, last;
    {
      std::unique_lock lock(mMutex);
      mWake.wait(lock, [&] { return mStop || mGeneration != seen; });
      if (mStop) return;
      seen = mGeneration;
      job = mJob;
      first = mFirst;
      last = mLast;
    }
    int32_t from, to;
    Band(first, last, index, bands, from, to);
    if (from <= to) (*job)(from, to);
    {
      std::lock_guard lock(mMutex);
      if (--mPending == 0) mDone.notify_one();
    }
  }
}

}  // namespace host::display::raster
