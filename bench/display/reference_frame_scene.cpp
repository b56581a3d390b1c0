/*
 * Generates the textures and placements of the reference frame, then times the drawing functions
 * it is handed and prints how they compare. The pixels and placements are computed from fixed
 * formulas, so each renderer starts from the same input on every run. CompareWithSdl measures in
 * two rounds: wall-clock times with the four drawers taking turns, then processor times of the
 * one-core and threaded frames. The second round's lists go to FreeCoresLine, which estimates the
 * threaded frame on an idle machine and explains a missed aim. Band times and wake delays describe
 * only the latest threaded frame, so they must be fetched before the next one is drawn.
 */
#include "reference_frame_scene.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "host/display/raster/thread_count.h"
#include "host/os/processors.h"
#include "median.h"

namespace reference_frame {

// Red grows with x, green with y, and blue is an XOR pattern between 64 and 127, so a shifted or
// swapped texture shows. Pixel (512, 384) has red 512 * 255 / 1024 = 127, green 127 and blue 64:
// 0xFF7F7F40.
std::vector<uint32_t> BackgroundPixels() {
  std::vector<uint32_t> p(static_cast<size_t>(kWidth) * kHeight);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      p[static_cast<size_t>(y) * kWidth + x] = 0xFF000000u | ((x * 255 / kWidth) << 16) | ((y * 255 / kHeight) << 8) |
                                               (((x ^ y) & 0x3F) + 64);
    }
  }
  return p;
}

std::vector<uint32_t> SpritePixels() {
  std::vector<uint32_t> p(static_cast<size_t>(kSprite) * kSprite);
  for (int y = 0; y < kSprite; ++y) {
    for (int x = 0; x < kSprite; ++x) {
      // The centre of a 128-pixel side lies between pixels 63 and 64.
      const float dx = x - 63.5f, dy = y - 63.5f;
      const float d = std::sqrt(dx * dx + dy * dy) / 64.0f;
      // Alpha fades from the centre to 0 at a radius of 64 pixels: 252 at (63, 63), 0 at the
      // corners. The test for d >= 1 also keeps a negative value from being converted to unsigned.
      const uint32_t a = d >= 1.0f ? 0u : static_cast<uint32_t>((1.0f - d) * 255.0f);
      p[static_cast<size_t>(y) * kSprite + x] = a << 24 | (200u << 16) | ((x * 2) << 8) | (255 - y);
    }
  }
  return p;
}

std::vector<Placement> Placements() {
  std::vector<Placement> out;
  for (int i = 0; i < 80; ++i) {
    // The remainders keep the whole sprite on the screen: x is at most 895, and 895 + 128 = 1023.
    // For i = 10 the place is (970 % 896, 530 % 640) = (74, 530).
    out.push_back({static_cast<float>((i * 97) % (kWidth - kSprite)), static_cast<float>((i * 53) % (kHeight - kSprite)),
                   0.0f, 1.0f});
  }
  for (int i = 0; i < 20; ++i) {
    // Scaled to 192 pixels and turned by 30 degrees, a sprite reaches about 35 pixels beyond its
    // unrotated box on each side. The offset of 40 covers that at the left and top; for these 20
    // values x is at most 739 and y at most 537, so the right and bottom edges hold too.
    out.push_back({static_cast<float>(40 + (i * 131) % (kWidth - 260)), static_cast<float>(40 + (i * 71) % (kHeight - 260)),
                   30.0f, 1.5f});
  }
  return out;
}

void Corners(const Placement& p, float w, float h, float out[4][2]) {
  // p.x and p.y are the top-left of the scaled quad before rotation, as in SdlScene's destination
  // rectangle. For (40, 40) at scale 1.5 the sprite's centre is (136, 136), and at 30 degrees its
  // top-left corner lands near (100.9, 4.9). With y pointing down, a positive angle turns
  // clockwise, as in SDL_RenderCopyEx.
  const float cx = p.x + w * p.scale / 2, cy = p.y + h * p.scale / 2;
  const float a = p.angle * 3.14159265f / 180.0f, c = std::cos(a), s = std::sin(a);
  const float hw = w * p.scale / 2, hh = h * p.scale / 2;
  const float local[4][2] = {{-hw, -hh}, {hw, -hh}, {hw, hh}, {-hw, hh}};
  for (int i = 0; i < 4; ++i) {
    out[i][0] = cx + local[i][0] * c - local[i][1] * s;
    out[i][1] = cy + local[i][0] * s + local[i][1] * c;
  }
}

namespace {

// The machine's load average over the last minute, 0 where it cannot be read.
double LoadAverage() {
  double load = 0;
  if (FILE* f = std::fopen("/proc/loadavg", "r")) {
    if (std::fscanf(f, "%lf", &load) != 1) load = 0;
    std::fclose(f);
  }
  return load;
}

}  // namespace

void FreeCoresLine(unsigned threads, const std::vector<double>& parallelCpu,
                   const std::vector<std::vector<double>>& bandTimes, const std::vector<double>& singleCpu,
                   const std::vector<std::vector<double>>& wakeDelays, double wallMs, double wallRatio,
                   const char* frame) {
  std::vector<double> freeCores, own, shared, longest;
  size_t pieces = 0;
  // Entry i of both lists is the same frame; the shorter list sets the end.
  for (size_t i = 0; i < parallelCpu.size() && i < bandTimes.size(); ++i) {
    // At least one entry, because min_element on an empty list would give nothing to add to.
    std::vector<double> busy(std::max(threads, 1u), 0.0);
    double sum = 0, most = 0;
    // Each piece goes to the thread with the least work so far. Pieces of 3, 2 and 2 ms on two
    // threads leave them with 3 and 4 ms, so the shared part takes 4 ms.
    for (double t : bandTimes[i]) {
      sum += t;
      most = std::max(most, t);
      *std::min_element(busy.begin(), busy.end()) += t;
    }
    // Processor time outside the pieces, kept from going below zero when the separately measured
    // times don't quite agree. With 10 ms in all and pieces of 7 ms it is 3 ms, and the 4 ms above
    // make an estimate of 7 ms.
    own.push_back(std::max(0.0, parallelCpu[i] - sum));
    shared.push_back(sum);
    longest.push_back(most);
    pieces = bandTimes[i].size();
    freeCores.push_back(own.back() + *std::max_element(busy.begin(), busy.end()));
  }
  const double one = bench::Median(singleCpu), free = bench::Median(freeCores);
  std::printf("  (processor time: %u threads together %.3f ms, one core %.3f ms; on free cores about %.3f ms, "
              "ratio %.2f)\n",
              threads, bench::Median(parallelCpu), one, free, free / one);
  if (wallRatio <= kThreadsAim) return;
  // Why, from this run's own times.
  const double ownMs = bench::Median(own), sharedMs = bench::Median(shared);
  // The last of the woken threads to start, in each frame.
  std::vector<double> lastStart;
  for (const std::vector<double>& delays : wakeDelays) {
    // Frames in which no thread was woken have no delay and are left out.
    if (!delays.empty()) lastStart.push_back(*std::max_element(delays.begin(), delays.end()));
  }
  std::sort(lastStart.begin(), lastStart.end());
  const double startMedian = bench::Median(lastStart);
  // For 60 frames this is index 54 of the sorted list. The index stays below the size for any list
  // that isn't empty.
  const double startP90 = lastStart.empty() ? 0.0 : lastStart[lastStart.size() * 9 / 10];
  std::printf("NOTE frame on %u threads (%s) misses its aim of at most %.2f in this run\n", threads, frame, kThreadsAim);
  std::printf("     profile: on free cores about %.3f ms, ratio %.2f, where the wall clock gave %.3f ms: the last "
              "woken thread started %.3f ms after it was woken (median; %.3f ms at the 90th percentile), time no "
              "processor time shows (a sleeping thread's processor must be woken, slow where idle processors "
              "halt, as on a virtual machine, or be taken from the machine's other programs: load average "
              "%.1f); the work outside the shared pieces (building and queueing the draws, waking the threads, "
              "waiting for them) %.3f ms, %.0f%% of one core's frame; the work the threads share (each draw set up once, "
              "then bands of rows: %zu pieces, the longest %.3f ms) %.3f ms; in all %+.0f%% processor time "
              "against one core's frame\n",
              free, free / one, wallMs, startMedian, startP90, LoadAverage(), ownMs, 100.0 * ownMs / one, pieces,
              bench::Median(longest), sharedMs, 100.0 * (sharedMs + ownMs - one) / one);
}

void PrintDisplayThreads(unsigned threads, unsigned asked) {
  using host::display::raster::kDisplayThreadsVariable;
  const char* setting = std::getenv(kDisplayThreadsVariable);
  // A setting that the chooser ignored doesn't count as the source; the line then names the
  // processors instead.
  const bool set = setting != nullptr &&
                   host::display::raster::ChooseDisplayThreadCount().ignoredSetting.empty();
  char source[160];
  if (set) {
    std::snprintf(source, sizeof source, "%s=%s", kDisplayThreadsVariable, setting);
  } else {
    std::snprintf(source, sizeof source, "%u processors usable by this process, up to %u",
                  host::os::UsableProcessorCount(),
                  host::display::raster::kMostDefaultDisplayThreads);
  }
  std::printf("display threads: %u (%s%s)\n", threads, source,
              threads < asked ? "; the system refused the others" : "");
}

bool CompareWithSdl(const std::function<void()>& single, const std::function<void()>& parallel, SdlScene& sdl,
                    const std::function<bool()>& samePicture, unsigned threads,
                    const std::function<std::vector<double>()>& bandTimes,
                    const std::function<std::vector<double>()>& wakeDelays) {
  // The second SDL scene, with nearest sampling, is needed only for this comparison.
  SdlScene nearest(SdlFilter::kDefault);
  std::vector<double> singleTimes, parallelTimes, sdlTimes, nearestTimes;
  // One untimed round first, so that costs paid only on a first draw stay out of the medians.
  single();
  parallel();
  sdl.Draw();
  nearest.Draw();
  for (int i = 0; i < kFrames; ++i) {
    singleTimes.push_back(bench::TimeOf(single));
    parallelTimes.push_back(bench::TimeOf(parallel));
    sdlTimes.push_back(bench::TimeOf([&] { sdl.Draw(); }));
    nearestTimes.push_back(bench::TimeOf([&] { nearest.Draw(); }));
  }
  const double singleMs = bench::Median(singleTimes), parallelMs = bench::Median(parallelTimes),
               sdlMs = bench::Median(sdlTimes);
  const double nearestMs = bench::Median(nearestTimes);
  const bool same = samePicture();
  // A threaded frame with a different picture isn't a valid result, so its time can't win here.
  const double ms = same ? std::min(singleMs, parallelMs) : singleMs;
  std::printf("reference frame: renderer %.3f ms (one core), SDL2 software %.3f ms (default settings), ratio %.3f\n",
              singleMs, nearestMs, singleMs / nearestMs);
  std::printf("reference frame: renderer %.3f ms, SDL2 software %.3f ms, ratio %.3f\n", ms, sdlMs, ms / sdlMs);
  std::printf("  (linear filtering; one core %.3f ms, %u threads %.3f ms; the %u-thread picture %s the one-core "
              "picture)\n",
              singleMs, threads, parallelMs, threads, same ? "is identical to" : "DIFFERS from");
  std::printf("frame on %u threads: %.3f ms, one core %.3f ms, ratio %.3f (aim: at most %.2f; reference frame 1024x768%s)\n",
              threads, parallelMs, singleMs, parallelMs / singleMs, kThreadsAim, same ? "" : "; the picture DIFFERS");
  // The work the threads do together against one core's, in processor
  // time: what the split costs, whatever the other programs leave free.
  std::vector<double> singleCpu, parallelCpu;
  std::vector<std::vector<double>> parallelThreads, parallelWakes;
  // A round of its own, so that reading the lists doesn't come between the wall-clock timings.
  // Both must be read straight after the threaded frame.
  for (int i = 0; i < kFrames; ++i) {
    singleCpu.push_back(bench::CpuTimeOf(single));
    parallelCpu.push_back(bench::CpuTimeOf(parallel));
    parallelThreads.push_back(bandTimes());
    parallelWakes.push_back(wakeDelays());
  }
  FreeCoresLine(threads, parallelCpu, parallelThreads, singleCpu, parallelWakes, parallelMs, parallelMs / singleMs,
                "reference frame");
  return same;
}

bool DisplayIsNamed() {
  for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* value = std::getenv(variable);
    // A variable that is set but empty counts as not set.
    if (value != nullptr && *value != '\0') return true;
  }
  return false;
}

}  // namespace reference_frame
