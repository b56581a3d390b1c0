/*
 * Checks how a VDrawSpec merges a child's drawing state with its parent's, and how it reads
 * rotation, scale, source rectangle and centre back. Merging is called on the child with the
 * parent as argument, and that order decides both the blend mode and the transform. Expected
 * values are worked out by hand, with small tolerances where trigonometry is involved.
 */
#include "framework/scene/nodes/draw_state.h"

#include <gtest/gtest.h>

#include <numbers>

namespace {

VDrawSpec WithBlendAndFlags(uint8_t blend, uint32_t flags) {
  VDrawSpec s;
  s.blend = blend;
  s.flags = flags;
  return s;
}

TEST(DrawSpecTest, CombineTakesBlendFromNearestSetterAndCancelsDoubleFlips) {
  struct Case {
    const char* label;
    VDrawSpec child, parent;
    // Signed, because a blend of 255 on both sides, meaning none is set, is reported to the
    // renderer as -1.
    int8_t blend;
    bool hflip, vflip;
  } cases[] = {
      {"inherit from parent", WithBlendAndFlags(255, 0), WithBlendAndFlags(2, 0), 2, false, false},
      {"own mode wins", WithBlendAndFlags(0, 0), WithBlendAndFlags(2, 0), 0, false, false},
      {"none anywhere", WithBlendAndFlags(255, 0), WithBlendAndFlags(255, 0), -1, false, false},
      {"double hflip cancels", WithBlendAndFlags(255, 1), WithBlendAndFlags(255, 1), -1, false, false},
      {"parent vflip", WithBlendAndFlags(255, 0), WithBlendAndFlags(255, 2), -1, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Flip flags toggle: 1 on both sides gives no flip, while 2 on the parent alone flips
    // vertically.
    const VDrawSpec r = c.child.Combine(c.parent);
    EXPECT_EQ(r.RendererBlend(), c.blend);
    EXPECT_EQ(r.HasFlag(DrawFlag::kFlipHorizontal), c.hflip);
    EXPECT_EQ(r.HasFlag(DrawFlag::kFlipVertical), c.vflip);
  }
}

TEST(DrawSpecTest, CombineMultipliesTintsAndTransformsChildFirst) {
  VDrawSpec child({10.0f, 0.0f}, {1.0f, 1.0f}, 0.0f);
  child.tint = {0.5f, 0.5f, 0.5f, 1.0f};
  VDrawSpec parent({100.0f, 50.0f}, {1.0f, 1.0f}, std::numbers::pi_v<float> / 2);
  parent.tint = {1.0f, 1.0f, 1.0f, 0.5f};
  const VDrawSpec r = child.Combine(parent);
  EXPECT_EQ(r.tint, (VTint{0.5f, 0.5f, 0.5f, 0.5f}));
  // The parent's quarter turn takes the child's offset (10, 0) to (0, 10), and its translation
  // then gives (100, 60). The opposite order would give (110, 50).
  EXPECT_NEAR(r.transform.m[3][0], 100.0f, 1e-4);
  EXPECT_NEAR(r.transform.m[3][1], 60.0f, 1e-4);
  // The 2-D combination agrees with the full product on affine transforms.
  const VDrawSpec full = child.Apply(parent);
  EXPECT_TRUE(TMatrix4::IsEqual(r.transform, full.transform));
}

TEST(DrawSpecTest, DecomposesRotationIntoZeroToTwoPiAndScale) {
  VDrawSpec s({0.0f, 0.0f}, {2.0f, 3.0f}, -std::numbers::pi_v<float> / 2);
  // The angle is brought into the range from zero to two pi: -pi/2 reads as 3pi/2.
  EXPECT_NEAR(s.GetRotation(), 4.712389f, 1e-5);
  // A quarter turn keeps its scale (the cosine of the angle is no divisor).
  EXPECT_NEAR(s.GetScaleVector().x, 2.0f, 1e-5);
  EXPECT_NEAR(s.GetScaleVector().y, 3.0f, 1e-5);
  // A mirrored transform reads back as a negative y scale.
  VDrawSpec m({0.0f, 0.0f}, {-1.0f, 1.0f}, 0.0f);
  // Mirroring x equals a half turn with y mirrored, and the decomposition picks that second form.
  EXPECT_NEAR(m.GetRotation(), std::numbers::pi_v<float>, 1e-5);
  EXPECT_NEAR(m.GetScaleVector().x, 1.0f, 1e-5);
  EXPECT_NEAR(m.GetScaleVector().y, -1.0f, 1e-5);
  VDrawSpec t({5.0f, 6.0f}, {2.0f, 3.0f}, 0.25f);
  EXPECT_NEAR(t.GetRotation(), 0.25f, 1e-5);
  EXPECT_NEAR(t.GetScaleVector().x, 2.0f, 1e-5);
  EXPECT_NEAR(t.GetScaleVector().y, 3.0f, 1e-5);
}

TEST(DrawSpecTest, ClearedSourceAndCentreReadAsZeroButAreKept) {
  VDrawSpec s;
  s.SetSourceRect({1, 2, 3, 4});
  s.ClearSourceRect();
  EXPECT_EQ(s.GetSourceRect(), TRect());
  // Clearing left the field itself untouched, so passing it back in restores the old rectangle.
  s.SetSourceRect(s.source);
  EXPECT_EQ(s.GetSourceRect(), TRect(1, 2, 3, 4));
  s.SetCenter({7.0f, 8.0f, 0.0f});
  s.ClearCenter();
  EXPECT_EQ(s.GetCenter().x, 0.0f);
  EXPECT_EQ(s.centre.x, 7.0f);
}

}  // namespace
