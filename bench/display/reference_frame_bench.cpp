// The reference frame: a 1024 x 768 opaque background, 80 alpha-blended
// 128 x 128 sprites with bilinear filtering, then 20 more rotated by 30
// degrees and scaled 1.5 times. Drawn through the display device as the
// renderer draws (pre-transformed quads through DrawPrimitive, 2-D block
// states) and through SDL2's software renderer with the same textures and
// blend; prints the medians and their ratio, then the cost of presenting.
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include "host/display/caps.h"
#include "host/display/display_system.h"
#include "host/display/memory/memory_presenter.h"
#include "host/display/raster/raster_device.h"
#include "host/display/sdl/sdl_presenter.h"
#include "host/display/surface.h"

namespace {

using namespace host::display;
using raster::RenderState;
using raster::TextureStageState;

constexpr int kWidth = 1024, kHeight = 768, kSprite = 128;
constexpr int kFrames = 60;

struct TLVertex {
  float x, y, z, rhw;
  uint32_t diffuse, specular;
  float u, v;
};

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
      const float dx = x - 63.5f, dy = y - 63.5f;
      const float d = std::sqrt(dx * dx + dy * dy) / 64.0f;
      const uint32_t a = d >= 1.0f ? 0u : static_cast<uint32_t>((1.0f - d) * 255.0f);
      p[static_cast<size_t>(y) * kSprite + x] = a << 24 | (200u << 16) | ((x * 2) << 8) | (255 - y);
    }
  }
  return p;
}

struct Placement {
  float x, y, angle, scale;
};

std::vector<Placement> Placements() {
  std::vector<Placement> out;
  for (int i = 0; i < 80; ++i) {
    out.push_back({static_cast<float>((i * 97) % (kWidth - kSprite)), static_cast<float>((i * 53) % (kHeight - kSprite)),
                   0.0f, 1.0f});
  }
  for (int i = 0; i < 20; ++i) {
    out.push_back({static_cast<float>(40 + (i * 131) % (kWidth - 260)), static_cast<float>(40 + (i * 71) % (kHeight - 260)),
                   30.0f, 1.5f});
  }
  return out;
}

// The four corners of a sprite quad on the screen (top-left, top-right,
// bottom-right, bottom-left), rotated about its centre.
void Corners(const Placement& p, float w, float h, float out[4][2]) {
  const float cx = p.x + w * p.scale / 2, cy = p.y + h * p.scale / 2;
  const float a = p.angle * 3.14159265f / 180.0f, c = std::cos(a), s = std::sin(a);
  const float hw = w * p.scale / 2, hh = h * p.scale / 2;
  const float local[4][2] = {{-hw, -hh}, {hw, -hh}, {hw, hh}, {-hw, hh}};
  for (int i = 0; i < 4; ++i) {
    out[i][0] = cx + local[i][0] * c - local[i][1] * s;
    out[i][1] = cy + local[i][0] * s + local[i][1] * c;
  }
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

double Ms(std::chrono::steady_clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

class DeviceScene {
 public:
  explicit DeviceScene(unsigned threads) : system(DefaultDisplayConfig(), nullptr) {
    system.CreateDevice(0, display);
    target = Make(kWidth, kHeight, PixelFormat::kX8R8G8B8, surface_caps::k3DDevice);
    background = Texture(kWidth, kHeight, PixelFormat::kX8R8G8B8, BackgroundPixels());
    sprite = Texture(kSprite, kSprite, PixelFormat::kA8R8G8B8, SpritePixels());
    display->Create3DDevice(0, target, device);
    device->SetThreadCount(threads);
    // The states of the renderer's 2-D block.
    device->SetRenderState(RenderState::ZENABLE, 0);
    device->SetRenderState(RenderState::LIGHTING, 0);
    device->SetRenderState(RenderState::CULLMODE, static_cast<uint32_t>(raster::Cull::NONE));
    device->SetRenderState(RenderState::ALPHATESTENABLE, 1);
    device->SetRenderState(RenderState::ALPHAREF, 1);
    device->SetRenderState(RenderState::ALPHAFUNC, static_cast<uint32_t>(raster::Compare::GREATEREQUAL));
    device->SetRenderState(RenderState::SRCBLEND, static_cast<uint32_t>(raster::Blend::SRCALPHA));
    device->SetRenderState(RenderState::DESTBLEND, static_cast<uint32_t>(raster::Blend::INVSRCALPHA));
    device->SetTextureStageState(0, TextureStageState::MAGFILTER, 2);
    device->SetTextureStageState(0, TextureStageState::MINFILTER, 2);
    device->SetTextureStageState(0, TextureStageState::ADDRESS, 3);
    device->SetTextureStageState(0, TextureStageState::ALPHAOP, 4);
    device->SetTextureStageState(0, TextureStageState::ALPHAARG2, 0);
  }

  void Draw() {
    device->BeginScene();
    device->SetRenderState(RenderState::ALPHABLENDENABLE, 0);
    device->SetTexture(0, background);
    Quad({0, 0, 0, 1}, kWidth, kHeight);
    device->SetRenderState(RenderState::ALPHABLENDENABLE, 1);
    device->SetTexture(0, sprite);
    for (const Placement& p : placements) Quad(p, kSprite, kSprite);
    device->EndScene();
  }

  std::vector<uint32_t> Pixels() const { return target->ReadArgb(); }

  DisplaySystem system;
  std::unique_ptr<DisplayDevice> display;
  std::shared_ptr<Surface> target, background, sprite;
  std::unique_ptr<raster::RasterDevice> device;
  std::vector<Placement> placements = Placements();

 private:
  std::shared_ptr<Surface> Make(uint32_t w, uint32_t h, PixelFormat f, uint32_t caps) {
    std::shared_ptr<Surface> s;
    display->CreateSurface({w, h, f, caps}, s);
    return s;
  }

  std::shared_ptr<Surface> Texture(uint32_t w, uint32_t h, PixelFormat f, const std::vector<uint32_t>& pixels) {
    auto s = Make(w, h, f, surface_caps::kTexture);
    LockedArea area;
    s->Lock(nullptr, area);
    for (uint32_t y = 0; y < h; ++y) std::memcpy(area.bits + static_cast<size_t>(y) * area.pitch, &pixels[y * w], w * 4);
    s->Unlock();
    return s;
  }

  // The renderer's quads: corners on pixel coordinates shifted by the
  // half-pixel texel offset, opaque white vertex colour.
  void Quad(const Placement& p, float w, float h) {
    float c[4][2];
    Corners(p, w, h, c);
    const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    TLVertex v[4];
    for (int i = 0; i < 4; ++i) v[i] = {c[i][0] - 0.5f, c[i][1] - 0.5f, 0.1f, 1.0f, 0xFFFFFFFFu, 0xFF000000u, uv[i][0], uv[i][1]};
    device->DrawPrimitive(raster::PrimitiveType::TRIANGLEFAN, raster::fvf::kTLVertex, {v, sizeof v}, 4);
  }
};

class SdlScene {
 public:
  SdlScene() {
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
  SDL_Texture* Texture(std::vector<uint32_t>& pixels, int w, int h, SDL_BlendMode mode) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), w, h, 32, w * 4, SDL_PIXELFORMAT_ARGB8888);
    SDL_Texture* t = SDL_CreateTextureFromSurface(renderer, s);
    SDL_FreeSurface(s);
    SDL_SetTextureBlendMode(t, mode);
    SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
    return t;
  }
};

template <typename F>
double TimeMs(F&& draw) {
  const auto start = std::chrono::steady_clock::now();
  draw();
  return Ms(std::chrono::steady_clock::now() - start);
}

template <typename F>
double MedianMs(F&& draw, int frames) {
  std::vector<double> times;
  draw();  // warm up
  for (int i = 0; i < frames; ++i) times.push_back(TimeMs(draw));
  return Median(times);
}

}  // namespace

int main() {
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
  if (SDL_Init(0) != 0) {
    std::fprintf(stderr, "SDL_Init failed: %s\n", SDL_GetError());
    return 1;
  }
  const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
  DeviceScene single(1), parallel(threads);
  SdlScene sdl;
  // The three take turns frame by frame, so that a busy machine slows them
  // alike.
  std::vector<double> singleTimes, parallelTimes, sdlTimes;
  single.Draw();
  parallel.Draw();
  sdl.Draw();
  for (int i = 0; i < kFrames; ++i) {
    singleTimes.push_back(TimeMs([&] { single.Draw(); }));
    parallelTimes.push_back(TimeMs([&] { parallel.Draw(); }));
    sdlTimes.push_back(TimeMs([&] { sdl.Draw(); }));
  }
  const double singleMs = Median(singleTimes), parallelMs = Median(parallelTimes), sdlMs = Median(sdlTimes);
  const bool same = single.Pixels() == parallel.Pixels();
  // The renderer may use several cores only because the picture is the same.
  const double deviceMs = same ? std::min(singleMs, parallelMs) : singleMs;
  std::printf("reference frame: renderer %.3f ms, SDL2 software %.3f ms, ratio %.3f\n", deviceMs, sdlMs,
              deviceMs / sdlMs);
  std::printf("  (one core %.3f ms, %u threads %.3f ms; the %u-thread picture %s the one-core picture)\n", singleMs,
              threads, parallelMs, threads, same ? "is identical to" : "DIFFERS from");

  // Presenting: the memory presenter copies the front buffer out.
  auto presenter = std::make_shared<memory::MemoryPresenter>(2);
  DisplaySystem system(DefaultDisplayConfig(), presenter);
  std::unique_ptr<DisplayDevice> display;
  system.CreateDevice(0, display);
  display->SetCooperativeLevel(1, cooperative::kFullScreen | cooperative::kExclusive);
  display->SetDisplayMode(1024, 768, 32);
  std::shared_ptr<Surface> front;
  display->CreateSurface({0, 0, PixelFormat::kX8R8G8B8,
                          surface_caps::kPrimarySurface | surface_caps::kFlip | surface_caps::kComplex},
                         front, 1);
  const double presentMs = MedianMs([&] { front->Flip(); }, kFrames);
  std::printf("present 1024x768 (flip into the memory presenter): %.3f ms\n", presentMs);

  // The SDL2 presenter, when there is a display to show a window on.
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
    SDL_Window* window = SDL_CreateWindow("bench", 0, 0, kWidth, kHeight, SDL_WINDOW_HIDDEN);
    std::shared_ptr<sdl::SdlPresenter> sdlPresenter = window ? sdl::SdlPresenter::Create(window) : nullptr;
    if (sdlPresenter) {
      DisplaySystem sdlSystem(DefaultDisplayConfig(), sdlPresenter);
      std::unique_ptr<DisplayDevice> sdlDisplay;
      sdlSystem.CreateDevice(0, sdlDisplay);
      sdlDisplay->SetCooperativeLevel(1, cooperative::kFullScreen | cooperative::kExclusive);
      sdlDisplay->SetDisplayMode(1024, 768, 32);
      std::shared_ptr<Surface> sdlFront;
      sdlDisplay->CreateSurface({0, 0, PixelFormat::kX8R8G8B8,
                                 surface_caps::kPrimarySurface | surface_caps::kFlip | surface_caps::kComplex},
                                sdlFront, 1);
      const double sdlPresentMs = MedianMs([&] { sdlFront->Flip(); }, kFrames);
      std::printf("present 1024x768 (flip into the SDL2 presenter): %.3f ms\n", sdlPresentMs);
    }
    sdlPresenter.reset();
    if (window) SDL_DestroyWindow(window);
  } else {
    std::printf("present 1024x768 (SDL2 presenter): no display\n");
  }
  SDL_Quit();
  return same ? 0 : 1;
}
