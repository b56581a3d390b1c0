#include <gtest/gtest.h>

#include <array>
#include <atomic>

#include "host/display/raster/row_workers.h"

namespace host::display::raster {
namespace {

// Every job runs on the calling thread (index 0) and on each worker that
// comes in time, never twice on one index, and the join returns only after
// all that came are done: a job's writes are all seen after it, round after
// round, with a gap in between or none, by RunEach and by Start and Join.
TEST(RowWorkers, EachJobRunsOnceOnEveryThreadThatComesAndIsDoneWhenJoined) {
  RowWorkers workers(4);
  ASSERT_EQ(workers.Threads(), 4u);
  for (int round = 0; round < 300; ++round) {
    std::array<std::atomic<int>, 4> calls{};
    std::array<int, 4> written{};
    const std::function<void(unsigned)> job = [&](unsigned index) {
      if (index >= 4) {
        ADD_FAILURE() << "index " << index;
        return;
      }
      calls[index].fetch_add(1);
      written[index] = round + 1;  // read after the join, without atomics
    };
    if (round % 2 == 0) {
      workers.RunEach(job);
    } else {
      workers.Start(job);
      if (round % 3 != 0) job(0);
      workers.Join();
    }
    for (unsigned i = 0; i < 4; ++i) {
      const int n = calls[i].load();
      EXPECT_LE(n, 1) << "index " << i << " in round " << round;
      EXPECT_EQ(written[i], n == 1 ? round + 1 : 0);
    }
    if (round % 2 == 0 || round % 3 != 0) {
      EXPECT_EQ(calls[0].load(), 1);
    }
  }
}

}  // namespace
}  // namespace host::display::raster
