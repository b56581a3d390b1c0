/*
 * Turns a time or a frame count into mixed samples, appended to one buffer until they are taken.
 */
#include "host/audio/memory/memory_sound_device.h"

#include <utility>

namespace host::audio {

void MemorySoundDevice::Advance(std::uint32_t milliseconds) {
  std::uint64_t total;
  {
    std::lock_guard<std::mutex> hold(mMutex);
    // At 44100 Hz, 1 ms gives 44 frames and carries 100; the tenth such call reaches 45000 and
    // gives 45.
    total = std::uint64_t{milliseconds} * kOutputRate + mCarry;
    mCarry = static_cast<std::uint32_t>(total % 1000);
  }
  // RenderFrames locks mMutex itself, and std::mutex is not recursive, so the lock above must have
  // ended.
  RenderFrames(static_cast<std::size_t>(total / 1000));
}

void MemorySoundDevice::RenderFrames(std::size_t frames) {
  if (!IsOpen() || frames == 0) {
    return;
  }
  std::vector<std::int16_t> block(frames * kOutputChannels);
  GetMixer().Mix(block.data(), frames);
  std::lock_guard<std::mutex> hold(mMutex);
  mMixed.insert(mMixed.end(), block.begin(), block.end());
  mFramesMixed += frames;
}

std::vector<std::int16_t> MemorySoundDevice::TakeMixedSamples() {
  std::lock_guard<std::mutex> hold(mMutex);
  return std::exchange(mMixed, {});
}

std::uint64_t MemorySoundDevice::FramesMixed() const {
  std::lock_guard<std::mutex> hold(mMutex);
  return mFramesMixed;
}

}  // namespace host::audio
