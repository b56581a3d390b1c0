// The reference frame: a 1024 x 768 opaque background, 80 alpha-blended
// 128 x 128 sprites with bilinear filtering, then 20 more rotated by 30
// degrees and scaled 1.5 times. Drawn through the display device as the
// renderer draws (pre-transformed quads through DrawPrimitive, 2-D block
// states) and through SDL2's software renderer with the same textures and
// blend; prints the medians and their ratio, the frame on several threads
// against one core (with a NOTE and this run's profile when it misses its
// aim of 0.4), then the cost of presenting.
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

#include "median.h"
#include "reference_frame_scene.h"

namespace {

using namespace host::display;
using namespace reference_frame;
using raster::RenderState;
using raster::TextureStageState;

// Passed to DrawPrimitive as raw bytes described by fvf::kTLVertex, so the order and size of the
// fields must match that format: eight 4-byte fields, 32 bytes a vertex.
struct TLVertex {
  float x, y, z, rhw;
  uint32_t diffuse, specular;
  float u, v;
};

// The reference frame drawn through the display device with a given number of threads. The
// constructor makes the surfaces and sets the states that hold for the whole frame; Draw changes
// only the blending switch and the texture, so it can be repeated for timing.
class DeviceScene {
 public:
  // The presenter is null: this scene draws into its own target surface and is never flipped, so
  // the frame times hold no presenting.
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
    // Together with GREATEREQUAL this drops pixels whose alpha is 0, such as the sprite's corners
    // outside its disc.
    device->SetRenderState(RenderState::ALPHAREF, 1);
    device->SetRenderState(RenderState::ALPHAFUNC, static_cast<uint32_t>(raster::Compare::GREATEREQUAL));
    // Ordinary transparency: source * alpha + destination * (1 - alpha), which the SDL scene gets
    // from SDL_BLENDMODE_BLEND.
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
    // The background is opaque and covers the target, so it is copied without blending and wipes
    // the previous frame.
    device->SetRenderState(RenderState::ALPHABLENDENABLE, 0);
    device->SetTexture(0, background);
    Quad({0, 0, 0, 1}, kWidth, kHeight);
    device->SetRenderState(RenderState::ALPHABLENDENABLE, 1);
    device->SetTexture(0, sprite);
    // Sprites overlap and blending depends on order, so they must be drawn in the order of the
    // list, as SdlScene does.
    for (const Placement& p : placements) Quad(p, kSprite, kSprite);
    device->EndScene();
    // Part of the timed frame. The work times and wake delays that main asks the parallel device
    // for are those of its last Finish.
    device->Finish();
  }

  std::vector<uint32_t> Pixels() const { return target->ReadArgb(); }

  // Members are destroyed in reverse order: the raster device before its surfaces, and those
  // before the display and the system they came from. Keep this order when adding members.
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
    // Copied row by row because the surface's pitch may be larger than the w * 4 bytes of a packed
    // row.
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
    // A sprite at x = 97 has its left and right corners at 97 and 225, which become 96.5 and 224.5
    // here.
    for (int i = 0; i < 4; ++i) v[i] = {c[i][0] - 0.5f, c[i][1] - 0.5f, 0.1f, 1.0f, 0xFFFFFFFFu, 0xFF000000u, uv[i][0], uv[i][1]};
    // A fan over four corners gives the triangles 0-1-2 and 0-2-3, so the corners must run round
    // the edge, as Corners lists them.
    device->DrawPrimitive(raster::PrimitiveType::TRIANGLEFAN, raster::fvf::kTLVertex, {v, sizeof v}, 4);
  }
};

}  // namespace

int main() {
  // SDL reads this hint when a texture is created, so it is set before any exists. SdlScene also
  // sets the scale mode of each of its textures itself, which is how its nearest-sampling variant
  // differs.
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
  // No subsystem is started: a software renderer on a memory surface needs no video. Video is
  // started further down, only when a display is named.
  if (SDL_Init(0) != 0) {
    std::fprintf(stderr, "SDL_Init failed: %s\n", SDL_GetError());
    return 1;
  }
  const unsigned asked = raster::RasterDevice::DefaultThreadCount();
  DeviceScene single(1), parallel(asked);
  // The device may run with fewer threads than asked for, so the figures use the number it
  // reports.
  const unsigned threads = parallel.device->ThreadCount();
  PrintDisplayThreads(threads, asked);
  SdlScene sdl;
  // The pictures are compared pixel for pixel from the two targets, each of which holds its
  // scene's last frame.
  const bool same = CompareWithSdl([&] { single.Draw(); }, [&] { parallel.Draw(); }, sdl,
                                   [&] { return single.Pixels() == parallel.Pixels(); }, threads,
                                   [&] { return parallel.device->LastFinishWorkTimes(); },
                                   [&] { return parallel.device->LastFinishWakeDelays(); });

  // Presenting: the memory presenter copies the front buffer out.
  auto presenter = std::make_shared<memory::MemoryPresenter>(2);
  // A separate system with a presenter, since those of the two scenes have none to flip into.
  DisplaySystem system(DefaultDisplayConfig(), presenter);
  std::unique_ptr<DisplayDevice> display;
  system.CreateDevice(0, display);
  display->SetCooperativeLevel(1, cooperative::kFullScreen | cooperative::kExclusive);
  display->SetDisplayMode(1024, 768, 32);
  std::shared_ptr<Surface> front;
  // The description gives no size; the 1024 x 768 of the printed figure comes from the display
  // mode set above, so the mode must be set first.
  display->CreateSurface({0, 0, PixelFormat::kX8R8G8B8,
                          surface_caps::kPrimarySurface | surface_caps::kFlip | surface_caps::kComplex},
                         front, 1);
  const double presentMs = bench::MedianTime(kFrames, [&] { front->Flip(); });
  std::printf("present 1024x768 (flip into the memory presenter): %.3f ms\n", presentMs);

  // The SDL2 presenter, when there is a display to show a window on.
  if (DisplayIsNamed() && SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
    SDL_Window* window = SDL_CreateWindow("bench", 0, 0, kWidth, kHeight, SDL_WINDOW_HIDDEN);
    // Without a window the presenter stays null and the measurement is skipped.
    std::shared_ptr<sdl::SdlPresenter> sdlPresenter = window ? sdl::SdlPresenter::Create(window) : nullptr;
    if (sdlPresenter) {
      // Declared inside this block so that the system, display and surface are gone before the
      // presenter is released and the window destroyed.
      DisplaySystem sdlSystem(DefaultDisplayConfig(), sdlPresenter);
      std::unique_ptr<DisplayDevice> sdlDisplay;
      sdlSystem.CreateDevice(0, sdlDisplay);
      sdlDisplay->SetCooperativeLevel(1, cooperative::kFullScreen | cooperative::kExclusive);
      sdlDisplay->SetDisplayMode(1024, 768, 32);
      std::shared_ptr<Surface> sdlFront;
      sdlDisplay->CreateSurface({0, 0, PixelFormat::kX8R8G8B8,
                                 surface_caps::kPrimarySurface | surface_caps::kFlip | surface_caps::kComplex},
                                sdlFront, 1);
      const double sdlPresentMs = bench::MedianTime(kFrames, [&] { sdlFront->Flip(); });
      std::printf("present 1024x768 (flip into the SDL2 presenter): %.3f ms\n", sdlPresentMs);
    }
    // The presenter was made from the window, so it is let go first.
    sdlPresenter.reset();
    if (window) SDL_DestroyWindow(window);
  } else {
    std::printf("present 1024x768 (SDL2 presenter): no display\n");
  }
  SDL_Quit();
  // The exit status reports only whether both thread counts drew the same picture; a missed time
  // aim doesn't fail the run.
  return same ? 0 : 1;
}
