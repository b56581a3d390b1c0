/*
 * Checks what a caller sees of sound buffers and their device: play and write cursors, locks, loss
 * and restoring, volume limits, creation checks and result codes. Almost all of it runs on a
 * memory device, where time passes only as frames are rendered, so cursor positions can be
 * compared to the byte. A device must be open before it makes buffers, and a buffer takes one lock
 * at a time, which must be undone before the next.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio_test_support.h"
#include "host/audio/factory/sound_device_factory.h"

namespace host::audio {
namespace {

using testing::MakeBuffer;
using testing::OpenMemoryDevice;

// 0.1 s of 44100 Hz 16-bit stereo: 4410 frames, 17640 bytes. The write
// cursor leads by 10 ms, 441 frames or 1764 bytes.
constexpr std::uint32_t kBytes = 17640;
constexpr std::uint32_t kLead = 1764;

// One row of the cursor test. Frames are counted at the device's 44100 Hz, whatever the buffer's
// own rate, while the expected cursors are byte offsets into the buffer. framesAfterStop is
// rendered only when stop is set.
struct CursorCase {
  const char* name;
  std::uint32_t rate;
  bool play;
  PlayMode mode;
  std::size_t framesBeforeStop;
  bool stop;
  std::size_t framesAfterStop;
  std::uint32_t expectPlay;
  std::uint32_t expectWrite;
  std::uint32_t expectStatus;
};

// A frame is 4 bytes, so 1000 frames put the play cursor at 4000. At 16000 the write cursor would
// be 17764, past the end, and wraps to 124. Looping for 5000 frames passes the end by 590, which
// gives 2360. At 22050 Hz 1000 device frames use 500 of the buffer's, or 2000 bytes, and the 10 ms
// lead is 220 whole frames, or 880 bytes. A buffer that is not playing has no lead: both cursors
// are equal.
const CursorCase kCursorCases[] = {
    {"never played", 44100, false, PlayMode::Once, 1000, false, 0, 0, 0, 0},
    {"playing: write leads", 44100, true, PlayMode::Looping, 1000, false, 0, 4000, 4000 + kLead,
     kStatusPlaying | kStatusLooping},
    {"write wraps before play", 44100, true, PlayMode::Looping, 4000, false, 0, 16000,
     (16000 + kLead) % kBytes, kStatusPlaying | kStatusLooping},
    {"looping wraps", 44100, true, PlayMode::Looping, 5000, false, 0, (5000 - 4410) * 4,
     (5000 - 4410) * 4 + kLead, kStatusPlaying | kStatusLooping},
    {"once plays out and stops", 44100, true, PlayMode::Once, 5000, false, 0, 0, 0, 0},
    {"once still playing", 44100, true, PlayMode::Once, 4000, false, 0, 16000,
     (16000 + kLead) % kBytes, kStatusPlaying},
    {"stop keeps position", 44100, true, PlayMode::Looping, 1000, true, 1000, 4000, 4000, 0},
    {"half rate moves half as far", 22050, true, PlayMode::Looping, 1000, false, 0, 2000,
     2000 + 880, kStatusPlaying | kStatusLooping},
};

TEST(SoundBufferTest, CursorsFollowTheMix) {
  for (const CursorCase& c : kCursorCases) {
    SCOPED_TRACE(c.name);
    auto device = OpenMemoryDevice();
    auto buffer = MakeBuffer(*device, c.rate, 2, 16, kBytes);
    if (c.play) {
      ASSERT_EQ(buffer->Play(c.mode), Result::DS_OK);
    }
    device->RenderFrames(c.framesBeforeStop);
    if (c.stop) {
      ASSERT_EQ(buffer->Stop(), Result::DS_OK);
      // Rendering goes on after the stop to show that the mix no longer moves the cursor.
      device->RenderFrames(c.framesAfterStop);
    }
    // No expected cursor is 1, since each is a multiple of 4, so a call that reports success
    // without writing its results is noticed.
    std::uint32_t play = 1;
    std::uint32_t write = 1;
    std::uint32_t status = 99;
    ASSERT_EQ(buffer->GetCurrentPosition(&play, &write), Result::DS_OK);
    ASSERT_EQ(buffer->GetStatus(&status), Result::DS_OK);
    EXPECT_EQ(play, c.expectPlay);
    EXPECT_EQ(write, c.expectWrite);
    EXPECT_EQ(status, c.expectStatus);
  }
}

TEST(SoundBufferTest, PlayAfterStopContinuesWhereItStopped) {
  auto device = OpenMemoryDevice();
  auto buffer = MakeBuffer(*device, 44100, 2, 16, kBytes);
  buffer->Play(PlayMode::Looping);
  device->RenderFrames(100);
  buffer->Stop();
  buffer->Play(PlayMode::Looping);
  device->RenderFrames(100);
  std::uint32_t play = 0;
  buffer->GetCurrentPosition(&play, nullptr);
  // 200 frames of 4 bytes; starting again from the beginning would give 400.
  EXPECT_EQ(play, 800u);
}

// One row of the lock test. The two sizes are compared only when the lock is expected to succeed.
struct LockCase {
  const char* name;
  std::uint32_t offset;
  std::uint32_t bytes;
  Result expect;
  std::uint32_t firstBytes;
  std::uint32_t secondBytes;
};

// A lock that runs past the end goes on from the start: 100 bytes asked for at 40 before the end
// come as 40 and then 60. The offset itself does not wrap, so one equal to the buffer's size is
// refused, and so is a lock of no bytes.
const LockCase kLockCases[] = {
    {"inside", 100, 400, Result::DS_OK, 400, 0},
    {"to the end exactly", kBytes - 40, 40, Result::DS_OK, 40, 0},
    {"wraps to the start", kBytes - 40, 100, Result::DS_OK, 40, 60},
    {"whole buffer from the middle", 8820, kBytes, Result::DS_OK, 8820, 8820},
    {"offset past the end", kBytes, 1, Result::DSERR_INVALIDPARAM, 0, 0},
    {"more than the buffer", 0, kBytes + 1, Result::DSERR_INVALIDPARAM, 0, 0},
    {"nothing", 0, 0, Result::DSERR_INVALIDPARAM, 0, 0},
};

TEST(SoundBufferTest, LockHandsOutOneOrTwoRegions) {
  for (const LockCase& c : kLockCases) {
    SCOPED_TRACE(c.name);
    auto device = OpenMemoryDevice();
    auto buffer = MakeBuffer(*device, 44100, 2, 16, kBytes);
    LockedRegion region;
    ASSERT_EQ(buffer->Lock(c.offset, c.bytes, &region), c.expect);
    if (c.expect != Result::DS_OK) {
      continue;
    }
    EXPECT_EQ(region.firstBytes, c.firstBytes);
    EXPECT_EQ(region.secondBytes, c.secondBytes);
    EXPECT_EQ(region.second == nullptr, c.secondBytes == 0);
    // One lock is allowed for the whole buffer, not one for each range: in the first row bytes 0
    // to 3 lie outside the locked 100 to 499 and are still refused.
    EXPECT_EQ(buffer->Lock(0, 4, &region), Result::DSERR_INVALIDCALL) << "locked twice";
    EXPECT_EQ(buffer->Unlock(region), Result::DS_OK);
    EXPECT_EQ(buffer->Unlock(region), Result::DSERR_INVALIDCALL) << "unlocked twice";
  }
}

// A game may play many sounds at once: between locks a buffer holds its own
// bytes alone, the bytes of a lock only until it is undone.
TEST(SoundBufferTest, ABufferHoldsNoCopyOfItselfBetweenLocks) {
  auto device = OpenMemoryDevice();
  auto buffer = MakeBuffer(*device, 44100, 2, 16, kBytes);
  EXPECT_EQ(buffer->HeldBytes(), kBytes);
  // The three offsets give a lock at the start, one that ends exactly at the buffer's end, and one
  // that wraps after 40 bytes.
  for (const std::uint32_t offset : {0u, kBytes / 2, kBytes - 40}) {
    LockedRegion region;
    ASSERT_EQ(buffer->Lock(offset, kBytes / 2, &region), Result::DS_OK);
    // The bound is the buffer, the locked half and 64 bytes to spare, 26524 in all. A full second
    // copy would make 35280 and fail.
    EXPECT_LE(buffer->HeldBytes(), kBytes + kBytes / 2 + 64);
    ASSERT_EQ(buffer->Unlock(region), Result::DS_OK);
    EXPECT_EQ(buffer->HeldBytes(), kBytes) << offset;
  }
}

TEST(SoundBufferTest, WrappedLockWritesBothEndsOfTheBuffer) {
  auto device = OpenMemoryDevice();
  auto buffer = MakeBuffer(*device, 44100, 1, 16, 16);  // 8 frames
  LockedRegion region;
  // Byte 12 is frame 6 of 8, so the first region covers frames 6 and 7 and the second frames 0 and
  // 1. Played from the start, the head is heard first, then four frames never written, which are
  // silent, then the tail. Each mono sample appears twice, once for each side.
  ASSERT_EQ(buffer->Lock(12, 8, &region), Result::DS_OK);
  const std::int16_t tail[] = {1000, 2000};
  const std::int16_t head[] = {3000, 4000};
  std::memcpy(region.first, tail, 4);
  std::memcpy(region.second, head, 4);
  ASSERT_EQ(buffer->Unlock(region), Result::DS_OK);
  buffer->Play(PlayMode::Once);
  device->RenderFrames(8);
  const std::vector<std::int16_t> mix = device->TakeMixedSamples();
  const std::vector<std::int16_t> expected = {3000, 3000, 4000, 4000, 0,    0,    0,    0,
                                              0,    0,    0,    0,    1000, 1000, 2000, 2000};
  EXPECT_EQ(mix, expected);
}

TEST(SoundBufferTest, LostBufferRefusesWorkUntilRestored) {
  auto device = OpenMemoryDevice();
  auto buffer = MakeBuffer(*device, 44100, 2, 16, kBytes);
  buffer->Play(PlayMode::Looping);
  device->LoseBuffers();
  std::uint32_t status = 0;
  buffer->GetStatus(&status);
  EXPECT_EQ(status, kStatusBufferLost) << "a lost buffer stops";
  LockedRegion region;
  EXPECT_EQ(buffer->Lock(0, 4, &region), Result::DSERR_BUFFERLOST);
  EXPECT_EQ(buffer->Play(PlayMode::Looping), Result::DSERR_BUFFERLOST);
  // Restoring clears the lost state but does not start the sound again: the status is 0 until the
  // caller plays the buffer once more.
  EXPECT_EQ(buffer->Restore(), Result::DS_OK);
  buffer->GetStatus(&status);
  EXPECT_EQ(status, 0u);
  EXPECT_EQ(buffer->Play(PlayMode::Looping), Result::DS_OK);
  EXPECT_EQ(buffer->Lock(0, 4, &region), Result::DS_OK);
}

TEST(SoundBufferTest, VolumeRangeIsZeroToMinusTenThousand) {
  const struct {
    std::int32_t volume;
    Result expect;
  } cases[] = {{0, Result::DS_OK},
               {-10000, Result::DS_OK},
               {-2500, Result::DS_OK},
               {1, Result::DSERR_INVALIDPARAM},
               {-10001, Result::DSERR_INVALIDPARAM}};
  auto device = OpenMemoryDevice();
  auto buffer = MakeBuffer(*device, 44100, 2, 16, kBytes);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.volume);
    EXPECT_EQ(buffer->SetVolume(c.volume), c.expect);
  }
  // The accepted -2500 comes just before the two refused rows, so it must still be the volume
  // here. Moving the rows changes this value.
  std::int32_t volume = 0;
  buffer->GetVolume(&volume);
  EXPECT_EQ(volume, -2500) << "a refused volume leaves the last one";
}

TEST(SoundDeviceTest, CreationChecksFormatSizeAndOpenState) {
  // Never opened, so even a valid format and size are refused.
  MemorySoundDevice closed;
  std::unique_ptr<SoundBuffer> buffer;
  EXPECT_EQ(closed.CreateBuffer(MakePcmFormat(44100, 2, 16), 64, &buffer), Result::DSERR_UNINITIALIZED);
  EXPECT_EQ(closed.SetPrimaryFormat(MakePcmFormat(44100, 2, 16)), Result::DSERR_UNINITIALIZED);

  auto device = OpenMemoryDevice();
  // A bad format and a bad size give different results. In the inconsistent row two channels of 16
  // bits need 4 bytes a frame, but the block says 2. Three bytes of 8-bit mono are whole frames,
  // so that row is refused for its size alone.
  const struct {
    const char* name;
    WaveFormat format;
    std::uint32_t bytes;
    Result expect;
  } cases[] = {
      {"8-bit mono", MakePcmFormat(11025, 1, 8), 22056, Result::DS_OK},
      {"zero channels", MakePcmFormat(44100, 0, 16), 64, Result::DSERR_BADFORMAT},
      {"three channels", MakePcmFormat(44100, 3, 16), 64, Result::DSERR_BADFORMAT},
      {"12 bits", MakePcmFormat(44100, 2, 12), 64, Result::DSERR_BADFORMAT},
      {"rate 0", MakePcmFormat(0, 2, 16), 64, Result::DSERR_BADFORMAT},
      {"rate 10 MHz", MakePcmFormat(10000000, 2, 16), 64, Result::DSERR_BADFORMAT},
      {"inconsistent block", WaveFormat{2, 44100, 16, 2, 88200}, 64, Result::DSERR_BADFORMAT},
      {"3 bytes", MakePcmFormat(44100, 1, 8), 3, Result::DSERR_INVALIDPARAM},
      {"past the size limit", MakePcmFormat(44100, 2, 16), kMaxBufferBytes + 1,
       Result::DSERR_INVALIDPARAM},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(device->CreateBuffer(c.format, c.bytes, &buffer), c.expect);
  }
  EXPECT_EQ(device->SetPrimaryFormat(MakePcmFormat(22050, 1, 8)), Result::DS_OK);
  EXPECT_EQ(device->SetPrimaryFormat(MakePcmFormat(0, 2, 16)), Result::DSERR_BADFORMAT);
}

TEST(SoundDeviceTest, NoDeviceFailsToOpen) {
  // The factory still returns an object for this kind; the failure shows at Open, and afterwards
  // the device answers like one that was never opened.
  auto device = CreateSoundDevice(DeviceKind::None);
  EXPECT_EQ(device->Kind(), DeviceKind::None);
  EXPECT_EQ(device->Open(), Result::DSERR_NODRIVER);
  EXPECT_FALSE(device->IsOpen());
  std::unique_ptr<SoundBuffer> buffer;
  EXPECT_EQ(device->CreateBuffer(MakePcmFormat(44100, 2, 16), 64, &buffer), Result::DSERR_UNINITIALIZED);
}

TEST(SoundDeviceTest, PlannedFaultsFailTheNextCallOnly) {
  auto device = OpenMemoryDevice();
  auto buffer = MakeBuffer(*device, 44100, 2, 16, kBytes);
  // The fault is set on the device but met by a call on its buffer, and that call uses it up, so
  // the same call succeeds next time.
  device->InjectFault(Operation::GetCurrentPosition, Result::DSERR_GENERIC);
  std::uint32_t play = 0;
  EXPECT_EQ(buffer->GetCurrentPosition(&play, nullptr), Result::DSERR_GENERIC);
  EXPECT_EQ(buffer->GetCurrentPosition(&play, nullptr), Result::DS_OK);
  device->InjectFault(Operation::CreateBuffer, Result::DSERR_OUTOFMEMORY);
  std::unique_ptr<SoundBuffer> other;
  EXPECT_EQ(device->CreateBuffer(MakePcmFormat(44100, 2, 16), 64, &other), Result::DSERR_OUTOFMEMORY);
}

// The numbers are DirectSound's own error codes. A result without a name gives "unknown", and a
// device name that is not recognised gives the fallback passed in. The "memory" check passes a
// different kind as fallback, so only a real match can satisfy it.
TEST(SoundDeviceTest, ResultsKeepTheirNamesAndNumbers) {
  EXPECT_STREQ(ResultName(Result::DSERR_BUFFERLOST), "DSERR_BUFFERLOST");
  EXPECT_EQ(Code(Result::DSERR_BUFFERLOST), 0x88780096u);
  EXPECT_EQ(Code(Result::DSERR_NODRIVER), 0x88780078u);
  EXPECT_STREQ(ResultName(static_cast<Result>(1)), "unknown");
  EXPECT_EQ(DeviceKindFromName("memory", DeviceKind::Sdl), DeviceKind::Memory);
  EXPECT_EQ(DeviceKindFromName("bogus", DeviceKind::Sdl), DeviceKind::Sdl);
}

}  // namespace
}  // namespace host::audio
