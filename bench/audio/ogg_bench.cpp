// Decoding speed of the engine's Ogg Vorbis source beside vorbisfile's own
// decoding of the same stream, both from memory, in the same run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "audio_bench.h"
#include "core/sound/ogg_data_source.h"
#include "ogg_tone.h"

namespace {

// Sets the tone's length and is also the numerator in Factor, so the factors stay right when it
// changes.
constexpr double kSeconds = 30.0;

// Encodes the tone once, on the first call, and returns the same bytes from then on. Both decoders
// therefore read identical input.
const std::vector<uint8_t>& Stream() {
  static const std::vector<uint8_t> bytes = [] {
    OggTone tone;
    tone.rate = 44100;
    tone.channels = 2;
    tone.seconds = kSeconds;
    return EncodeOggTone(tone);
  }();
  return bytes;
}

// The engine's way: one-second reads, as the stream refills take them.
uint64_t DecodeWithSource() {
  TOggDataSource source(nullptr);
  source.OpenMemory(Stream());
  // One second of 16-bit stereo: 44100 frames * 2 channels * 2 bytes = 176400.
  std::vector<uint8_t> half(176400);
  uint64_t total = 0;
  // The starting 1 only lets the loop begin: the body overwrites got before it is added. A read of
  // 0 ends the loop.
  for (uint32_t got = 1; got != 0; total += got) {
    got = source.Read(half.data(), static_cast<uint32_t>(total), static_cast<uint32_t>(half.size()));
  }
  return total;
}

// vorbisfile alone over the same bytes.
struct Cursor {
  const std::vector<uint8_t>* bytes;
  size_t position;
};

uint64_t DecodeWithVorbisfile() {
  Cursor cursor{&Stream(), 0};
  // In order: read, seek, close, tell. Close is null because Stream() keeps the bytes and there is
  // nothing to release.
  ov_callbacks callbacks{
      [](void* out, size_t size, size_t count, void* source) -> size_t {
        auto* c = static_cast<Cursor*>(source);
        // Cut to what is left, so at the end of the stream this gives 0, which vorbisfile takes as
        // the end of the file.
        const size_t n = std::min(size * count, c->bytes->size() - c->position);
        std::memcpy(out, c->bytes->data() + c->position, n);
        c->position += n;
        return n;
      },
      [](void* source, ogg_int64_t offset, int whence) -> int {
        auto* c = static_cast<Cursor*>(source);
        const int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? static_cast<int64_t>(c->position)
                                                                           : static_cast<int64_t>(c->bytes->size());
        // Clamped to the stream, which keeps the subtraction in the read callback from wrapping
        // below zero.
        c->position = static_cast<size_t>(std::clamp<int64_t>(base + offset, 0, static_cast<int64_t>(c->bytes->size())));
        return 0;
      },
      nullptr,
      [](void* source) -> long { return static_cast<long>(static_cast<Cursor*>(source)->position); }};
  OggVorbis_File file;
  if (ov_open_callbacks(&cursor, &file, nullptr, 0, callbacks) < 0) {
    return 0;
  }
  std::vector<char> buffer(4096);
  uint64_t total = 0;
  int section = 0;
  // ov_read gives 0 at the end and a negative number on an error, and both stop the loop. The max
  // keeps a negative result from being added as a huge unsigned number.
  for (long got = 1; got > 0; total += static_cast<uint64_t>(std::max(got, 0L))) {
    got = ov_read(&file, buffer.data(), static_cast<int>(buffer.size()), 0, 2, 1, &section);
  }
  ov_clear(&file);
  return total;
}

void BM_OggSource(benchmark::State& state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(DecodeWithSource());
  }
}
BENCHMARK(BM_OggSource)->Unit(benchmark::kMillisecond);

void BM_Vorbisfile(benchmark::State& state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(DecodeWithVorbisfile());
  }
}
BENCHMARK(BM_Vorbisfile)->Unit(benchmark::kMillisecond);

// Audio seconds decoded per CPU second, best of three runs.
template <typename Decode>
double Factor(Decode decode) {
  double best = 0;
  for (int run = 0; run < 3; ++run) {
    const double start = ThreadSeconds();
    benchmark::DoNotOptimize(decode());
    // 30 s of audio decoded in 0.1 s of processor time gives 300. The highest of the three is the
    // run least disturbed.
    best = std::max(best, kSeconds / (ThreadSeconds() - start));
  }
  return best;
}

}  // namespace

void PrintOggFactor() {
  // Encodes the tone now, so that the first timed run doesn't pay for it.
  Stream();
  const double source = Factor(DecodeWithSource);
  const double vorbisfile = Factor(DecodeWithVorbisfile);
  std::printf("ogg decode: %.0f times real time (vorbisfile alone: %.0f times real time)\n", source, vorbisfile);
}
