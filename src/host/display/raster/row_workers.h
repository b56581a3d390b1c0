#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

namespace host::display::raster {

// A few threads that work together with the calling thread. They sleep
// between jobs on atomic waits (no lock for them to crowd onto as they wake),
// and the calling thread starts on the job at once, so work is taken by
// whoever is ready first.
class RowWorkers {
 public:
  explicit RowWorkers(unsigned threads);
  ~RowWorkers();
  RowWorkers(const RowWorkers&) = delete;
  RowWorkers& operator=(const RowWorkers&) = delete;

  unsigned Threads() const { return static_cast<unsigned>(mThreads.size()) + 1; }
  // Calls job(index) once on every thread, index 0 on the calling one, and
  // returns when all are done. Not to be called by two threads at once.
  void RunEach(const std::function<void(unsigned)>& job);
  // The same in two steps: Start wakes the workers on job(1..n-1) and
  // returns at once (`job` must live until Join); Join waits for them. The
  // caller runs job(0) itself, if it wants, in between. Each Start is
  // followed by one Join before the next Start.
  void Start(const std::function<void(unsigned)>& job);
  void Join();

 private:
  void Loop(unsigned index);

  std::vector<std::thread> mThreads;
  const std::function<void(unsigned)>* mJob = nullptr;  // set before mGeneration moves on
  bool mStop = false;                                   // likewise
  alignas(64) std::atomic<uint32_t> mGeneration{0};     // a new job, or stop
  alignas(64) std::atomic<uint32_t> mPending{0};        // the workers still on the job
};

}  // namespace host::display::raster
