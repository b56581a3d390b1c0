#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace host::display::raster {

// A few threads that draw bands of rows of one primitive together with the
// calling thread. Rows never overlap between bands, and every pixel is
// computed by the same code whichever thread draws it, so the picture is
// the same as with one thread.
class RowWorkers {
 public:
  explicit RowWorkers(unsigned threads);
  ~RowWorkers();
  RowWorkers(const RowWorkers&) = delete;
  RowWorkers& operator=(const RowWorkers&) = delete;

  // Calls job(first, last) for bands covering the rows first..last
  // (inclusive) and returns when all are done.
  void Run(int32_t first, int32_t last, const std::function<void(int32_t, int32_t)>& job);

 private:
  void Loop(unsigned index);

  const unsigned mBands;
  std::vector<std::thread> mThreads;
  std::mutex mMutex;
  std::condition_variable mWake, mDone;
  const std::function<void(int32_t, int32_t)>* mJob = nullptr;
  int32_t mFirst = 0, mLast = -1;
  uint64_t mGeneration = 0;
  unsigned mPending = 0;
  bool mStop = false;
};

}  // namespace host::display::raster
