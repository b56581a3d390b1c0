// How many threads the 3-D device draws on, and what happens when the system
// refuses some of them.
#include <gtest/gtest.h>

#include <sched.h>

#include <atomic>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include "device_fixture.h"
#include "host/display/raster/row_workers.h"
#include "host/display/raster/thread_count.h"
#include "host/os/processors.h"
#include "support/scoped_env.h"

namespace host::display {
namespace {

using raster::ChooseDisplayThreadCount;
using raster::kDisplayThreadsVariable;
using raster::RowWorkers;

TEST(DisplayThreadCount, TheVariableSetsItElseTheUsableProcessorsUpToFour) {
  const struct {
    const char* setting;
    unsigned processors;
    unsigned threads;
    const char* ignored;
  } cases[] = {
      {nullptr, 8, 4, ""}, {nullptr, 2, 2, ""},  {nullptr, 1, 1, ""},  {nullptr, 0, 1, ""},
      {"1", 8, 1, ""},     {"6", 2, 6, ""},      {" 3 ", 8, 3, ""},    {"99999999999", 2, 64, ""},
      {"0", 8, 4, "0"},    {"-2", 2, 2, "-2"},   {"two", 3, 3, "two"}, {"", 8, 4, ""},
      {"2x", 8, 4, "2x"},  {"1.5", 8, 4, "1.5"},
  };
  for (const auto& c : cases) {
    const auto count = ChooseDisplayThreadCount(c.setting, c.processors);
    const std::string label =
        std::string(c.setting ? c.setting : "(unset)") + " / " + std::to_string(c.processors);
    EXPECT_EQ(count.threads, c.threads) << label;
    EXPECT_EQ(count.ignoredSetting, c.ignored) << label;
  }
}

// A process held to two processors (taskset, a container's CPU set) draws on
// two threads, whatever the machine has; the variable overrides it.
TEST(DisplayThreadCount, ANewDeviceTakesTheProcessorsThisProcessMayUse) {
  cpu_set_t own;
  CPU_ZERO(&own);
  ASSERT_EQ(sched_getaffinity(0, sizeof own, &own), 0);
  std::vector<int> allowed;
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (CPU_ISSET(cpu, &own)) allowed.push_back(cpu);
  }
  const auto onProcessors = [&](size_t count) {
    unsigned threads = 0;
    std::thread held([&] {
      cpu_set_t set;
      CPU_ZERO(&set);
      for (size_t i = 0; i < count; ++i) CPU_SET(allowed[i], &set);
      if (sched_setaffinity(0, sizeof set, &set) == 0)
        threads = raster::RasterDevice::DefaultThreadCount();
    });
    held.join();
    return threads;
  };
  {
    test_support::ScopedEnv unset(kDisplayThreadsVariable, nullptr);
    EXPECT_EQ(onProcessors(1), 1u);
    if (allowed.size() >= 2) {
      EXPECT_EQ(onProcessors(2), 2u);
    }
  }
  test_support::ScopedEnv three(kDisplayThreadsVariable, "3");
  EXPECT_EQ(onProcessors(1), 3u);
}

// A starter that lets `allowed` threads start, then refuses as the system
// does (std::system_error), or with no memory.
RowWorkers::ThreadStarter Refusing(int allowed, bool noMemory = false) {
  auto left = std::make_shared<int>(allowed);
  return [left, noMemory](std::function<void()> body) {
    if ((*left)-- <= 0) {
      if (noMemory) throw std::bad_alloc();
      throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    }
    return std::thread(std::move(body));
  };
}

// The workers are the threads the system gave; every job still runs whole,
// on them and the calling thread.
TEST(RowWorkers, RefusedThreadsAreDoneWithout) {
  const struct {
    int allowed;
    bool noMemory;
    unsigned threads;
  } cases[] = {{1, false, 2}, {0, false, 1}, {2, true, 3}, {5, false, 4}};
  for (const auto& c : cases) {
    RowWorkers workers(4, Refusing(c.allowed, c.noMemory));
    EXPECT_EQ(workers.Threads(), c.threads) << c.allowed;
    EXPECT_EQ(workers.Refused(), 4 - c.threads) << c.allowed;
    for (int round = 0; round < 50; ++round) {
      std::atomic<unsigned> seen{0};
      workers.RunEach([&](unsigned index) {
        EXPECT_LT(index, c.threads);
        seen.fetch_or(1u << index);
      });
      EXPECT_NE(seen.load() & 1u, 0u);
    }
  }
}

// The device draws on the threads it got (or on the calling thread alone)
// and the picture is the one a single thread draws.
TEST(RasterThreads, ADeviceRefusedThreadsDrawsOnThoseItGot) {
  const auto draw = [](DeviceFixture& f) {
    f.PlainStates();
    f.device->BeginScene();
    for (int i = 0; i < 40; ++i) {
      f.DrawTL(raster::PrimitiveType::TRIANGLEFAN,
               DeviceFixture::Quad(float(i), float(2 * i), float(60 + i), float(90 + i),
                                   0xFF102030u * (i + 1)));
    }
    f.device->EndScene();
    return f.target->ReadArgb();
  };
  DeviceFixture single(128, 128);
  single.device->SetThreadCount(1);
  const std::vector<uint32_t> expected = draw(single);

  const struct {
    int allowed;
    unsigned threads;
  } cases[] = {{1, 2}, {0, 1}};
  for (const auto& c : cases) {
    DeviceFixture f(128, 128);
    f.device->SetThreadCount(1);
    f.system.Faults().Inject(DeviceCall::StartThread, Result::E_OUTOFMEMORY, FaultPlan::kAlways,
                             c.allowed);
    f.device->SetThreadCount(4);
    EXPECT_EQ(f.device->ThreadCount(), c.threads);
    EXPECT_EQ(f.device->RefusedThreads(), 4 - c.threads);
    EXPECT_TRUE(draw(f) == expected) << c.allowed;
    // Asked again once the system gives threads, the device takes them all.
    f.system.Faults().ClearAll();
    f.device->SetThreadCount(4);
    EXPECT_EQ(f.device->ThreadCount(), 4u);
    EXPECT_EQ(f.device->RefusedThreads(), 0u);
    EXPECT_TRUE(draw(f) == expected) << c.allowed;
  }
}

}  // namespace
}  // namespace host::display
