// The reference frame (see reference_frame_scene.h) drawn THROUGH THE
// ENGINE'S RENDERER: a windowed 1024 x 768 display on the memory device, a
// 2-D block, the background drawn opaque and each sprite as a textured quad
// built by the vertex-set helper, rotated and scaled by its matrix, blended
// with the normal blend mode and bilinear filtering. The same frame through
// SDL2's software renderer in the same run; prints the medians and their
// ratio, then the cost of presenting a frame through the renderer.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <thread>

#include "core/render/renderer/trenderer.h"
#include "host/display/caps.h"
#include "host/display/display_system.h"
#include "host/display/memory/memory_presenter.h"
#include "host/display/sdl/sdl_presenter.h"
#include "host/window/memory/memory_window_backend.h"
#include "host/window/window_system.h"
#include "reference_frame_scene.h"
#include "support/idle_display_host.h"

namespace {

using namespace reference_frame;
using host::display::PixelFormat;
using host::display::Surface;

class RendererScene {
 public:
  RendererScene(std::shared_ptr<host::display::Presenter> presenter, unsigned threads)
      : system(Machine(), std::move(presenter)),
        windows(std::make_unique<host::window::MemoryWindowBackend>()) {
    host::window::WindowDesc desc;
    desc.title = "bench";
    desc.placement = {0, 0, kWidth, kHeight};
    window = windows.CreateWindow(desc);
    renderer = std::make_unique<TRenderer>(system, windows, platform, settings);
    renderer->Display().SetGameWindow(window);
    renderer->Display().SetDisplay(kWidth, kHeight, false, false, false, false);
    renderer->SetViewport(TRect(0, 0, kWidth, kHeight));
    renderer->Display().Context().GetDevice()->SetThreadCount(threads);
    background = Texture(kWidth, kHeight, PixelFormat::kX8R8G8B8, BackgroundPixels());
    sprite = Texture(kSprite, kSprite, PixelFormat::kA8R8G8B8, SpritePixels());
  }

  bool Ready() const { return renderer->Display().IsDisplayReady(); }

  void Draw(bool present) {
    renderer->BeginDraw(false);
    renderer->Begin2d();
    renderer->SetBlendMode(TBlendMode::kBlendOpaque);
    renderer->Display().SelectTextureSurface(background);
    Quad({0, 0, 0, 1}, kWidth, kHeight);
    renderer->SetBlendMode(TBlendMode::kBlendNormal);
    renderer->Display().SelectTextureSurface(sprite);
    for (const Placement& p : placements) Quad(p, kSprite, kSprite);
    renderer->End2d();
    renderer->EndDraw(present);
  }

  // An empty frame, presented or not: the difference is what presenting
  // costs (the software mouse image step, the copy into the front buffer
  // and the presenter's show).
  void EmptyFrame(bool present) {
    renderer->BeginDraw(false);
    renderer->EndDraw(present);
  }

  std::vector<uint32_t> Pixels() const { return renderer->Display().Context().GetBackBuffer()->ReadArgb(); }

 private:
  static host::display::DisplayConfig Machine() {
    host::display::DisplayConfig config = host::display::DefaultDisplayConfig();
    config.desktop = {1920, 1200, 32, 60};
    return config;
  }

  std::shared_ptr<Surface> Texture(uint32_t w, uint32_t h, PixelFormat format, const std::vector<uint32_t>& pixels) {
    std::shared_ptr<Surface> s;
    renderer->Display().Context().GetDirectDraw()->CreateSurface({w, h, format, host::display::surface_caps::kTexture},
                                                                 s);
    host::display::LockedArea area;
    s->Lock(nullptr, area);
    for (uint32_t y = 0; y < h; ++y) std::memcpy(area.bits + static_cast<size_t>(y) * area.pitch, &pixels[y * w], w * 4);
    s->Unlock();
    return s;
  }

  // A sprite as the engine's texture drawing makes it: the image's corners
  // around its centre, rotated and scaled by the draw matrix, moved to the
  // sprite's centre, opaque white.
  void Quad(const Placement& p, float w, float h) {
    const float a = p.angle * 3.14159265f / 180.0f, c = std::cos(a) * p.scale, s = std::sin(a) * p.scale;
    TVec2 corners[4] = {{-w / 2, -h / 2}, {w / 2, -h / 2}, {w / 2, h / 2}, {-w / 2, h / 2}};
    const TVec2 uv[2] = {{0, 0}, {1, 1}};
    const float white[3] = {1, 1, 1};
    TColoredVertex quad[4];
    TVertexSet::BuildTexturedQuad(TVec2(p.x + w * p.scale / 2, p.y + h * p.scale / 2), quad, corners, uv,
                                  TMatrix3(c, s, 0, -s, c, 0, 0, 0, 1), 1.0f, white);
    renderer->DrawVertices(host::display::raster::PrimitiveType::TRIANGLEFAN, TVertexSet::CreateFormat2(quad, 4));
  }

  host::display::DisplaySystem system;
  host::window::WindowSystem windows;
  host::window::WindowHandle window{};
  IdleDisplayHost platform;
  TSettingsStore settings;
  std::unique_ptr<TRenderer> renderer;
  std::shared_ptr<Surface> background, sprite;
  std::vector<Placement> placements = Placements();
};

}  // namespace

int main() {
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
  if (SDL_Init(0) != 0) {
    std::fprintf(stderr, "SDL_Init failed: %s\n", SDL_GetError());
    return 1;
  }
  const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
  auto memory = std::make_shared<host::display::memory::MemoryPresenter>(2);
  RendererScene single(memory, 1), parallel(memory, threads);
  if (!single.Ready() || !parallel.Ready()) {
    std::fprintf(stderr, "the display did not open\n");
    return 1;
  }
  SdlScene sdl;
  const bool same = CompareWithSdl([&] { single.Draw(false); }, [&] { parallel.Draw(false); }, sdl,
                                   [&] { return single.Pixels() == parallel.Pixels(); }, threads);

  // Presenting through the renderer.
  auto presentMs = [](RendererScene& scene) {
    return std::max(0.0, MedianMs([&] { scene.EmptyFrame(true); }, kFrames) -
                             MedianMs([&] { scene.EmptyFrame(false); }, kFrames));
  };
  std::printf("present 1024x768 through the renderer (memory presenter): %.3f ms\n", presentMs(parallel));
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
    SDL_Window* window = SDL_CreateWindow("bench", 0, 0, kWidth, kHeight, SDL_WINDOW_HIDDEN);
    std::shared_ptr<host::display::sdl::SdlPresenter> sdlPresenter =
        window ? host::display::sdl::SdlPresenter::Create(window) : nullptr;
    if (sdlPresenter) {
      RendererScene shown(sdlPresenter, threads);
      std::printf("present 1024x768 through the renderer (SDL2 presenter): %.3f ms\n", presentMs(shown));
    }
    sdlPresenter.reset();
    if (window) SDL_DestroyWindow(window);
  } else {
    std::printf("present 1024x768 through the renderer (SDL2 presenter): no display\n");
  }
  SDL_Quit();
  return same ? 0 : 1;
}
