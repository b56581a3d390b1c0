/*
 * Checks the sums the mixer does, with a memory device in place of a sound card. Each test that
 * needs sound fills a buffer through a lock, starts it playing, renders a set number of frames and
 * compares the samples taken back, which are interleaved left and right at 44100 Hz. The device
 * moves on only when a test renders or advances it, so results do not hang on real time.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "audio_test_support.h"

namespace host::audio {
namespace {

using testing::Constant16;
using testing::Fill;
using testing::MakeBuffer;
using testing::OpenMemoryDevice;

// A looping mono 16-bit sine of `hz` at `rate`, a whole number of periods long.
std::vector<std::int16_t> Sine(std::uint32_t rate, double hz, std::size_t frames, double amplitude) {
  std::vector<std::int16_t> samples(frames);
  for (std::size_t i = 0; i < frames; ++i) {
    samples[i] = static_cast<std::int16_t>(std::lround(amplitude * std::sin(2 * std::numbers::pi * hz * i / rate)));
  }
  return samples;
}

TEST(MixerTest, ResamplesAKnownSineTo44100) {
  // At 44100 no sample falls between two others, so only rounding is left. Elsewhere a straight
  // line cuts the sine's curve: at 11025 one step is 0.285 radians, and 16000 * 0.285 * 0.285 / 8
  // is about 162, well under its 450.
  const struct {
    std::uint32_t rate;
    double maxError;  // linear interpolation error, in sample units
  } cases[] = {{44100, 1.0}, {22050, 120.0}, {11025, 450.0}, {48000, 120.0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rate);
    auto device = OpenMemoryDevice();
    const std::size_t frames = c.rate / 5;  // 0.2 s: 100 periods of 500 Hz
    const std::vector<std::int16_t> sine = Sine(c.rate, 500.0, frames, 16000.0);
    auto buffer = MakeBuffer(*device, c.rate, 1, 16, static_cast<std::uint32_t>(frames * 2));
    Fill(*buffer, sine.data(), static_cast<std::uint32_t>(frames * 2));
    buffer->Play(PlayMode::Looping);
    device->RenderFrames(17640);  // 0.4 s: the ring goes round twice
    const std::vector<std::int16_t> mix = device->TakeMixedSamples();
    ASSERT_EQ(mix.size(), 17640u * 2);
    double worst = 0;
    for (std::size_t i = 0; i < 17640; ++i) {
      // The expected sine runs on unbroken past the loop, which holds because the buffer ends on a
      // whole period.
      const double expected = 16000.0 * std::sin(2 * std::numbers::pi * 500.0 * i / 44100.0);
      worst = std::max(worst, std::fabs(mix[2 * i] - expected));
      ASSERT_EQ(mix[2 * i], mix[2 * i + 1]) << "mono reaches both sides";
    }
    EXPECT_LT(worst, c.maxError);
  }
}

// Constant samples stay the same when resampled, so stereo at 44100 and mono at 22050 can be added
// exactly. 30000 + 30000 is 60000, which must stop at 32767 and not wrap round to -5536.
TEST(MixerTest, SumsBuffersAndClipsAtTheSampleRange) {
  const struct {
    const char* name;
    std::int16_t a;
    std::int16_t b;
    std::int16_t expect;
  } cases[] = {{"sum", 1000, 2500, 3500},
               {"cancel", 1000, -1000, 0},
               {"clip high", 30000, 30000, 32767},
               {"clip low", -30000, -30000, -32768}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto device = OpenMemoryDevice();
    auto first = MakeBuffer(*device, 44100, 2, 16, 400);
    auto second = MakeBuffer(*device, 22050, 1, 16, 200);
    const auto a = Constant16(100, 2, c.a);
    const auto b = Constant16(100, 1, c.b);
    Fill(*first, a.data(), 400);
    Fill(*second, b.data(), 200);
    first->Play(PlayMode::Looping);
    second->Play(PlayMode::Looping);
    device->RenderFrames(50);
    for (std::int16_t sample : device->TakeMixedSamples()) {
      ASSERT_EQ(sample, c.expect);
    }
  }
}

TEST(MixerTest, EightBitSamplesAreCentredOn128) {
  auto device = OpenMemoryDevice();
  auto buffer = MakeBuffer(*device, 11025, 2, 8, 64);
  std::vector<std::uint8_t> bytes(64);
  for (std::size_t i = 0; i < bytes.size(); i += 2) {
    bytes[i] = 192;     // left +64
    bytes[i + 1] = 0;   // right -128
  }
  Fill(*buffer, bytes.data(), 64);
  buffer->Play(PlayMode::Looping);
  device->RenderFrames(20);
  const std::vector<std::int16_t> mix = device->TakeMixedSamples();
  for (std::size_t i = 0; i < mix.size(); i += 2) {
    // Silence is 128: (192 - 128) * 256 is 16384, and (0 - 128) * 256 is -32768, the lowest 16-bit
    // sample.
    ASSERT_EQ(mix[i], 64 * 256);
    ASSERT_EQ(mix[i + 1], -128 * 256);
  }
}

// Volume is in hundredths of a decibel, so gain is 10^(volume / 2000): -600 gives 10^-0.3, or
// 0.501187.
TEST(MixerTest, VolumeFollowsTheDecibelCurve) {
  const struct {
    std::int32_t volume;
    double gain;
  } cases[] = {{0, 1.0}, {-600, 0.501187}, {-2000, 0.1}, {-5000, 0.003162}, {-10000, 0.0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.volume);
    auto device = OpenMemoryDevice();
    auto buffer = MakeBuffer(*device, 44100, 1, 16, 200);
    const auto samples = Constant16(100, 1, 32000);
    Fill(*buffer, samples.data(), 200);
    buffer->SetVolume(c.volume);
    buffer->Play(PlayMode::Looping);
    device->RenderFrames(10);
    const std::vector<std::int16_t> mix = device->TakeMixedSamples();
    EXPECT_NEAR(mix[0], 32000 * c.gain, 2.0);
  }
}

TEST(MixerTest, MemoryClockCarriesFractionsOfAFrame) {
  auto device = OpenMemoryDevice();
  for (int i = 0; i < 1000; ++i) {
    device->Advance(1);  // 44.1 frames each time
  }
  // Dropping the 0.1 frame at each step would give 44000.
  EXPECT_EQ(device->FramesMixed(), 44100u);
}

}  // namespace
}  // namespace host::audio
