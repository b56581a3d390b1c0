#pragma once

// The reference frame of the display benchmarks: a 1024 x 768 opaque
// background, 80 alpha-blended 128 x 128 sprites with bilinear filtering,
// then 20 more rotated by 30 degrees and scaled 1.5 times; and the same
// frame drawn by SDL2's software renderer with the same textures and blend.
#include <SDL.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace reference_frame {

constexpr int kWidth = 1024, kHeight = 768, kSprite = 128;
constexpr int kFrames = 60;

std::vector<uint32_t> BackgroundPixels();
std::vector<uint32_t> SpritePixels();

struct Placement {
  float x, y, angle, scale;
};
std::vector<Placement> Placements();

// The four corners of a sprite quad on the screen (top-left, top-right,
// bottom-right, bottom-left), rotated about its centre.
void Corners(const Placement& p, float w, float h, float out[4][2]);

// Whether a display is named (DISPLAY or WAYLAND_DISPLAY) for SDL2's window,
// as the game decides. Without one SDL2 is not asked to look for a display:
// its search prints the display libraries' complaints amid the figures.
bool DisplayIsNamed();

// The frame through SDL2's software renderer on a memory surface, its
// textures filtered linearly or (SDL2's default settings) sampled nearest.
enum class SdlFilter { kLinear, kDefault };

class SdlScene {
 public:
  explicit SdlScene(SdlFilter filter = SdlFilter::kLinear) : filter(filter) {
    surface = SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, 32, SDL_PIXELFORMAT_ARGB8888);
    renderer = SDL_CreateSoftwareRenderer(surface);
    auto bg = BackgroundPixels();
    auto sp = SpritePixels();
    background = Texture(bg, kWidth, kHeight, SDL_BLENDMODE_NONE);
    sprite = Texture(sp, kSprite, kSprite, SDL_BLENDMODE_BLEND);
  }
  ~SdlScene() {
    SDL_DestroyTexture(sprite);
    SDL_DestroyTexture(background);
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(surface);
  }

  void Draw() {
    SDL_RenderCopy(renderer, background, nullptr, nullptr);
    for (const Placement& p : placements) {
      const int size = static_cast<int>(kSprite * p.scale);
      const SDL_Rect dst{static_cast<int>(p.x), static_cast<int>(p.y), size, size};
      if (p.angle == 0.0f) {
        SDL_RenderCopy(renderer, sprite, nullptr, &dst);
      } else {
        SDL_RenderCopyEx(renderer, sprite, nullptr, &dst, p.angle, nullptr, SDL_FLIP_NONE);
      }
    }
    SDL_RenderFlush(renderer);
  }

  SDL_Surface* surface = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* background = nullptr;
  SDL_Texture* sprite = nullptr;
  std::vector<Placement> placements = Placements();

 private:
  SdlFilter filter;

  SDL_Texture* Texture(std::vector<uint32_t>& pixels, int w, int h, SDL_BlendMode mode) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), w, h, 32, w * 4, SDL_PIXELFORMAT_ARGB8888);
    SDL_Texture* t = SDL_CreateTextureFromSurface(renderer, s);
    SDL_FreeSurface(s);
    SDL_SetTextureBlendMode(t, mode);
    SDL_SetTextureScaleMode(t, filter == SdlFilter::kLinear ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
    return t;
  }
};

// Times the frame drawn on one core and on `threads` against SDL2's with
// linear filtering (`sdl`) and at its default settings, the four taking
// turns frame by frame so that a busy machine slows them alike, and prints
// the medians and their ratios: one core against the default settings
// ("reference frame: renderer <ms> ms (one core), SDL2 software <ms> ms
// (default settings), ratio <r>"), then the faster of one core and
// `threads` against linear filtering ("reference frame: renderer <ms> ms,
// SDL2 software <ms> ms, ratio <r>"), and `threads` against one core
// ("frame on <n> threads: <ms> ms, one core <ms> ms, ratio <r>"). Several
// cores count only when `samePicture` says both drew the same pixels;
// answers that. `bandTimes` gives the processor time of each piece of work
// the threads shared in the last parallel frame, `wakeDelays` how long the
// woken threads took to start on it (see FreeCoresLine).
bool CompareWithSdl(const std::function<void()>& single, const std::function<void()>& parallel, SdlScene& sdl,
                    const std::function<bool()>& samePicture, unsigned threads,
                    const std::function<std::vector<double>()>& bandTimes,
                    const std::function<std::vector<double>()>& wakeDelays);

// Prints "display threads: <n> (<where the number came from>)": `threads`
// is what the parallel device runs with; `asked` what it was given, chosen
// as a game's display chooses it (ENGINE_DISPLAY_THREADS, else the
// processors this process may use, up to four).
void PrintDisplayThreads(unsigned threads, unsigned asked);

// The most a frame on several threads may take against one core's.
constexpr double kThreadsAim = 0.4;

// What a frame on `threads` threads takes on free cores, from processor
// times that a loaded machine disturbs little: the frame's work outside the
// threads' shared pieces (`parallelCpu` less the pieces' sum) plus the
// pieces dealt to the threads as they come free, in order (as the device's
// threads take them), against one core's `singleCpu`. Prints
//   (processor time: <n> threads together <ms> ms, one core <ms> ms; on free cores about <ms> ms, ratio <r>)
// and, when the wall-clock ratio `wallRatio` (of `wallMs`) misses
// kThreadsAim, a NOTE that says so and a profile line with this run's
// times: the work outside the shared pieces, the shared work, the longest piece,
// the free-cores estimate, how long the woken threads took to start
// (`wakeDelays`, each frame's) and the machine's load.
void FreeCoresLine(unsigned threads, const std::vector<double>& parallelCpu,
                   const std::vector<std::vector<double>>& bandTimes, const std::vector<double>& singleCpu,
                   const std::vector<std::vector<double>>& wakeDelays, double wallMs, double wallRatio,
                   const char* frame);

}  // namespace reference_frame
