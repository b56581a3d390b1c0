#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "host/audio/memory/memory_sound_device.h"

namespace host::audio::testing {

// Writes `bytes` into the buffer from offset 0 through a lock.
inline void Fill(SoundBuffer& buffer, const void* bytes, std::uint32_t count) {
  LockedRegion region;
  ASSERT_EQ(buffer.Lock(0, count, &region), Result::DS_OK);
  std::memcpy(region.first, bytes, region.firstBytes);
  ASSERT_EQ(buffer.Unlock(region), Result::DS_OK);
}

// `frames` frames of 16-bit samples, every channel of every frame `value`.
inline std::vector<std::int16_t> Constant16(std::size_t frames, int channels, std::int16_t value) {
  return std::vector<std::int16_t>(frames * channels, value);
}

// An open memory device.
inline std::unique_ptr<MemorySoundDevice> OpenMemoryDevice() {
  auto device = std::make_unique<MemorySoundDevice>();
  EXPECT_EQ(device->Open(), Result::DS_OK);
  return device;
}

// A new buffer of the device, failing the test when it cannot be made.
inline std::unique_ptr<SoundBuffer> MakeBuffer(SoundDevice& device, std::uint32_t rate,
                                               std::uint16_t channels, std::uint16_t bits,
                                               std::uint32_t bytes) {
  std::unique_ptr<SoundBuffer> buffer;
  EXPECT_EQ(device.CreateBuffer(MakePcmFormat(rate, channels, bits), bytes, &buffer), Result::DS_OK);
  return buffer;
}

}  // namespace host::audio::testing
