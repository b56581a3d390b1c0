#include <gtest/gtest.h>

#include "device_fixture.h"

namespace host::display {
namespace {

using raster::PrimitiveType;
using raster::RenderState;

// Pixel centres lie on whole coordinates; a centre on a left or top edge is
// inside, one on a right or bottom edge is not.
TEST(FillConvention, CoveredPixelsFollowTheTopLeftRule) {
  const struct {
    const char* label;
    std::vector<TLVertex> vertices;
    TRect expected;  // the covered pixels, empty for none
  } cases[] = {
      {"edges on centres", DeviceFixture::Quad(2, 2, 6, 5), {2, 2, 6, 5}},
      {"edges between centres", DeviceFixture::Quad(1.5f, 1.5f, 5.5f, 4.5f), {2, 2, 6, 5}},
      {"shifted by half a pixel", DeviceFixture::Quad(2.5f, 2.5f, 6.5f, 5.5f), {3, 3, 7, 6}},
      {"just short of a centre", DeviceFixture::Quad(2.01f, 2.01f, 5.99f, 4.99f), {3, 3, 6, 5}},
      {"thin sliver between centres", DeviceFixture::Quad(3.1f, 1, 3.9f, 8), {0, 0, 0, 0}},
      {"one pixel", DeviceFixture::Quad(3, 3, 4, 4), {3, 3, 4, 4}},
      {"degenerate", DeviceFixture::Quad(3, 3, 3, 8), {0, 0, 0, 0}},
      {"reaches past the target", DeviceFixture::Quad(-5, -5, 40, 3), {0, 0, 16, 3}},
  };
  for (const auto& c : cases) {
    DeviceFixture f;
    f.PlainStates();
    ASSERT_EQ(f.device->BeginScene(), Result::DD_OK);
    ASSERT_EQ(f.DrawTL(PrimitiveType::TRIANGLEFAN, c.vertices), Result::DD_OK) << c.label;
    f.device->EndScene();
    for (int y = 0; y < 16; ++y) {
      for (int x = 0; x < 16; ++x) {
        const bool inside = x >= c.expected.left && x < c.expected.right && y >= c.expected.top &&
                            y < c.expected.bottom;
        EXPECT_EQ(f.Pixel(x, y), inside ? 0xFFFFFFFFu : 0xFF000000u) << c.label << " at " << x << "," << y;
      }
    }
  }
}

// Triangles that share an edge cover every pixel along it exactly once,
// whatever the direction of the edge.
TEST(FillConvention, SharedEdgesAreDrawnOnce) {
  const std::vector<std::vector<TLVertex>> meshes = {
      // A quad split along its diagonal, a fan around a centre, and a strip
      // of slanted triangles.
      DeviceFixture::Quad(0.5f, 0.25f, 15.5f, 15.75f),
      {{8, 8, 0.5f, 1, 0, 0, 0, 0},   {0, 0, 0.5f, 1, 0, 0, 0, 0},  {16, 0, 0.5f, 1, 0, 0, 0, 0},
       {16, 16, 0.5f, 1, 0, 0, 0, 0}, {0, 16, 0.5f, 1, 0, 0, 0, 0}, {0, 0, 0.5f, 1, 0, 0, 0, 0}},
  };
  for (size_t m = 0; m < meshes.size(); ++m) {
    DeviceFixture f;
    f.PlainStates();
    f.device->SetRenderState(RenderState::ALPHABLENDENABLE, 1);
    f.device->SetRenderState(RenderState::SRCBLEND, static_cast<uint32_t>(raster::Blend::ONE));
    f.device->SetRenderState(RenderState::DESTBLEND, static_cast<uint32_t>(raster::Blend::ONE));
    std::vector<TLVertex> v = meshes[m];
    for (TLVertex& p : v) p.diffuse = 0xFF101010u;
    ASSERT_EQ(f.device->BeginScene(), Result::DD_OK);
    ASSERT_EQ(f.DrawTL(PrimitiveType::TRIANGLEFAN, v), Result::DD_OK);
    f.device->EndScene();
    for (int y = 0; y < 16; ++y) {
      for (int x = 0; x < 16; ++x) {
        const uint32_t p = f.Pixel(x, y) & 0xFFFFFF;
        EXPECT_TRUE(p == 0 || p == 0x101010) << "mesh " << m << " at " << x << "," << y << ": " << std::hex << p;
      }
    }
    if (m == 1) {
      // The fan covers the whole target.
      for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) EXPECT_EQ(f.Pixel(x, y) & 0xFFFFFF, 0x101010u) << x << "," << y;
      }
    }
  }
}

TEST(FillConvention, CullingFollowsWindingOnTheScreen) {
  // Clockwise on the screen (y down): 0,0 -> 8,0 -> 0,8.
  const std::vector<TLVertex> clockwise = {
      {0, 0, 0.5f, 1, 0xFFFFFFFF, 0, 0, 0}, {8, 0, 0.5f, 1, 0xFFFFFFFF, 0, 0, 0}, {0, 8, 0.5f, 1, 0xFFFFFFFF, 0, 0, 0}};
  const std::vector<TLVertex> counter = {clockwise[0], clockwise[2], clockwise[1]};
  const struct {
    raster::Cull cull;
    bool drawsClockwise, drawsCounter;
  } cases[] = {{raster::Cull::NONE, true, true}, {raster::Cull::CW, false, true}, {raster::Cull::CCW, true, false}};
  for (const auto& c : cases) {
    for (bool cw : {true, false}) {
      DeviceFixture f;
      f.PlainStates();
      f.device->SetRenderState(RenderState::CULLMODE, static_cast<uint32_t>(c.cull));
      f.device->BeginScene();
      f.DrawTL(PrimitiveType::TRIANGLELIST, cw ? clockwise : counter);
      f.device->EndScene();
      EXPECT_EQ(f.Pixel(1, 1) == 0xFFFFFFFFu, cw ? c.drawsClockwise : c.drawsCounter)
          << static_cast<int>(c.cull) << (cw ? " clockwise" : " counter-clockwise");
    }
  }
}

}  // namespace
}  // namespace host::display
