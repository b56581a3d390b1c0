#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

#include "host/os/thread_starter.h"

namespace host::display::raster {

// One short pause of a thread that waits, spinning, for another that is
// working: cheaper to look again after than going to sleep and being woken.
inline void SpinPause() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#else
  std::this_thread::yield();
#endif
}

// A few threads that work together with the calling thread. They sleep
// between jobs on atomic waits (no lock for them to crowd onto as they
// wake), and the calling thread starts on the job at once, so the job must
// share its work out to whoever comes: a worker that wakes only after the
// job is joined leaves it alone, and the join does not wait for it (on a
// virtual machine a sleeping thread's processor can take a millisecond to
// wake).
//
// When the system refuses a thread (a thread or process limit, no memory),
// the workers are those it gave, down to none: the job then runs on the
// calling thread alone.
class RowWorkers {
 public:
  using ThreadStarter = host::os::ThreadStarter;

  // `threads` counts the calling thread; an empty starter is std::thread's.
  explicit RowWorkers(unsigned threads, const ThreadStarter& start = {});
  ~RowWorkers();
  RowWorkers(const RowWorkers&) = delete;
  RowWorkers& operator=(const RowWorkers&) = delete;

  unsigned Threads() const { return static_cast<unsigned>(mThreads.size()) + 1; }
  // How many of the threads asked for did not start: once the system
  // refuses one, no more are asked for.
  unsigned Refused() const { return mRefused; }
  // Calls job(0) on the calling thread and job(index) on each worker that
  // wakes in time (index 1..Threads()-1, each at most once), and returns
  // when all that started are done. Not to be called by two threads at once.
  void RunEach(const std::function<void(unsigned)>& job);
  // The same in two steps: Start wakes the workers on the job and returns at
  // once (`job` must live until Join); Join stops further workers from
  // starting on it and waits for those that did (spinning a while first:
  // they are at work, and a thread put to sleep can be slow to wake). The caller runs job(0)
  // itself, if it wants, in between. Each Start is followed by one Join
  // before the next Start.
  void Start(const std::function<void(unsigned)>& job);
  void Join();

 private:
  void Loop(unsigned index);

  // The job's generation (high half), whether it is joined, and how many
  // workers are on it.
  static constexpr uint64_t kJoined = uint64_t{1} << 31;
  static constexpr uint64_t kCountMask = kJoined - 1;

  std::vector<std::thread> mThreads;
  unsigned mRefused = 0;
  const std::function<void(unsigned)>* mJob = nullptr;  // set before mGeneration moves on
  std::atomic<bool> mStop{false};  // read by a worker that wakes late, too
  alignas(64) std::atomic<uint32_t> mGeneration{0};     // a new job, or stop
  alignas(64) std::atomic<uint64_t> mEntry{0};
};

}  // namespace host::display::raster
