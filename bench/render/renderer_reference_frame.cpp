/*
 * Sets up a renderer on a window of its own and draws the same frame through it on each call. The
 * constructor makes the window, hands it to the display, sets the mode, and creates the two
 * textures last, because they come from that display's context. Draw then selects each texture
 * once and sends the background and the sprites through the same quad builder.
 */
#include "renderer_reference_frame.h"

#include <cmath>
#include <cstring>

#include "host/display/caps.h"
#include "host/window/memory/memory_window_backend.h"

namespace reference_frame {

using host::display::PixelFormat;
using host::display::Surface;

RendererReferenceFrame::RendererReferenceFrame(std::shared_ptr<host::display::Presenter> presenter, unsigned threads)
    : system(Machine(), std::move(presenter)), windows(std::make_unique<host::window::MemoryWindowBackend>()) {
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

void RendererReferenceFrame::Draw(bool present) {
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
  // EndDraw alone may leave primitives queued in the device, above all when nothing is presented;
  // this makes a timed call include their drawing.
  Finish();
}

void RendererReferenceFrame::EmptyFrame(bool present) {
  renderer->BeginDraw(false);
  renderer->EndDraw(present);
}

host::display::DisplayConfig RendererReferenceFrame::Machine() {
  host::display::DisplayConfig config = host::display::DefaultDisplayConfig();
  // The desktop size is fixed here, larger than the window, instead of being left to the default
  // configuration.
  config.desktop = {1920, 1200, 32, 60};
  return config;
}

std::shared_ptr<Surface> RendererReferenceFrame::Texture(uint32_t w, uint32_t h, PixelFormat format,
                                                         const std::vector<uint32_t>& pixels) {
  std::shared_ptr<Surface> s;
  renderer->Display().Context().GetDirectDraw()->CreateSurface({w, h, format, host::display::surface_caps::kTexture},
                                                               s);
  host::display::LockedArea area;
  s->Lock(nullptr, area);
  // Rows are copied one at a time because the surface's pitch, in bytes, may exceed w * 4. The
  // source is tightly packed and must hold w * h pixels of 32 bits.
  for (uint32_t y = 0; y < h; ++y) std::memcpy(area.bits + static_cast<size_t>(y) * area.pitch, &pixels[y * w], w * 4);
  s->Unlock();
  return s;
}

void RendererReferenceFrame::Quad(const Placement& p, float w, float h) {
  const float a = p.angle * 3.14159265f / 180.0f, c = std::cos(a) * p.scale, s = std::sin(a) * p.scale;
  // The corners run round the rectangle, so the fan's triangles 0-1-2 and 0-2-3 cover it; another
  // order would leave a gap or an overlap.
  TVec2 corners[4] = {{-w / 2, -h / 2}, {w / 2, -h / 2}, {w / 2, h / 2}, {-w / 2, h / 2}};
  const TVec2 uv[2] = {{0, 0}, {1, 1}};
  const float white[3] = {1, 1, 1};
  TColoredVertex quad[4];
  // The placement gives the top left corner before rotation, so half the scaled size is added to
  // reach the centre. With x = 10, w = 64 and scale 2 the centre is 74 and the unrotated quad
  // spans 10 to 138.
  TVertexSet::BuildTexturedQuad(TVec2(p.x + w * p.scale / 2, p.y + h * p.scale / 2), quad, corners, uv,
                                TMatrix3(c, s, 0, -s, c, 0, 0, 0, 1), 1.0f, white);
  renderer->DrawVertices(host::display::raster::PrimitiveType::TRIANGLEFAN, TVertexSet::CreateFormat2(quad, 4));
}

}  // namespace reference_frame
