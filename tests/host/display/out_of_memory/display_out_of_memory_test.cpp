// The display on a machine whose memory runs out: a surface that cannot be
// made is refused as a device out of memory would refuse it, and drawing
// threads that cannot get memory leave their draws out and go on.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <new>
#include <vector>

#include "../device_fixture.h"
#include "support/failing_allocations.h"

namespace {

// Whether thread-exit destructors registered on threads other than
// gWatchingThread are counted (in gRegistrationsElsewhere).
std::atomic<bool> gWatchingRegistrations{false};
std::atomic<pthread_t> gWatchingThread{};
std::atomic<int> gRegistrationsElsewhere{0};

}  // namespace

// Stands in for the C++ runtime's registration of a thread's destructors
// (the first use of a thread_local object that has one), counting those
// made on other threads, then hands it on. The C library takes memory for
// each registration and ends the process when it has none.
extern "C" int __cxa_thread_atexit(void (*destructor)(void*), void* object, void* library) noexcept {
  using Registration = int (*)(void (*)(void*), void*, void*);
  static const auto next = reinterpret_cast<Registration>(dlsym(RTLD_NEXT, "__cxa_thread_atexit"));
  if (gWatchingRegistrations.load() && pthread_equal(pthread_self(), gWatchingThread.load()) == 0)
    gRegistrationsElsewhere.fetch_add(1);
  return next(destructor, object, library);
}

namespace host::display {
namespace {

using test_support::FailingAllocations;

uint64_t VideoMemoryFree(DeviceFixture& f) {
  DeviceCapsInfo caps;
  EXPECT_EQ(f.display->GetCaps(caps), Result::DD_OK);
  return caps.videoMemoryFree;
}

TEST(DisplayOutOfMemory, ASurfaceThatCannotBeMadeIsRefusedAsOutOfMemory) {
  DeviceFixture f;
  const uint64_t free = VideoMemoryFree(f);
  SurfaceDesc desc;
  desc.width = 1024;
  desc.height = 1024;
  desc.format = PixelFormat::kA8R8G8B8;
  for (const uint32_t caps : {surface_caps::kOffscreenPlain | surface_caps::kSystemMemory,
                              surface_caps::kOffscreenPlain}) {
    std::shared_ptr<Surface> surface;
    desc.caps = caps;
    {
      test_support::FailingAllocationsFrom noMemory(1u << 20);
      EXPECT_EQ(f.display->CreateSurface(desc, surface), Result::E_OUTOFMEMORY) << caps;
      EXPECT_GT(FailingAllocations::Failures(), 0u);
    }
    EXPECT_EQ(surface, nullptr);
    // The video memory it would have taken is free again.
    EXPECT_EQ(VideoMemoryFree(f), free);
    EXPECT_EQ(f.display->CreateSurface(desc, surface), Result::DD_OK) << caps;
  }
}

// A frame drawn on several threads, the others out of memory: what they
// cannot draw is left out, the scene's end says the device ran out of
// memory, and the next frames, with memory again, draw whole.
TEST(DisplayOutOfMemory, DrawingThreadsWithoutMemoryLeaveTheirDrawsOut) {
  const auto draw = [](DeviceFixture& f) {
    f.device->Clear({}, clear_flags::kTarget | clear_flags::kZBuffer, 0xFF000000u, 1.0f, 0);
    f.device->BeginScene();
    for (int i = 0; i < 300; ++i)
      f.DrawTL(raster::PrimitiveType::TRIANGLEFAN,
               DeviceFixture::Quad(float(i % 40), float(i % 30), float(600 + i % 50), float(400 + i % 70),
                                   0x80102030u + 0x010203u * static_cast<uint32_t>(i)));
    return f.device->EndScene();
  };
  DeviceFixture single(640, 480);
  single.PlainStates();
  single.device->SetThreadCount(1);
  draw(single);
  const std::vector<uint32_t> expected = single.target->ReadArgb();

  DeviceFixture f(640, 480);
  f.PlainStates();
  f.device->SetThreadCount(4);
  ASSERT_EQ(f.device->ThreadCount(), 4u);
  bool reported = false;
  FailingAllocations::FailOnOtherThreads();
  for (int frame = 0; frame < 4; ++frame) {
    reported = draw(f) == Result::E_OUTOFMEMORY || reported;
    f.target->ReadArgb();  // the frame is drawn
  }
  const size_t failures = FailingAllocations::Failures();
  FailingAllocations::Stop();
  reported = draw(f) == Result::E_OUTOFMEMORY || reported;
  // The threads shared the frames, and their want of memory was said.
  EXPECT_GT(failures, 0u);
  EXPECT_TRUE(reported);
  EXPECT_EQ(draw(f), Result::DD_OK);
  EXPECT_TRUE(f.target->ReadArgb() == expected);
}

// Memory that runs out on the drawing threads at any allocation of a
// frame: draws may be left out of it, but the threads' row memory stays
// usable, and the same frame with memory again is drawn whole.
TEST(DisplayOutOfMemory, MemoryRunningOutAnywhereInAFrameLeavesTheNextFrameWhole) {
  constexpr uint32_t kWidth = 1024, kHeight = 64;
  // Quads whose colour changes along their rows (worked out pixel by pixel)
  // under ones of one colour; each frame is wider than the last, so that
  // the threads' row memory grows.
  const auto draw = [](DeviceFixture& f, float width) {
    f.device->Clear({}, clear_flags::kTarget | clear_flags::kZBuffer, 0xFF000000u, 1.0f, 0);
    f.device->BeginScene();
    for (float top = 0; top < kHeight; top += 8) {
      auto shaded = DeviceFixture::Quad(0, top, width, top + 8, 0xFF102030u);
      shaded[1].diffuse = shaded[2].diffuse = 0x80F0E0D0u;
      f.DrawTL(raster::PrimitiveType::TRIANGLEFAN, shaded);
      f.DrawTL(raster::PrimitiveType::TRIANGLEFAN, DeviceFixture::Quad(0, top + 2, width, top + 5, 0x80FF8040u));
    }
    f.device->EndScene();
  };
  DeviceFixture f(kWidth, kHeight), reference(kWidth, kHeight);
  for (DeviceFixture* d : {&f, &reference}) {
    d->PlainStates();
    d->device->SetRenderState(raster::RenderState::ALPHABLENDENABLE, 1);
  }
  f.device->SetThreadCount(4);
  reference.device->SetThreadCount(1);
  float width = 8;
  for (size_t allowed = 0; allowed < 40; ++allowed, width += 24) {
    FailingAllocations::FailOnOtherThreads(allowed);
    draw(f, width);
    f.target->FinishQueuedDrawing();
    FailingAllocations::Stop();
    draw(f, width);
    draw(reference, width);
    EXPECT_TRUE(f.target->ReadArgb() == reference.target->ReadArgb()) << allowed;
  }
}

// The drawing threads need no memory that the drawing could not do without:
// drawing flat, shaded and textured runs on fresh threads, on a 32-bit and a
// 16-bit target, they register no thread-exit destructor (whose memory the
// C library must have or end the process).
TEST(DisplayOutOfMemory, DrawingThreadsRegisterNoThreadExitDestructors) {
  for (const PixelFormat format : {PixelFormat::kX8R8G8B8, PixelFormat::kR5G6B5}) {
    gRegistrationsElsewhere.store(0);
    gWatchingThread.store(pthread_self());
    gWatchingRegistrations.store(true);
    {
      DeviceFixture f(640, 480, format);
      f.PlainStates();
      f.device->SetRenderState(raster::RenderState::ALPHABLENDENABLE, 1);
      f.device->SetThreadCount(4);
      ASSERT_EQ(f.device->ThreadCount(), 4u);
      const auto texture = f.MakeTexture(2, 2, {0xFF102030u, 0x80405060u, 0xFF708090u, 0x40A0B0C0u});
      for (int frame = 0; frame < 3; ++frame) {
        f.device->BeginScene();
        for (int i = 0; i < 100; ++i) {
          const float left = float(i % 40), top = float(i % 30);
          // One colour, then a colour that changes along the rows, then a
          // texture.
          f.DrawTL(raster::PrimitiveType::TRIANGLEFAN, DeviceFixture::Quad(left, top, 600, 400, 0x80102030u));
          auto shaded = DeviceFixture::Quad(left, top, 500, 300, 0xFF102030u);
          shaded[1].diffuse = shaded[2].diffuse = 0x80F0E0D0u;
          f.DrawTL(raster::PrimitiveType::TRIANGLEFAN, shaded);
          f.device->SetTexture(0, texture);
          f.device->SetTextureStageState(0, raster::TextureStageState::COLORARG1, raster::texture_arg::kTexture);
          f.DrawTL(raster::PrimitiveType::TRIANGLEFAN, DeviceFixture::Quad(left, top, 400, 200, 0xFFFFFFFFu));
          f.device->SetTexture(0, nullptr);
          f.device->SetTextureStageState(0, raster::TextureStageState::COLORARG1, raster::texture_arg::kDiffuse);
        }
        f.device->EndScene();
        f.target->FinishQueuedDrawing();
      }
    }
    gWatchingRegistrations.store(false);
    EXPECT_EQ(gRegistrationsElsewhere.load(), 0) << static_cast<int>(format);
  }
}

}  // namespace
}  // namespace host::display
