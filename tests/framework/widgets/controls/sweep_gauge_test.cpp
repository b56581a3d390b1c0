#include "framework/widgets/controls/sweep_gauge.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "../controls_fixture.h"
#include "core/render/texture/texture.h"

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

class SweepGaugeTest : public ControlsTest {
 protected:
  // A dial at (160, 120) over a 64 x 64 texture, with a needle.
  void DeclareDial(const std::string& keys) {
    Declare("SweepGauge{ name = 'dial', x = 160, y = 120, w = 64, h = 64, " + keys +
            " UISprite{ name = 'needle', w = 30, h = 2 } },");
    ASSERT_TRUE(Dial());
    Dial()->SetTexture(TTexture::CreateRenderTarget(*context, 64, 64, true));
  }
  std::shared_ptr<VSweepGauge> Dial() { return Find<VSweepGauge>("dial"); }
};

TEST_F(SweepGaugeTest, TheFanCoversTheSweptAngleInSegmentSteps) {
  DeclareDial("sweepstart = 0, sweepend = math.pi,");
  struct Case {
    float value;
    uint32_t vertices;
  } const cases[] = {
      {0.5f, 10},  // rim steps pi/2 .. pi/16, the closing vertex at 0 and the centre
      {0.0f, 3},   // one step at the start angle: a fan without area
      {1.0f, 18},
  };
  for (const Case& c : cases) {
    Dial()->SetPos(c.value, 0.0f, TString());
    EXPECT_EQ(Dial()->GetFanVertexCount(), c.vertices) << c.value;
    EXPECT_FLOAT_EQ(Dial()->GetAngle(), kPi * c.value);
    EXPECT_FLOAT_EQ(Dial()->GetNeedle()->GetRotation(), kPi * c.value);
  }
  // The last rim vertex closes the fan exactly at the start angle.
  Dial()->SetPos(0.5f, 0.0f, TString());
  const TColoredVertex& closing = Dial()->GetVertices()[9];
  EXPECT_FLOAT_EQ(closing.x, 32.0f);
  EXPECT_FLOAT_EQ(closing.y, 0.0f);
  // With fill off the range shrinks from the whole sweep to nothing.
  Dial()->SetSweepFill(false);
  Dial()->SetPos(0.0f, 0.0f, TString());
  EXPECT_FLOAT_EQ(Dial()->GetAngle(), kPi);
}

TEST_F(SweepGaugeTest, RimPointsMeetTheTexturesEdgeWithMatchingCoordinates) {
  struct Case {
    float angle, width, height;
    float x, y, u, v;
  } const cases[] = {
      {0.0f, 64, 64, 32, 0, 1, 0.5f},
      {kPi / 2, 64, 64, 0, 32, 0.5f, 1},
      {kPi, 64, 64, -32, 0, 0, 0.5f},
      {-kPi / 2, 64, 64, 0, -32, 0.5f, 0},
      {kPi / 4, 64, 64, 32, 32, 1, 1},
      {std::atan2(1.0f, 4.0f), 64, 64, 32, 8, 1, 0.625f},
      // A texture that is not square is swept by its true angle: its corner.
      {std::atan2(16.0f, 32.0f), 64, 32, 32, 16, 1, 1},
      {3 * kPi / 4, 64, 32, -16, 16, 0.25f, 1},
  };
  for (const Case& c : cases) {
    const TColoredVertex p = VSweepGauge::RimPoint(c.angle, c.width, c.height);
    EXPECT_NEAR(p.x, c.x, 1e-3f) << c.angle;
    EXPECT_NEAR(p.y, c.y, 1e-3f) << c.angle;
    EXPECT_NEAR(p.u, c.u, 1e-4f) << c.angle;
    EXPECT_NEAR(p.v, c.v, 1e-4f) << c.angle;
  }
}

TEST_F(SweepGaugeTest, WithoutTheSweepNoVerticesAreMadeAndTheNeedleStillTurns) {
  DeclareDial("dosweep = false, sweepstart = 0, sweepend = 2,");
  Dial()->SetPos(0.25f, 0.0f, TString());
  EXPECT_TRUE(Dial()->GetVertices().empty());
  EXPECT_FLOAT_EQ(Dial()->GetNeedle()->GetRotation(), 0.5f);
  // Switched on by a later description, the fan gets its array and draws.
  Dial()->ReadDescription(*Table(L(), "{ dosweep = true }"));
  Dial()->SetPos(0.25f, 0.0f, TString());
  EXPECT_EQ(Dial()->GetVertices().size(), 34u);
  EXPECT_GT(Dial()->GetFanVertexCount(), 2u);
  manager->Render();
}

TEST_F(SweepGaugeTest, RaisingTheSegmentCountLaterGivesTheFanRoomForIt) {
  DeclareDial("sweepstart = 0, sweepend = 2 * math.pi, numsegments = 8,");
  EXPECT_EQ(Dial()->GetVertices().size(), 10u);
  Dial()->ReadDescription(*Table(L(), "{ numsegments = 64 }"));
  Dial()->SetPos(1.0f, 0.0f, TString());
  EXPECT_EQ(Dial()->GetVertices().size(), 66u);
  EXPECT_EQ(Dial()->GetFanVertexCount(), 66u);
  manager->Render();
}

TEST_F(SweepGaugeTest, ANeedleIsMadeFromTheNeedleBlockWhenNoneIsDeclared) {
  Declare("SweepGauge{ name = 'dial', x = 160, y = 120, w = 64, h = 64,"
          " StateBlock{ name = 'needle', { state = 'default', w = 20, h = 2 } } },");
  ASSERT_TRUE(Dial());
  ASSERT_TRUE(Dial()->GetNeedle());
  EXPECT_EQ(Dial()->GetNeedle()->GetName(), "needle");
  EXPECT_EQ(Dial()->GetNeedle()->GetParent(), Dial());
}

}  // namespace
