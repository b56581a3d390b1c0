#include "host/display/raster/row_workers.h"

#include <new>
#include <system_error>
#include <utility>

namespace host::display::raster {

namespace {

// How many pauses Join spins through before it sleeps: about 0.2 ms (a
// pause is some 20 ns), a piece or two of a job's work; longer would take
// the processor from a worker that shares it on a busy machine.
constexpr int kJoinSpins = 1 << 13;

}  // namespace

RowWorkers::RowWorkers(unsigned threads, const ThreadStarter& start) {
  if (threads <= 1) return;
  // A refused thread ends the starting: the threads already running stay
  // (a std::thread left running when the constructor threw would end the
  // process), and the room for all of them is made first, so that nothing
  // can fail between a thread's start and its keeping.
  unsigned started = 0;
  try {
    mThreads.reserve(threads - 1);
    for (unsigned i = 1; i < threads; ++i) {
      std::function<void()> body = [this, i] { Loop(i); };
      mThreads.push_back(host::os::StartThread(start, std::move(body)));
      ++started;
    }
  } catch (const std::system_error&) {
  } catch (const std::bad_alloc&) {
  }
  mRefused = threads - 1 - started;
}

RowWorkers::~RowWorkers() {
  mStop.store(true, std::memory_order_relaxed);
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
  const uint32_t generation = mGeneration.load(std::memory_order_relaxed) + 1;
  mEntry.store(static_cast<uint64_t>(generation) << 32, std::memory_order_relaxed);
  mGeneration.store(generation, std::memory_order_release);
  // All woken at once: one worker woken to wake the others is measurably
  // worse, as the one may be the processor that is slow to wake.
  mGeneration.notify_all();
}

void RowWorkers::Join() {
  if (mThreads.empty()) return;
  uint64_t entry = mEntry.fetch_or(kJoined, std::memory_order_acq_rel) | kJoined;
  for (int spins = 0; (entry & kCountMask) != 0 && spins < kJoinSpins; ++spins) {
    SpinPause();
    entry = mEntry.load(std::memory_order_acquire);
  }
  while ((entry & kCountMask) != 0) {
    mEntry.wait(entry, std::memory_order_acquire);
    entry = mEntry.load(std::memory_order_acquire);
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
    if (mStop.load(std::memory_order_relaxed)) return;
    // On the job only while it is this generation's and not yet joined.
    uint64_t entry = mEntry.load(std::memory_order_acquire);
    bool entered = false;
    while ((entry >> 32) == now && (entry & kJoined) == 0) {
      if (mEntry.compare_exchange_weak(entry, entry + 1, std::memory_order_acquire, std::memory_order_acquire)) {
        entered = true;
        break;
      }
    }
    if (!entered) continue;
    (*mJob)(index);
    const uint64_t before = mEntry.fetch_sub(1, std::memory_order_acq_rel);
    if ((before & kJoined) != 0 && (before & kCountMask) == 1) mEntry.notify_all();
  }
}

}  // namespace host::display::raster
