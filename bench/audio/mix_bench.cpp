// Mixing speed of the sound device: 32 looping buffers at mixed rates and
// formats mixed into 44100 Hz stereo on one core.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "audio_bench.h"
#include "host/audio/sound_device.h"

namespace {

using namespace host::audio;

// A device whose mix the benchmark pulls straight into its own block, the
// way an output callback does.
class BenchSoundDevice : public SoundDevice {
 public:
  DeviceKind Kind() const override { return DeviceKind::Memory; }
  void Mix(std::int16_t* out, std::size_t frames) { GetMixer().Mix(out, frames); }

 protected:
  Result OpenOutput(std::string&) override { return Result::DS_OK; }
};

// One callback's worth of output.
constexpr std::size_t kBlockFrames = 1024;

// A device with 32 playing buffers of one second each, rates and formats
// mixed as a game's effects and music would be.
struct MixScene {
  BenchSoundDevice device;
  std::vector<std::int16_t> block = std::vector<std::int16_t>(kBlockFrames * kOutputChannels);
  std::vector<std::unique_ptr<SoundBuffer>> buffers;

  MixScene() {
    device.Open();
    const std::uint32_t rates[] = {44100, 22050, 11025, 48000, 32000, 16000, 44100, 22050};
    for (int i = 0; i < 32; ++i) {
      const std::uint32_t rate = rates[i % 8];
      const std::uint16_t channels = (i % 3 == 0) ? 1 : 2;
      const std::uint16_t bits = (i % 5 == 4) ? 8 : 16;
      const WaveFormat format = MakePcmFormat(rate, channels, bits);
      std::unique_ptr<SoundBuffer> buffer;
      device.CreateBuffer(format, format.bytesPerSecond, &buffer);
      LockedRegion region;
      buffer->Lock(0, buffer->Size(), &region);
      for (std::uint32_t b = 0; b < region.firstBytes; ++b) {
        region.first[b] = static_cast<std::uint8_t>(b * 7 + i);
      }
      buffer->Unlock(region);
      buffer->SetVolume(-600);
      buffer->Play(PlayMode::Looping);
      buffers.push_back(std::move(buffer));
    }
  }
};

void BM_Mix32Buffers(benchmark::State& state) {
  MixScene scene;
  for (auto _ : state) {
    scene.device.Mix(scene.block.data(), kBlockFrames);
    benchmark::DoNotOptimize(scene.block.data());
  }
  state.SetItemsProcessed(state.iterations() * kBlockFrames);
}
BENCHMARK(BM_Mix32Buffers);

}  // namespace

// Seconds of output mixed per CPU second, best of three runs of 20 s each.
void PrintMixFactor() {
  MixScene scene;
  const std::size_t seconds = 20;
  double best = 0;
  for (int run = 0; run < 3; ++run) {
    const double start = ThreadSeconds();
    for (std::size_t block = 0; block < seconds * kOutputRate / kBlockFrames; ++block) {
      scene.device.Mix(scene.block.data(), kBlockFrames);
      benchmark::DoNotOptimize(scene.block.data());
    }
    best = std::max(best, seconds / (ThreadSeconds() - start));
  }
  std::printf("mix 32 buffers: %.0f times real time\n", best);
}
