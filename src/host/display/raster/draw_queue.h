#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "host/display/raster/render_states.h"
#include "host/display/raster/row_workers.h"

namespace host::display {
class Surface;
}

namespace host::display::raster {

class PrimitiveDrawer;
struct DrawState;

// Draws kept to be drawn together later, on several threads. Each draw is
// set up once (vertices, clipping, triangle set-up), the threads sharing the
// draws out in chunks; then the threads take bands of rows of the target,
// the next free band each time, and draw their band through every draw in
// order, from the shared set-up, which they only read. A band writes its own
// rows only, and every pixel is computed from the same set-up by the same
// code, so the picture is that of drawing each draw as it came.
//
// Once the queue is long the other threads are woken while draws still come
// in, and set up each chunk as it fills: waking a sleeping thread takes a
// while, and they are then awake when the queue is drawn. A short queue with
// little to draw is drawn on the calling thread alone, without waking them.
// Not thread-safe: its owner serialises the calls.
class DrawQueue {
 public:
  // `threads` counts the calling thread; the threads are started through
  // `start` (std::thread's when empty), and those the system refuses are
  // done without.
  explicit DrawQueue(unsigned threads, const RowWorkers::ThreadStarter& start = {});
  ~DrawQueue();
  DrawQueue(const DrawQueue&) = delete;
  DrawQueue& operator=(const DrawQueue&) = delete;

  unsigned Threads() const;
  // How many of the threads asked for did not start (RowWorkers::Refused).
  unsigned Refused() const;
  bool Empty() const { return mCount == 0; }

  // What a kept draw holds alive until it is drawn: the surfaces it reads
  // and writes, and the converted texels of a 16-bit texture (any may be
  // null). The queue keeps its own reference to each, once while the draws
  // that follow each other use the same.
  struct Held {
    const std::shared_ptr<Surface>* target = nullptr;
    const std::shared_ptr<Surface>* depth = nullptr;
    const std::shared_ptr<Surface>* texture = nullptr;
    const std::shared_ptr<const std::vector<uint32_t>>* texels = nullptr;
  };
  // Keeps a draw (its state and copies of its vertices and indices; no
  // indices: not indexed). True when the queue is full and should be drawn.
  bool Add(const DrawState& state, const Held& held, PrimitiveType type, uint32_t vertexFormat,
           const uint8_t* vertices, uint32_t vertexCount, const uint16_t* indices, uint32_t indexCount);
  // Draws every kept draw, in order, and empties the queue. A draw that
  // cannot be set up or drawn for want of memory is left out (the others are
  // drawn, on every thread), and noted for TakeOutOfMemory.
  void DrawAll();
  // Whether a draw was left out for want of memory since the last call.
  bool TakeOutOfMemory() { return mOutOfMemory.exchange(false); }
  // The processor time (ms) of each piece of the last DrawAll's work that
  // the threads shared, in the order they were taken: the chunks of set-up,
  // then the bands of rows. Empty when it was all done on the calling
  // thread.
  const std::vector<double>& LastWorkTimes() const { return mWorkTimes; }
  // How long (ms, wall clock) each of the other threads took to start on
  // the last drawing after it was woken (one that had not started when the
  // drawing was done: until then). Empty when none was woken.
  const std::vector<double>& LastWakeDelays() const { return mWakeDelays; }

 private:
  struct Entry;
  void StartWorkers(bool setUp);
  void PublishProgress(uint64_t progress);
  void Work(unsigned thread);
  void SetUpChunks(unsigned thread, std::vector<std::pair<size_t, double>>& pieces);
  // Runs `step` of a drawing; memory running out in it (a thread's scratch
  // rows, a draw's prepared pieces) leaves the step undone and is noted,
  // never thrown out of a thread. False when the step was left undone.
  template <typename Step>
  bool Guarded(Step step) noexcept;

  std::unique_ptr<RowWorkers> mWorkers;
  std::vector<std::unique_ptr<PrimitiveDrawer>> mDrawers;  // one per thread
  std::function<void(unsigned)> mJob;                      // Work
  // The kept draws: the first mCount entries; the rest keep their memory.
  // Sized once, so that the workers can read published entries while more
  // are added.
  std::vector<std::unique_ptr<Entry>> mEntries;
  size_t mCount = 0;
  size_t mBytes = 0;
  // What the kept draws hold alive (see Held), each kind's last one last.
  std::vector<std::shared_ptr<Surface>> mHeldSurfaces[3];
  std::vector<std::shared_ptr<const std::vector<uint32_t>>> mHeldTexels;
  int32_t mRows = 0;        // below every kept draw's scissor rectangle
  bool mStarted = false;    // the workers are on this queue
  bool mSharedSetUp = false;  // the workers set the draws up
  // The bands of this drawing, fixed before the queue is closed.
  int32_t mBands = 0, mBandRows = 0;
  size_t mChunks = 0;
  // The order the bands are taken in: the slowest of the last drawing
  // first.
  std::vector<int32_t> mBandOrder;
  // Set when a chunk of draws is set up, for the bands that wait for it.
  std::unique_ptr<std::atomic<uint32_t>[]> mChunkReady;
  // The draws published to the workers, and kClosed once no more will come.
  alignas(64) std::atomic<uint64_t> mProgress{0};
  // How many threads sleep, or are about to, on mProgress and on a chunk
  // that is not ready: a notification is made only when there is one, as
  // it costs a system call (the library's own check is shared with other
  // atomics, such as those the sleeping workers wait on between queues).
  alignas(64) std::atomic<uint32_t> mProgressSleepers{0};
  std::atomic<uint32_t> mChunkSleepers{0};
  // The next chunk and band to take, each on its own cache line.
  alignas(64) std::atomic<size_t> mNextChunk{0};
  alignas(64) std::atomic<int32_t> mNextBand{0};
  alignas(64) std::vector<double> mWorkTimes;
  std::vector<double> mWakeDelays;
  double mStartMs = 0;  // when the workers were woken
  std::atomic<bool> mOutOfMemory{false};
};

}  // namespace host::display::raster
