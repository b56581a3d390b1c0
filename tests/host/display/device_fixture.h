/*
 * Builds a small in-memory display for drawing tests and gives them short ways to make surfaces,
 * draw pre-transformed vertices and read pixels back. The constructor goes from presenter to
 * display system to display device, then makes the colour target and its depth buffer, and last
 * the 3-D device on that target. A test sets its states, draws through DrawTL inside a scene and
 * reads the target with Pixel or RawPixel. Setup steps are checked with EXPECT, so a failing step
 * is reported but does not stop the constructor.
 */
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "host/display/caps.h"
#include "host/display/display_system.h"
#include "host/display/memory/memory_presenter.h"
#include "host/display/raster/raster_device.h"
#include "host/display/surface.h"

namespace host::display {

// A pre-transformed vertex (the 32-byte layout 0x1C4).
struct TLVertex {
  float x, y, z, rhw;
  uint32_t diffuse, specular;
  float u, v;
};
// DrawTL hands the vertices over as raw bytes, so padding or an extra field would shift every
// vertex after the first.
static_assert(sizeof(TLVertex) == 32);

// A memory display with one device, an off-screen render target of the
// given size and format with a depth buffer, and a 3-D device drawing into
// it.
class DeviceFixture {
 public:
  explicit DeviceFixture(uint32_t width = 16, uint32_t height = 16, PixelFormat format = PixelFormat::kX8R8G8B8,
                         DisplayConfig config = DefaultDisplayConfig())
      : presenter(std::make_shared<memory::MemoryPresenter>()), system(std::move(config), presenter) {
    EXPECT_EQ(system.CreateDevice(0, display), Result::DD_OK);
    target = MakeSurface(width, height, format, surface_caps::k3DDevice | surface_caps::kOffscreenPlain);
    depth = MakeSurface(width, height, PixelFormat::kZ16, surface_caps::kZBuffer);
    // Attached before the 3-D device is created, so the device starts on a target that already has
    // its depth buffer.
    EXPECT_EQ(target->AddAttachedSurface(depth), Result::DD_OK);
    EXPECT_EQ(display->Create3DDevice(0, target, device), Result::DD_OK);
  }

  std::shared_ptr<Surface> MakeSurface(uint32_t w, uint32_t h, PixelFormat format, uint32_t caps) {
    SurfaceDesc desc;
    desc.width = w;
    desc.height = h;
    desc.format = format;
    desc.caps = caps;
    std::shared_ptr<Surface> s;
    EXPECT_EQ(display->CreateSurface(desc, s), Result::DD_OK);
    return s;
  }

  // A texture holding the given 0xAARRGGBB pixels.
  std::shared_ptr<Surface> MakeTexture(uint32_t w, uint32_t h, const std::vector<uint32_t>& argb,
                                       PixelFormat format = PixelFormat::kA8R8G8B8) {
    auto t = MakeSurface(w, h, format, surface_caps::kTexture);
    LockedArea area;
    EXPECT_EQ(t->Lock(nullptr, area), Result::DD_OK);
    // The input is packed with w pixels to a row and must hold w * h of them, while surface rows
    // lie a pitch apart, hence row by row.
    for (uint32_t y = 0; y < h; ++y) {
      RowFromArgb(format, argb.data() + static_cast<size_t>(y) * w, area.bits + static_cast<size_t>(y) * area.pitch,
                  static_cast<int>(w));
    }
    EXPECT_EQ(t->Unlock(), Result::DD_OK);
    return t;
  }

  Result DrawTL(raster::PrimitiveType type, const std::vector<TLVertex>& v) {
    // The length is in bytes but the count is in vertices, not triangles: a Quad passes 128 bytes
    // and 4.
    return device->DrawPrimitive(type, raster::fvf::kTLVertex, {v.data(), v.size() * sizeof(TLVertex)},
                                 static_cast<uint32_t>(v.size()));
  }

  // An axis-aligned quad as a triangle fan.
  static std::vector<TLVertex> Quad(float l, float t, float r, float b, uint32_t colour = 0xFFFFFFFFu,
                                    float u0 = 0, float v0 = 0, float u1 = 1, float v1 = 1) {
    // Clockwise from the top left with y down; the fan makes triangles 0-1-2 and 0-2-3.
    return {{l, t, 0.5f, 1, colour, 0, u0, v0},
            {r, t, 0.5f, 1, colour, 0, u1, v0},
            {r, b, 0.5f, 1, colour, 0, u1, v1},
            {l, b, 0.5f, 1, colour, 0, u0, v1}};
  }

  // Opaque, untextured, no depth, no culling: what a fill-rule test needs.
  void PlainStates() {
    using raster::RenderState;
    device->SetRenderState(RenderState::ZENABLE, 0);
    device->SetRenderState(RenderState::CULLMODE, static_cast<uint32_t>(raster::Cull::NONE));
    device->SetRenderState(RenderState::LIGHTING, 0);
    device->SetTextureStageState(0, raster::TextureStageState::COLOROP,
                                 static_cast<uint32_t>(raster::TextureOp::SELECTARG1));
    device->SetTextureStageState(0, raster::TextureStageState::COLORARG1, raster::texture_arg::kDiffuse);
    device->SetTextureStageState(0, raster::TextureStageState::ALPHAARG1, raster::texture_arg::kDiffuse);
  }

  uint32_t Pixel(int x, int y) const { return ToArgb(target->Format(), RawPixel(x, y)); }
  uint32_t RawPixel(int x, int y) const {
    // Row reads the memory directly, without a Lock, so queued drawing has to be finished first.
    target->FinishQueuedDrawing();
    // Starts at zero because a 2-byte format fills only part of the value.
    uint32_t v = 0;
    std::memcpy(&v, target->Row(y) + x * BytesPerPixel(target->Format()), BytesPerPixel(target->Format()));
    return v;
  }

  // Members are built in this order, and system needs presenter; destruction runs backwards, so
  // the 3-D device goes before its surfaces and the display.
  std::shared_ptr<memory::MemoryPresenter> presenter;
  DisplaySystem system;
  std::unique_ptr<DisplayDevice> display;
  std::shared_ptr<Surface> target;
  std::shared_ptr<Surface> depth;
  std::unique_ptr<raster::RasterDevice> device;
};

}  // namespace host::display
