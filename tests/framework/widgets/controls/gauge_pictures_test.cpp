// Bar and sweep gauges and gradients drawn through the scene
// manager on the memory display and compared with a reference picture.
#include <gtest/gtest.h>

#include <cmath>

#include "../controls_fixture.h"
#include "core/render/texture/texture.h"
#include "framework/widgets/controls/slide_list.h"
#include "framework/widgets/controls/sweep_gauge.h"
#include "support/reference_picture.h"

namespace {

// Fixture whose images are made in code, so the pixels that the gauges draw from are known exactly
// and no image file has to match the tests.
class GaugePictures : public ControlsTest {
 protected:
  void SetUp() override {
    ControlsTest::SetUp();
    // A bar's frame (margins 3) and its meter (margins 2).
    AddPng("frame.png", 12, 12, [](int x, int y) {
      // Distance in pixels to the nearest side: 0 at (0, 5), 2 at (2, 2). The light border is thus
      // two pixels wide and lies inside the split margins of 3, leaving the stretched middle of
      // the frame one flat colour.
      const int edge = std::min(std::min(x, y), std::min(11 - x, 11 - y));
      return edge < 2 ? 0xFFB0B8C8u : 0xFF1A1C24u;
    });
    AddPng("meter.png", 8, 8, [](int x, int y) {
      // The same measure for an 8 x 8 image: a border one pixel wide, inside the split margins of
      // 2.
      const int edge = std::min(std::min(x, y), std::min(7 - x, 7 - y));
      return edge < 1 ? 0xFFC06010u : 0xFFF0B040u;
    });
    // A dial face: four coloured quarters.
    AddPng("dial.png", 64, 64, [](int x, int y) {
      if (x >= 32) return y >= 32 ? 0xFFE04040u : 0xFF40A040u;
      return y >= 32 ? 0xFF4060E0u : 0xFFE0C040u;
    });
    scene->assets = nullptr;
  }
};

TEST_F(GaugePictures, BarsDialsAndGradients) {
  // Shared by the four bars, so they differ only in place, size, value, direction and the marker
  // child of the first.
  const std::string bar = "image = 'frame.png', split9 = { 3, 3, 3, 3 }, margin = 3,"
                          "meter = { image = 'meter.png', split9 = { 2, 2, 2, 2 } },";
  // The dial's sweep runs from -pi/2 to 3pi/2, a whole turn, of which 0.625 is 225 degrees. The
  // second sweep gauge spans only half a turn, from pi to 2pi, and its value of 0.5 falls at
  // 3pi/2.
  Declare(
      "BarGauge{ name = 'h', x = 90, y = 30, w = 140, h = 20, value = 0.25, " + bar +
      " UISprite{ name = 'marker', w = 4, h = 26, bgcolor = { 1, 1, 1, 1 } } },"
      "BarGauge{ name = 'hr', x = 90, y = 64, w = 140, h = 20, value = 0.6, reverse = true, " +
      bar +
      " },"
      "BarGauge{ name = 'v', x = 200, y = 100, w = 20, h = 100, value = 0.7, horizontal = false, " +
      bar +
      " },"
      "BarGauge{ name = 'vr', x = 230, y = 100, w = 20, h = 100, value = 0.3, horizontal = false,"
      " reverse = true, " +
      bar +
      " },"
      "SweepGauge{ name = 'dial', x = 60, y = 150, w = 64, h = 64, image = 'dial.png', sweepstart "
      "= -math.pi / 2,"
      " sweepend = 3 * math.pi / 2, value = 0.625, numsegments = 64 },"
      "SweepGauge{ name = 'half', x = 130, y = 190, w = 64, h = 64, image = 'dial.png', sweepstart "
      "= math.pi,"
      " sweepend = 2 * math.pi, value = 0.5, fill = false,"
      " UISprite{ name = 'needle', w = 24, h = 2, bgcolor = { 1, 1, 1, 1 }, center = { 0, 1 } } },"
      "SpriteGradient{ name = 'hue', x = 285, y = 30, w = 40, h = 24, hmode = 1, const1 = 1, "
      "const2 = 1 },"
      "SpriteGradient{ name = 'sv', x = 285, y = 90, w = 40, h = 40, hmode = 2, vmode = 4, const1 "
      "= 0.6,"
      " vrange = { 1, 0 } },"
      "SpriteGradient{ name = 'light', x = 285, y = 150, w = 40, h = 24, vmode = 3, const1 = 0.3,"
      " const2 = 0.8 },");
  RunTasks();
  manager->Render();
  host::display::memory::Picture drawn;
  const auto& back = renderer->Display().Context().GetBackBuffer();
  drawn.width = back->Width();
  drawn.height = back->Height();
  drawn.pixels = back->ReadArgb();
  // Alpha takes no part in the comparison, so only differences in colour can fail it.
  test_support::ExpectMatchesReference(drawn, std::string(ENGINE_SOURCE_DIR) + "/tests/framework/widgets/data/gauges.png",
                                       2, test_support::PictureAlpha::kIgnored);
}

// A dial whose image is no power of two on a side (48 x 48, kept in a larger
// surface) shows that image whole, at its size, about the gauge's place:
// each quarter of the face where it belongs, and nothing past its edge.
TEST_F(GaugePictures, ADialShowsAnImageOfAnySizeWholeAboutItsCentre) {
  AddPng("face.png", 48, 48, [](int x, int y) {
    if (x >= 24) return y >= 24 ? 0xFFE04040u : 0xFF40A040u;
    return y >= 24 ? 0xFF4060E0u : 0xFFE0C040u;
  });
  // No w or h is given, so the size has to come from the image. A full turn at value 1 leaves no
  // part of the face cut away.
  Declare("SweepGauge{ name = 'face', x = 100, y = 100, image = 'face.png', sweepstart = 0,"
          " sweepend = 2 * math.pi, value = 1 },");
  RunTasks();
  manager->Render();
  const auto& back = renderer->Display().Context().GetBackBuffer();
  const std::vector<uint32_t> pixels = back->ReadArgb();
  // Pixels are stored row by row, so (x, y) is at y * width + x. The mask drops alpha, which lets
  // the table below hold plain RGB values.
  const auto at = [&](int x, int y) {
    return pixels[static_cast<size_t>(y) * back->Width() + x] & 0xFFFFFFu;
  };
  // Sampled far from the dial, so the test does not depend on which colour the screen is cleared
  // to.
  const uint32_t background = at(5, 5);
  // A 48-pixel face centred on (100, 100) starts at 76 and ends before 124. Point (122, 95) is
  // therefore image pixel (46, 19), in the right half with y below 24: 0x40A040. The last row of
  // points lies just past each side, where a face drawn too large would show.
  struct Case {
    int x, y;
    uint32_t colour;
  } const cases[] = {
      {112, 112, 0xE04040}, {112, 88, 0x40A040}, {88, 112, 0x4060E0}, {88, 88, 0xE0C040},
      {122, 95, 0x40A040}, {105, 77, 0x40A040}, {77, 105, 0x4060E0}, {95, 122, 0x4060E0},
      {127, 100, background}, {100, 127, background}, {72, 100, background}, {100, 72, background},
  };
  for (const Case& c : cases) EXPECT_EQ(at(c.x, c.y), c.colour) << c.x << ", " << c.y;
}

}  // namespace
