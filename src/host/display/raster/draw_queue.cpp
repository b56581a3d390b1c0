#include "host/display/raster/draw_queue.h"

#include <algorithm>
#include <chrono>
#include <limits>
#include <new>
#include <utility>

#include <time.h>

#include "host/display/raster/prepared_draw.h"
#include "host/display/raster/primitive_drawer.h"
#include "host/display/raster/raster_device.h"
#include "host/display/raster/row_workers.h"

namespace host::display::raster {

struct DrawQueue::Entry {
  DrawState state;
  PrimitiveType type = PrimitiveType::TRIANGLELIST;
  uint32_t vertexFormat = 0, vertexCount = 0;
  std::vector<uint8_t> vertices;
  std::vector<uint16_t> indices;  // empty: not indexed
  PreparedDraw prepared;
};

namespace {

// The queue is drawn once this many draws are waiting, or this many bytes
// of vertices, so that a program that never reads its pictures does not
// pile them up.
constexpr size_t kMaxQueuedDraws = 4096;
constexpr size_t kMaxQueuedBytes = size_t{16} << 20;
// Draws are set up this many at a time by one thread.
constexpr size_t kSetUpChunk = 8;
constexpr size_t kMaxChunks = (kMaxQueuedDraws + kSetUpChunk - 1) / kSetUpChunk;
// Fewer draws are set up on the calling thread; if their primitives then
// cover fewer pixels than this (bounds added up), they are drawn there too:
// waking the other threads would cost more than it saves.
constexpr size_t kSharedSetUpDraws = 16;
constexpr uint64_t kSmallWork = 32768;
// Bands per thread, and their least height: the threads take the next free
// band, so that a crowded part of the picture does not leave the others
// idle, and a thread woken late finds work left.
constexpr int32_t kBandsPerThread = 12;
constexpr int32_t kMinBandRows = 16;
// Marks the queue closed in the published count.
constexpr uint64_t kClosed = uint64_t{1} << 63;
// How often a worker with nothing to set up looks again before it sleeps
// (each look a pause of the processor, some 20 ns: about 0.05 ms in all).
constexpr int kIdleSpins = 2000;

double ThreadCpuMs() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

double WallMs() {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

template <typename Step>
bool DrawQueue::Guarded(Step step) noexcept {
  try {
    step();
    return true;
  } catch (const std::bad_alloc&) {
    mOutOfMemory.store(true, std::memory_order_relaxed);
    return false;
  }
}

DrawQueue::DrawQueue(unsigned threads, const RowWorkers::ThreadStarter& start)
    : mWorkers(std::make_unique<RowWorkers>(std::max(threads, 1u), start)),
      mJob([this](unsigned thread) { Work(thread); }),
      mEntries(kMaxQueuedDraws),
      mChunkReady(std::make_unique<std::atomic<uint32_t>[]>(kMaxChunks)) {
  for (unsigned i = 0; i < mWorkers->Threads(); ++i) mDrawers.push_back(std::make_unique<PrimitiveDrawer>());
}

// Draws what is kept, so that no worker is left waiting for more.
DrawQueue::~DrawQueue() { DrawAll(); }

unsigned DrawQueue::Threads() const { return mWorkers->Threads(); }

unsigned DrawQueue::Refused() const { return mWorkers->Refused(); }

namespace {

// Keeps `p` alive in `held` unless it is null or the last one kept there.
template <typename T>
void Hold(std::vector<std::shared_ptr<T>>& held, const std::shared_ptr<T>* p) {
  if (p != nullptr && *p && (held.empty() || held.back() != *p)) held.push_back(*p);
}

}  // namespace

bool DrawQueue::Add(const DrawState& state, const Held& held, PrimitiveType type, uint32_t vertexFormat,
                    const uint8_t* vertices, uint32_t vertexCount, const uint16_t* indices, uint32_t indexCount) {
  Hold(mHeldSurfaces[0], held.target);
  Hold(mHeldSurfaces[1], held.depth);
  Hold(mHeldSurfaces[2], held.texture);
  Hold(mHeldTexels, held.texels);
  if (!mEntries[mCount]) mEntries[mCount] = std::make_unique<Entry>();
  Entry& e = *mEntries[mCount];
  e.state = state;
  e.type = type;
  e.vertexFormat = vertexFormat;
  e.vertexCount = vertexCount;
  e.vertices.assign(vertices, vertices + static_cast<size_t>(RasterDevice::VertexStride(vertexFormat)) * vertexCount);
  if (indices != nullptr) {
    e.indices.assign(indices, indices + indexCount);
  } else {
    e.indices.clear();
  }
  ++mCount;
  mBytes += e.vertices.size() + e.indices.size() * sizeof(uint16_t);
  mRows = std::max(mRows, state.scissor.bottom);
  if (mStarted) {
    // The workers take full chunks only while the queue is open: the draws
    // are published a chunk at a time, not to pull the shared line away
    // from the threads that look at it for every draw.
    if (mCount % kSetUpChunk == 0) PublishProgress(mCount);
  } else if (mCount >= kSharedSetUpDraws && mWorkers->Threads() > 1) {
    mProgress.store(mCount, std::memory_order_release);
    StartWorkers(true);
  }
  return mCount >= kMaxQueuedDraws || mBytes >= kMaxQueuedBytes;
}

// Publishes the draws, waking the workers that sleep for them. The store and
// the look at the sleepers are sequentially consistent, as are a sleeper's
// count and its look at the progress (SetUpChunks): either the sleeper sees
// the new progress and does not sleep, or it is seen and woken.
void DrawQueue::PublishProgress(uint64_t progress) {
  mProgress.store(progress, std::memory_order_seq_cst);
  if (mProgressSleepers.load(std::memory_order_seq_cst) != 0) mProgress.notify_all();
}

void DrawQueue::StartWorkers(bool setUp) {
  mSharedSetUp = setUp;
  for (size_t c = 0; c < kMaxChunks; ++c) mChunkReady[c].store(0, std::memory_order_relaxed);
  mNextChunk.store(0, std::memory_order_relaxed);
  mNextBand.store(0, std::memory_order_relaxed);
  mStarted = true;
  mWakeDelays.assign(mWorkers->Threads() - 1, -1.0);
  mStartMs = WallMs();
  mWorkers->Start(mJob);
}

void DrawQueue::DrawAll() {
  if (mCount == 0 && !mStarted) return;
  mWorkTimes.clear();
  if (!mStarted) mWakeDelays.clear();  // else the woken workers fill it in
  bool bandsLeft = true;
  if (!mStarted) {
    // A short queue is set up here; with little to draw, drawn here as well.
    PrimitiveDrawer& drawer = *mDrawers[0];
    uint64_t area = 0;
    for (size_t i = 0; i < mCount; ++i) {
      Entry& e = *mEntries[i];
      if (!Guarded([&] {
            drawer.Prepare(e.state, e.type, e.vertexFormat, e.vertices.data(), e.vertexCount,
                           e.indices.empty() ? nullptr : e.indices.data(),
                           static_cast<uint32_t>(e.indices.size()), e.prepared);
          }))
        e.prepared.Clear();
      area += e.prepared.area;
    }
    if (area < kSmallWork || mWorkers->Threads() == 1) {
      for (size_t i = 0; i < mCount; ++i) {
        Guarded([&] {
          drawer.Raster(mEntries[i]->prepared, std::numeric_limits<int32_t>::min(),
                        std::numeric_limits<int32_t>::max());
        });
      }
      bandsLeft = false;
    }
  }
  if (bandsLeft) {
    // The bands, fixed before the workers learn that the queue is closed.
    mChunks = mStarted && mSharedSetUp ? (mCount + kSetUpChunk - 1) / kSetUpChunk : 0;
    const int32_t rows = std::max(mRows, 1);
    mBands = std::clamp((rows + kMinBandRows - 1) / kMinBandRows, 1,
                        static_cast<int32_t>(mWorkers->Threads()) * kBandsPerThread);
    const int32_t bandRows = (rows + mBands - 1) / mBands;
    if (mBandOrder.size() != static_cast<size_t>(mBands) || mBandRows != bandRows) {
      mBandOrder.resize(static_cast<size_t>(mBands));
      for (int32_t band = 0; band < mBands; ++band) mBandOrder[static_cast<size_t>(band)] = band;
      mBandRows = bandRows;
    }
    mWorkTimes.assign(mChunks + static_cast<size_t>(mBands), 0.0);
    if (mStarted) {
      PublishProgress(mCount | kClosed);
    } else {
      mProgress.store(mCount | kClosed, std::memory_order_relaxed);
      StartWorkers(false);
    }
    mJob(0);
    mWorkers->Join();
    // A worker that had not started by the end is counted as starting then.
    const double joined = WallMs() - mStartMs;
    for (double& delay : mWakeDelays) delay = delay < 0.0 ? joined : delay;
    // The next drawing takes the bands that took longest here first, so
    // that a crowded band is not left for the end while the other threads
    // wait (the frames that follow each other are much alike).
    std::vector<std::pair<double, int32_t>> cost;
    for (int32_t k = 0; k < mBands; ++k) {
      cost.emplace_back(mWorkTimes[mChunks + static_cast<size_t>(k)], mBandOrder[static_cast<size_t>(k)]);
    }
    std::stable_sort(cost.begin(), cost.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    for (int32_t k = 0; k < mBands; ++k) mBandOrder[static_cast<size_t>(k)] = cost[static_cast<size_t>(k)].second;
  }
  for (auto& surfaces : mHeldSurfaces) surfaces.clear();
  mHeldTexels.clear();
  mCount = 0;
  mBytes = 0;
  mRows = 0;
  mStarted = false;
  mProgress.store(0, std::memory_order_relaxed);
}

// Takes chunks of draws to set up while there are any: while the queue is
// open the full ones as they are published, waiting for them a little
// before sleeping; once it is closed the rest. Returns when the queue is
// closed and every chunk is taken.
void DrawQueue::SetUpChunks(unsigned thread, std::vector<std::pair<size_t, double>>& pieces) {
  PrimitiveDrawer& drawer = *mDrawers[thread];
  int idle = 0;
  for (;;) {
    const uint64_t progress = mProgress.load(std::memory_order_acquire);
    const size_t published = static_cast<size_t>(progress & ~kClosed);
    const bool closed = (progress & kClosed) != 0;
    const size_t ready = closed ? (published + kSetUpChunk - 1) / kSetUpChunk : published / kSetUpChunk;
    size_t c = mNextChunk.load(std::memory_order_relaxed);
    if (c < ready) {
      if (!mNextChunk.compare_exchange_weak(c, c + 1, std::memory_order_relaxed)) continue;
      const double start = WallMs();
      for (size_t i = c * kSetUpChunk; i < std::min(published, (c + 1) * kSetUpChunk); ++i) {
        Entry& e = *mEntries[i];
        if (!Guarded([&] {
              drawer.Prepare(e.state, e.type, e.vertexFormat, e.vertices.data(), e.vertexCount,
                             e.indices.empty() ? nullptr : e.indices.data(),
                             static_cast<uint32_t>(e.indices.size()), e.prepared);
            }))
          e.prepared.Clear();
      }
      // Ready even when a draw was left out: the bands wait for it.
      mChunkReady[c].store(1, std::memory_order_seq_cst);
      if (mChunkSleepers.load(std::memory_order_seq_cst) != 0) mChunkReady[c].notify_all();
      Guarded([&] { pieces.emplace_back(c, WallMs() - start); });
      idle = 0;
      continue;
    }
    if (closed) return;
    // Nothing to take yet: the draws come in a few microseconds apart while
    // a frame is made; a longer pause is slept through.
    if (++idle < kIdleSpins) {
      SpinPause();
    } else {
      mProgressSleepers.fetch_add(1, std::memory_order_seq_cst);
      if (mProgress.load(std::memory_order_seq_cst) == progress) mProgress.wait(progress, std::memory_order_acquire);
      mProgressSleepers.fetch_sub(1, std::memory_order_relaxed);
      idle = 0;
    }
  }
}

// One thread's part: chunks of set-up while there are any, then bands. A
// band waits for a chunk that another thread is still setting up. Any
// number of the workers may come (one that wakes late does not), so all
// the work is taken from the shared counters.
void DrawQueue::Work(unsigned thread) {
  if (thread > 0) mWakeDelays[thread - 1] = WallMs() - mStartMs;
  std::vector<std::pair<size_t, double>> pieces;
  if (mSharedSetUp) SetUpChunks(thread, pieces);
  // From here on the queue is closed (seen above, or before the workers
  // started): the bands and their order are fixed.
  PrimitiveDrawer& drawer = *mDrawers[thread];
  const double cpuStart = ThreadCpuMs(), wallStart = WallMs();
  const size_t count = static_cast<size_t>(mProgress.load(std::memory_order_acquire) & ~kClosed);
  for (int32_t taken = mNextBand.fetch_add(1, std::memory_order_relaxed); taken < mBands;
       taken = mNextBand.fetch_add(1, std::memory_order_relaxed)) {
    const double start = WallMs();
    const int32_t band = mBandOrder[static_cast<size_t>(taken)];
    const int32_t top = band * mBandRows, bottom = top + mBandRows - 1;
    for (size_t i = 0; i < count; ++i) {
      if (mSharedSetUp && i % kSetUpChunk == 0) {
        std::atomic<uint32_t>& ready = mChunkReady[i / kSetUpChunk];
        // Another thread is setting the chunk up: it is soon there.
        for (int spins = 0; ready.load(std::memory_order_acquire) == 0; ++spins) {
          if (spins < kIdleSpins) {
            SpinPause();
          } else {
            mChunkSleepers.fetch_add(1, std::memory_order_seq_cst);
            if (ready.load(std::memory_order_seq_cst) == 0) ready.wait(0, std::memory_order_acquire);
            mChunkSleepers.fetch_sub(1, std::memory_order_relaxed);
          }
        }
      }
      Guarded([&] { drawer.Raster(mEntries[i]->prepared, top, bottom); });
    }
    Guarded([&] { pieces.emplace_back(mChunks + static_cast<size_t>(taken), WallMs() - start); });
  }
  // The wall-clock time of each piece made processor time by the share of
  // the time the thread ran while drawing its bands (the steady clock costs
  // far less to read per piece).
  const double wall = WallMs() - wallStart, cpu = ThreadCpuMs() - cpuStart;
  const double ran = wall > 0.0 ? std::min(1.0, cpu / wall) : 1.0;
  for (const auto& [index, ms] : pieces) mWorkTimes[index] = ms * ran;
}

}  // namespace host::display::raster
