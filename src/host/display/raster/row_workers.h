#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace host::display::raster {

// A few threads that draw together with the calling thread. Each thread
// writes its own rows only, and every pixel is computed by the same code
// whichever thread draws it, so the picture is the same as with one thread.
class RowWorkers {
 public:
  explicit RowWorkers(unsigned threads);
  ~RowWorkers();
  RowWorkers(const RowWorkers&) = delete;
  RowWorkers& operator=(const RowWorkers&) = delete;

  unsigned Threads() const { return mThreads.size() + 1; }
  // Calls job(index) once on every thread, index 0 on the calling one, and
  // returns when all are done.
  void RunEach(const std::function<void(unsigned)>& job);

 private:
  void Loop(unsigned index);

  std::vector<std::thread> mThreads;
  std::mutex mMutex;
  std::condition_variable mWake, mDone;
  const std::function<void(unsigned)>* mJob = nullptr;
  uint64_t mGeneration = 0;
  unsigned mPending = 0;
  bool mStop = false;
};

}  // namespace host::display::raster
