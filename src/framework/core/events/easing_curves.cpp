/*
 * Blends from mStart to mEnd by a progress t, with one formula for each curve, and creates curves
 * by name. The linear and cubic curves limit t to 0..1 themselves, and the elastic one returns its
 * end values outside that range. The quadratic, back and bounce curves use t as given, so their
 * callers must keep it in range.
 */
#include "framework/core/events/easing_curves.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>

namespace {

float Limit01(float t) { return std::clamp(t, 0.0f, 1.0f); }

}  // namespace

float KLinearInterpolate::Evaluate(float t) const {
  return (mEnd - mStart) * Limit01(t) + mStart;
}

// The two weights add up to 1 and the curve is flat at both ends: at t = 0.25 the end value weighs
// 0.15625, at 0.5 both weigh a half.
float KCubicInterpolate::Evaluate(float t) const {
  t = Limit01(t);
  const float t2 = t * t;
  const float t3 = t2 * t;
  return mStart * (2.0f * t3 - 3.0f * t2 + 1.0f) + mEnd * (3.0f * t2 - 2.0f * t3);
}

float KEaseInQuad::Evaluate(float t) const { return (mEnd - mStart) * t * t + mStart; }

// Runs past mEnd and comes back: from 0 to 100 it is at about 108.8 at t = 0.5 and at 100 at t =
// 1.
float KEaseOutBack::Evaluate(float t) const {
  constexpr float kOvershoot = 1.70158f;
  const float u = 1.0f - t;
  return (mEnd - mStart) * (1.0f - (kOvershoot + 1.0f) * u * u * u + kOvershoot * u * u) + mStart;
}

// Four parabolas of equal steepness, joined where f is 1. Each later branch shifts t to the middle
// of its arc, and the constant added is the arc's lowest point, so the dips shrink from 0.25 to
// 0.0625 to 0.015625.
float KEaseOutBounce::Evaluate(float t) const {
  constexpr float k = 7.5625f;
  float f;
  if (t < 1.0f / 2.75f) {
    f = k * t * t;
  } else if (t < 2.0f / 2.75f) {
    t -= 1.5f / 2.75f;
    f = k * t * t + 0.75f;
  } else if (t < 2.5f / 2.75f) {
    t -= 2.25f / 2.75f;
    f = k * t * t + 0.9375f;
  } else {
    t -= 2.625f / 2.75f;
    f = k * t * t + 0.984375f;
  }
  return (mEnd - mStart) * f + mStart;
}

float KEaseOutElastic::Evaluate(float t) const {
  if (t <= 0.0f) return mStart;
  // The formula does not quite settle: at t = 1 it would still be about 0.05% of the span away
  // from mEnd.
  if (t >= 1.0f) return mEnd;
  constexpr float kPeriod = 0.3f;
  // A quarter period makes the sine start at -1, which cancels c and lets the curve begin at
  // mStart.
  constexpr float kShift = kPeriod / 4.0f;
  const float c = mEnd - mStart;
  const float amplitude = c;
  return amplitude * std::pow(2.0f, -10.0f * t) * std::sin((t - kShift) * 6.28318f / kPeriod) + c +
         mStart;
}

// Ignores case and returns null for an unknown name, which the caller must check. The cubic curve
// is matched by hand ahead of the listed ones.
std::unique_ptr<KSimpleInterpolate> CreateInterpolator(const TString& name, float start, float end) {
  std::string lower = name.CStr();
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (lower == "easeinoutcubic") return std::make_unique<KCubicInterpolate>(start, end);
#define ENGINE_MATCH_CURVE(Class, Name)                                        \
  {                                                                            \
    std::string curve = Name;                                                  \
    for (char& c : curve) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c))); \
    if (lower == curve) return std::make_unique<Class>(start, end);           \
  }
  ENGINE_EASING_CURVES(ENGINE_MATCH_CURVE)
#undef ENGINE_MATCH_CURVE
  return nullptr;
}

bool IsEasingCurveName(const TString& name) {
  // Builds a curve and drops it, so this test and the factory accept exactly the same names.
  return CreateInterpolator(name, 0.0f, 1.0f) != nullptr;
}
