/*
 * Checks the nine-slice expander at three levels: the vertex grid it computes, the margins it
 * reads from Lua tables, and the pixels it finally draws. BuildStrips() needs only image sizes and
 * a draw spec, so the grid tests run without a display and read the strips through Vertex(). The
 * picture test goes through Layout() and a real renderer, then probes the back buffer. Sizes are
 * chosen so that the expected coordinates are simple fractions.
 */
#include "framework/widgets/drawing/split9_expander.h"

#include <gtest/gtest.h>

#include "../widget_fixture.h"
#include "core/render/texture/texture.h"
#include "framework/core/binding/lua_table.h"
#include "framework/scene/drawing/scene_renderer.h"

namespace {

using Strips = VSplit9Expander::Strips;

// The vertex of grid column `column` (0 to 5) and row `row` (0 to 3).
const TColoredVertex& Vertex(const Strips& strips, int column, int row) {
  // A strip spans two neighbouring grid columns and stores a left and a right vertex for each row.
  // Column 3, row 2 is therefore strip 1, vertex 2 * 2 + 1 = 5.
  return strips[column / 2].screenVertices[2 * row + column % 2];
}

// A 32 x 32 image in a 64 x 64 surface.
constexpr VSplit9Expander::ImageSize kImage{32, 32, 64, 64};

// Columns 1 and 2, and likewise 3 and 4, are the same grid line seen from two adjoining strips,
// which is why their expected values repeat.
TEST(Split9ExpanderTest, GridLinesFollowTheMarginsAndTheTarget) {
  struct Case {
    const char* name;
    TVec2 topLeft, bottomRight;
    float width, height;
    float columnX[6];
    float columnU[6];
  };
  // Texture coordinates are divided by the 64-pixel surface, not the 32-pixel image: a margin of 8
  // gives 0.125 and the image's right edge 0.5. In the last case margins of 8 + 8 meet a width of
  // 8, so both are halved to 4, and the image part shown shrinks with them: 4 / 64 = 0.0625 and 28
  // / 64 = 0.4375.
  const Case cases[] = {
      {"no margins", {0, 0}, {0, 0}, 100, 50, {0, 0, 0, 100, 100, 100}, {0, 0, 0, 0.5f, 0.5f, 0.5f}},
      {"margins whole", {8, 8}, {8, 8}, 100, 50, {0, 8, 8, 92, 92, 100}, {0, 0.125f, 0.125f, 0.375f, 0.375f, 0.5f}},
      {"no centre column", {8, 8}, {8, 8}, 16, 50, {0, 8, 8, 8, 8, 16}, {0, 0.125f, 0.125f, 0.375f, 0.375f, 0.5f}},
      {"halved corners", {8, 8}, {8, 8}, 8, 50, {0, 4, 4, 4, 4, 8}, {0, 0.0625f, 0.0625f, 0.4375f, 0.4375f, 0.5f}},
  };
  for (const Case& c : cases) {
    VSplit9Expander expander(c.topLeft, c.bottomRight);
    VDrawSpec drawState;
    drawState.SetCenter(TVec3(0, 0, 0));  // the grid from the origin to (W, H)
    Strips strips;
    ASSERT_TRUE(expander.BuildStrips(kImage, c.width, c.height, drawState, strips)) << c.name;
    for (int column = 0; column < 6; ++column) {
      EXPECT_FLOAT_EQ(Vertex(strips, column, 0).x, c.columnX[column]) << c.name << " column " << column;
      EXPECT_FLOAT_EQ(Vertex(strips, column, 3).u, c.columnU[column]) << c.name << " column " << column;
    }
    EXPECT_FLOAT_EQ(Vertex(strips, 0, 3).y, c.height) << c.name;
    // Four rows of two vertices.
    EXPECT_EQ(strips[0].vertexCount, 8u);
  }
}

TEST(Split9ExpanderTest, PlacementSourceAndNothingToDraw) {
  VSplit9Expander expander(TVec2(4, 4), TVec2(4, 4));
  Strips strips;
  VDrawSpec drawState;
  // Without SetCenter() the 40 x 20 target lies around the origin, from (-20, -10) to (20, 10).
  ASSERT_TRUE(expander.BuildStrips(kImage, 40, 20, drawState, strips));
  EXPECT_FLOAT_EQ(Vertex(strips, 0, 0).x, -20.0f);  // centred on the origin
  EXPECT_FLOAT_EQ(Vertex(strips, 5, 3).y, 10.0f);

  // A source rectangle larger than the image stops at the image's edge.
  drawState.SetSourceRect(TRect(16, 0, 48, 48));
  ASSERT_TRUE(expander.BuildStrips(kImage, 40, 20, drawState, strips));
  // The left edge is 16 / 64. The right and bottom edges ask for 48 but stop at 32, giving 32 /
  // 64.
  EXPECT_FLOAT_EQ(Vertex(strips, 0, 0).u, 0.25f);
  EXPECT_FLOAT_EQ(Vertex(strips, 5, 0).u, 0.5f);
  EXPECT_FLOAT_EQ(Vertex(strips, 0, 3).v, 0.5f);

  // A fresh spec drops the source rectangle, so the zero alpha alone accounts for the refusal.
  drawState = VDrawSpec();
  drawState.tint.a = 0.0f;
  EXPECT_FALSE(expander.BuildStrips(kImage, 40, 20, drawState, strips));
  // A surface of size zero leaves nothing to divide the texture coordinates by.
  EXPECT_FALSE(expander.BuildStrips({32, 32, 0, 0}, 40, 20, VDrawSpec(), strips));
}

TEST(Split9ExpanderTest, MarginsComeFromSplit9OrTheirOwnKeys) {
  LuaWorld lua;
  auto table = [&](const char* text) {
    // The "return" turns the table text into a chunk that leaves the table on the stack for
    // FromStack().
    const std::string chunk = std::string("return ") + text;
    luaL_loadbuffer(lua.get(), chunk.data(), chunk.size(), "t");
    lua_call(lua.get(), 0, 1);
    return VLuaTable::FromStack(lua.get());
  };
  VSplit9Expander expander(TVec2(1, 2), TVec2(3, 4));
  // Two numbers in split9 set the top left margins only, and while split9 is present x2 is
  // ignored.
  expander.Apply(*table("{split9 = {10, 10}, x2 = 99}"));
  EXPECT_EQ(expander.GetTopLeft(), TVec2(10, 10));
  EXPECT_EQ(expander.GetBottomRight(), TVec2(3, 4));
  // Without split9 each key replaces its own component, and the others keep their earlier values.
  expander.Apply(*table("{x2 = 7, y1 = 5}"));
  EXPECT_EQ(expander.GetTopLeft(), TVec2(10, 5));
  EXPECT_EQ(expander.GetBottomRight(), TVec2(7, 4));
}

class Split9PictureTest : public WidgetTest {};

TEST_F(Split9PictureTest, AFramedImageKeepsItsFrameWhenStretched) {
  // A 16 x 16 image: a red frame 4 pixels wide around a green centre.
  AddPng("frame.png", 16, 16, [](int x, int y) {
    const bool frame = x < 4 || y < 4 || x >= 12 || y >= 12;
    return frame ? 0xFFFF0000u : 0xFF00FF00u;
  });
  const std::shared_ptr<TTexture> texture = TTexture::Get(*context, "frame.png", 0);
  ASSERT_NE(texture, nullptr);
  VSplit9Expander expander(TVec2(4, 4), TVec2(4, 4));
  VSceneRendererAdapter adapter(*renderer);
  VDrawSpec drawState;
  drawState.SetCenter(TVec3(0, 0, 0));
  // Row 3 of the matrix holds the translation, so the 100 x 40 target covers (20, 10) to (120,
  // 50).
  drawState.transform.m[3][0] = 20;
  drawState.transform.m[3][1] = 10;
  ASSERT_TRUE(adapter.BeginDraw());
  ASSERT_TRUE(adapter.Begin2d());
  expander.Layout(&adapter, texture, 100, 40, drawState);
  expander.Layout(&adapter, nullptr, 100, 40, drawState);  // nothing
  adapter.End2d();
  renderer->EndDraw(false);

  const uint32_t kRed = 0xFFFF0000u, kGreen = 0xFF00FF00u;
  struct Probe {
    uint32_t x, y, colour;
  };
  // With margins of 4 the green centre spans x 24 to 116 and y 14 to 46. Scaling the whole image
  // instead would make the frame 25 pixels wide at the sides, and (40, 24) would come out red.
  const Probe probes[] = {
      {21, 11, kRed},    // top-left corner
      {118, 48, kRed},   // bottom-right corner
      {70, 11, kRed},    // top edge, stretched along
      {21, 30, kRed},    // left edge
      {117, 30, kRed},   // right edge, still 4 pixels wide
      {40, 24, kGreen},  // the centre (its edges blend with the frame)
      {70, 30, kGreen},
      {96, 36, kGreen},
  };
  // Alpha is forced to opaque on the pixel read back, so the comparison covers colour only.
  for (const Probe& p : probes) EXPECT_EQ(BackBufferPixel(p.x, p.y) | 0xFF000000u, p.colour) << p.x << "," << p.y;
  EXPECT_NE(BackBufferPixel(125, 30) | 0xFF000000u, kRed);  // outside the target
}

}  // namespace
