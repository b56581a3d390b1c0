/*
 * Creates interpolation curves by name and checks which names are known, what the curves give at
 * chosen points and how they behave between their ends. CreateInterpolator takes the start and end
 * values and answers null for an unknown name; Evaluate then takes the position t, where 0 to 1
 * spans the whole motion.
 */
#include "framework/core/events/easing_curves.h"

#include <gtest/gtest.h>

#include <string>

TEST(EasingCurves, NamesInAnyCaseGiveTheirCurveAndUnknownNamesGiveNone) {
  struct Case {
    const char* name;
    const char* curve;  // nullptr: no curve
  };
  // Several names may lead to one curve: "easeInOutCubic" and "cubic" both report "cubic". A bare
  // "sine" and the empty name are unknown.
  const Case cases[] = {{"Linear", "linear"},          {"LINEAR", "linear"},
                        {"linear", "linear"},          {"easeInOutCubic", "cubic"},
                        {"cubic", "cubic"},            {"EASEINQUAD", "easeInQuad"},
                        {"easeOutBack", "easeOutBack"}, {"easeoutbounce", "easeOutBounce"},
                        {"easeOutElastic", "easeOutElastic"}, {"sine", nullptr},
                        {"", nullptr}};
  for (const Case& c : cases) {
    auto curve = CreateInterpolator(c.name, 0, 1);
    if (!c.curve) {
      EXPECT_EQ(curve, nullptr) << c.name;
      continue;
    }
    ASSERT_NE(curve, nullptr) << c.name;
    EXPECT_STREQ(curve->GetName().CStr(), c.curve);
    // A curve's own name is accepted back.
    EXPECT_NE(CreateInterpolator(curve->GetName(), 0, 1), nullptr);
  }
}

TEST(EasingCurves, ValuesAtKnownPoints) {
  struct Case {
    const char* name;
    float start, end, t, value;
  };
  // Linear holds its end values outside 0 to 1, but easeInQuad does not: from 0 to 10 at t = 2 it
  // gives 10 * 2 * 2 = 40. The cubic is 3t² - 2t³, so t = 0.25 gives 0.1875 - 0.03125 = 0.15625.
  const Case cases[] = {
      {"linear", 2, 4, -1, 2},          {"linear", 2, 4, 0.5f, 3},
      {"linear", 2, 4, 2, 4},           {"cubic", 0, 1, 0.5f, 0.5f},
      {"cubic", 0, 1, 0.25f, 0.15625f}, {"easeInQuad", 0, 10, 2, 40},
      {"easeOutBack", 0, 1, 1, 1},      {"easeOutBounce", 0, 1, 1, 1},
      {"easeOutBounce", 0, 1, 0.5f, 0.765625f}, {"easeOutElastic", 0, 1, 0, 0},
      {"easeOutElastic", 0, 1, 1, 1},
  };
  for (const Case& c : cases) {
    auto curve = CreateInterpolator(c.name, c.start, c.end);
    ASSERT_NE(curve, nullptr);
    EXPECT_NEAR(curve->Evaluate(c.t), c.value, 1e-5f) << c.name << " at " << c.t;
  }
}

TEST(EasingCurves, EaseOutBackOvershootsNearTheMiddleAndElasticSettlesAroundTheEnd) {
  auto back = CreateInterpolator("easeOutBack", 0, 1);
  EXPECT_LT(back->Evaluate(0.3f), 1.0f);
  // The two bounds around 1.1 pin the overshoot to about a tenth of the range; by 0.9 the curve is
  // coming back but is still above its end.
  EXPECT_GT(back->Evaluate(0.58f), 1.09f);
  EXPECT_LT(back->Evaluate(0.58f), 1.11f);
  EXPECT_GT(back->Evaluate(0.9f), 1.0f);
  auto elastic = CreateInterpolator("easeOutElastic", 0, 1);
  EXPECT_GT(elastic->Evaluate(0.1f), 1.0f);
  EXPECT_LT(std::abs(elastic->Evaluate(0.9f) - 1.0f), std::abs(elastic->Evaluate(0.1f) - 1.0f));
}

// With no distance between start and end, even the curves that overshoot have nothing to scale and
// must stay at 3.
TEST(EasingCurves, EqualStartAndEndStayPut) {
  for (const char* name :
       {"linear", "cubic", "easeInQuad", "easeOutBack", "easeOutBounce", "easeOutElastic"}) {
    auto curve = CreateInterpolator(name, 3, 3);
    for (float t : {0.0f, 0.3f, 0.7f, 1.0f}) EXPECT_NEAR(curve->Evaluate(t), 3.0f, 1e-5f) << name;
  }
}
