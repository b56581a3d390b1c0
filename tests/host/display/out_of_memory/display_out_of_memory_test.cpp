// The display on a machine whose memory runs out: a surface that cannot be
// made is refused as a device out of memory would refuse it, and drawing
// threads that cannot get memory leave their draws out and go on.
#include <gtest/gtest.h>

#include <vector>

#include "../device_fixture.h"
#include "support/failing_allocations.h"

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

}  // namespace
}  // namespace host::display
