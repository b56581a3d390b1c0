/*
 * Checks the vertices that VSceneQuads works out for textured quads, filled rectangles and frames.
 * Each test passes a rectangle or an image with a VDrawSpec to a builder, which fills a
 * VSceneQuadDraw and returns whether there is anything to draw. The tests then read corners,
 * texture coordinates, colours and counts from that draw, so a draw is read only after its builder
 * has returned true. The last test covers the way back, from a screen point to the node's own
 * coordinates.
 */
#include "framework/scene/drawing/scene_quads.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

// Edges in screen units with y growing downwards, so top is the smaller y. The order of the fields
// matters because the cases fill it by position.
struct Box {
  float left, top, right, bottom;
};

// The bounding box of the screen vertices of a draw.
Box Bounds(const VSceneQuadDraw& d) {
  // Starts inside out so that the first vertex replaces all four edges. A draw without vertices
  // would come back with left greater than right.
  Box b{1e9f, 1e9f, -1e9f, -1e9f};
  for (uint32_t i = 0; i < d.vertexCount; ++i) {
    const auto& v = d.screenVertices[i];
    // The whole list is computed from the old box before it is assigned, so no edge sees a
    // half-updated one.
    b = {std::min(b.left, v.x), std::min(b.top, v.y), std::max(b.right, v.x), std::max(b.bottom, v.y)};
  }
  return b;
}

// A 64 by 32 piece of a 64 by 64 texture: u runs to 64/64 = 1 but v only to 32/64 = 0.5.
const VQuadImage k64x32{{0, 0, 64, 32}, {64, 64}, std::nullopt};

// A quad is centred on the origin unless a registration point is set; then that point lands on the
// origin, so {4, 2} puts the left edge at -4 and the right at 64 - 4 = 60. A flip swaps u and
// leaves the corners alone. The oversized source {-10, 16, 100, 100} is cut to {0, 16, 64, 32},
// which leaves a 64 by 16 quad with v from 16/64 = 0.25 to 32/64 = 0.5.
TEST(SceneQuadsTest, TextureQuadCornersAndCoordinates) {
  const struct {
    const char* label;
    VDrawSpec drawState;
    Box quad;
    float u0, v0, u1, v1;  // of vertex 0 (top left) and vertex 3 (bottom right)
  } cases[] = {
      {"centred on the origin", VDrawSpec(), {-32, -16, 32, 16}, 0, 0, 1, 0.5f},
      {"flipped", [] { VDrawSpec s; s.SetFlip(true, false); return s; }(), {-32, -16, 32, 16}, 1, 0, 0, 0.5f},
      {"source larger than the image is clipped",
       [] { VDrawSpec s; s.SetSourceRect({-10, 16, 100, 100}); return s; }(), {-32, -8, 32, 8}, 0, 0.25f, 1, 0.5f},
      {"registration point", [] { VDrawSpec s; s.SetCenter({4, 2, 0}); return s; }(), {-4, -2, 60, 30}, 0, 0, 1, 0.5f},
      {"moved by the transform", VDrawSpec({100, 50}, {1, 1}, 0), {68, 34, 132, 66}, 0, 0, 1, 0.5f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    VSceneQuadDraw d;
    ASSERT_TRUE(VSceneQuads::BuildTextureQuad(k64x32, c.drawState, d));
    // Without the lighting flag the result is in screenVertices, with the transform already
    // applied; the lit path uses litVertices instead.
    EXPECT_FALSE(d.lit);
    const Box b = Bounds(d);
    EXPECT_FLOAT_EQ(b.left, c.quad.left);
    EXPECT_FLOAT_EQ(b.top, c.quad.top);
    EXPECT_FLOAT_EQ(b.right, c.quad.right);
    EXPECT_FLOAT_EQ(b.bottom, c.quad.bottom);
    EXPECT_FLOAT_EQ(d.screenVertices[0].u, c.u0);
    EXPECT_FLOAT_EQ(d.screenVertices[0].v, c.v0);
    EXPECT_FLOAT_EQ(d.screenVertices[3].u, c.u1);
    EXPECT_FLOAT_EQ(d.screenVertices[3].v, c.v1);
    EXPECT_FLOAT_EQ(d.screenVertices[0].reserved, VSceneQuads::kScreenW);
    // The default tint is opaque white, which leaves every bit of the packed colour set.
    EXPECT_EQ(d.screenVertices[0].diffuse, 0xFFFFFFFFu);
  }
}

TEST(SceneQuadsTest, LitQuadsDrawUnderTheTransformWithTheTintAsMaterial) {
  VDrawSpec drawState({10, 20}, {1, 1}, 0);
  drawState.SetFlag(DrawFlag::kLighting, true);
  drawState.tint = {1, 0.5f, 0.25f, 0.5f};
  VSceneQuadDraw d;
  ASSERT_TRUE(VSceneQuads::BuildTextureQuad(k64x32, drawState, d));
  EXPECT_TRUE(d.lit);
  // The transform travels beside the vertices instead of being applied to them: the corners below
  // stay around the origin although the node is at (10, 20).
  EXPECT_EQ(d.world, drawState.transform);
  EXPECT_EQ(d.material, TColorF(1, 0.5f, 0.25f, 0.5f));
  EXPECT_FLOAT_EQ(d.litVertices[0].x, -33);  // the top left edges reach one unit further
  EXPECT_FLOAT_EQ(d.litVertices[0].y, -17);
  // Only the left and top edges are widened, so the quad spans -33 to 32, 65 units for a 64 unit
  // image.
  EXPECT_FLOAT_EQ(d.litVertices[3].x, 32);
  EXPECT_FLOAT_EQ(d.litVertices[0].nz, 1);
}

TEST(SceneQuadsTest, NothingIsDrawnWithoutAreaAlphaOrThickness) {
  VDrawSpec clear;
  clear.tint.a = 0;
  const TColorF white(1, 1, 1, 1);
  VSceneQuadDraw d;
  // The control case: one unit of height is enough area, so the refusals below come from what each
  // of them changes.
  EXPECT_TRUE(VSceneQuads::BuildFillRect({0, 0, 10, 1}, white, VDrawSpec(), d));
  // Left equals right, so the width is zero although the height is 10.
  EXPECT_FALSE(VSceneQuads::BuildFillRect({5, 0, 5, 10}, white, VDrawSpec(), d));
  EXPECT_FALSE(VSceneQuads::BuildFillRect({0, 0, 10, 10}, white, clear, d));
  EXPECT_FALSE(VSceneQuads::BuildFrameRect({0, 0, 10, 10}, white, VDrawSpec(), 0, true, d));
  EXPECT_FALSE(VSceneQuads::BuildTextureQuad(k64x32, clear, d));
  // A texture of size zero by zero gives nothing to divide the source rectangle by, so no texture
  // coordinates can be formed.
  EXPECT_FALSE(VSceneQuads::BuildTextureQuad({{0, 0, 8, 8}, {0, 0}, std::nullopt}, VDrawSpec(), d));
}

TEST(SceneQuadsTest, FillColourIsTheColourTimesTheTint) {
  VDrawSpec drawState;
  drawState.tint = {0.5f, 1, 1, 0.5f};
  VSceneQuadDraw d;
  ASSERT_TRUE(VSceneQuads::BuildFillRect({0, 0, 4, 4}, TColorF(1, 0.5f, 0, 1), drawState, d));
  // Multiplied channel by channel: red 1 * 0.5, green 0.5 * 1, blue 0 * 1, alpha 1 * 0.5. Both
  // sides are compared in packed form, so rounding to bytes cannot tell them apart.
  EXPECT_EQ(d.screenVertices[0].diffuse, TColorF(0.5f, 0.5f, 0, 0.5f).ToColor().Value());
  EXPECT_EQ(d.primitive, VSceneQuadDraw::Primitive::kTriangleStrip);
  EXPECT_EQ(d.vertexCount, 4u);
}

TEST(SceneQuadsTest, FrameBandsLieAroundOrInsideTheRectangle) {
  const TColorF white(1, 1, 1, 1);
  VSceneQuadDraw d;
  // With the flag false the band grows outwards: 10 - 3 = 7 on the left and top, 50 + 3 = 53 on
  // the right, 30 + 3 = 33 at the bottom.
  ASSERT_TRUE(VSceneQuads::BuildFrameRect({10, 10, 50, 30}, white, VDrawSpec(), 3, false, d));
  Box outer = Bounds(d);
  EXPECT_FLOAT_EQ(outer.left, 7);
  EXPECT_FLOAT_EQ(outer.right, 53);
  EXPECT_FLOAT_EQ(outer.top, 7);
  EXPECT_FLOAT_EQ(outer.bottom, 33);
  // The inner ring is the rectangle itself, left uncovered.
  EXPECT_FLOAT_EQ(d.screenVertices[4].x, 10);
  EXPECT_FLOAT_EQ(d.screenVertices[6].y, 30);
  EXPECT_EQ(d.indexCount, 10u);

  // With the flag true the outer ring is the rectangle and the inner ring moves in by the
  // thickness, to 10 + 3 = 13 and 50 - 3 = 47.
  ASSERT_TRUE(VSceneQuads::BuildFrameRect({10, 10, 50, 30}, white, VDrawSpec(), 3, true, d));
  outer = Bounds(d);
  EXPECT_FLOAT_EQ(outer.left, 10);
  EXPECT_FLOAT_EQ(d.screenVertices[4].x, 13);
  EXPECT_FLOAT_EQ(d.screenVertices[6].x, 47);

  // A frame one unit thick becomes a line instead of a band: four corners plus the first again to
  // close it, drawn without indices.
  ASSERT_TRUE(VSceneQuads::BuildFrameRect({10, 10, 50, 30}, white, VDrawSpec(), 1, false, d));
  EXPECT_EQ(d.primitive, VSceneQuadDraw::Primitive::kLineStrip);
  EXPECT_EQ(d.vertexCount, 5u);
  EXPECT_EQ(d.indexCount, 0u);
}

TEST(SceneQuadsTest, ScreenToNodeMatrixMapsScreenPointsBackIntoTheNode) {
  // Unequal scales together with a rotation make the order of the steps matter, so an inverse that
  // undoes them in the wrong order misses the point.
  const VDrawSpec drawState({100, 50}, {2, 4}, 0.5f);
  const TMatrix3 back = VSceneQuads::ScreenToNodeMatrix(drawState.transform);
  const TVec3 screen = TMatrix4::TransformPoint(TVec3(3, -7, 0), drawState.transform);
  const TVec2 local = TMatrix3::TransformPoint(TVec2(screen.x, screen.y), back);
  EXPECT_NEAR(local.x, 3, 1e-3);
  EXPECT_NEAR(local.y, -7, 1e-3);
  // A node scaled to nothing has no inverse: every point maps to the origin.
  const TMatrix3 none = VSceneQuads::ScreenToNodeMatrix(VDrawSpec({1, 1}, {0, 0}, 0).transform);
  EXPECT_EQ(TMatrix3::TransformPoint(TVec2(5, 5), none), TVec2(0, 0));
}

}  // namespace
