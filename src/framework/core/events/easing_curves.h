#pragma once

#include <memory>

#include "core/platform/text/string.h"

// Easing curves: each maps a parameter t (0 at the start, 1 at the end) to a
// value between a start and an end value. Scripts name curves by text; the
// factory turns a name (any letter case) into a curve.
class KSimpleInterpolate {
 public:
  KSimpleInterpolate(float start, float end) : mStart(start), mEnd(end) {}
  virtual ~KSimpleInterpolate() = default;
  virtual float Evaluate(float t) const = 0;
  virtual TString GetName() const = 0;

  float Start() const { return mStart; }
  float End() const { return mEnd; }

 protected:
  float mStart;
  float mEnd;
};

// The curves, with the name each answers (X-macro list: class, name).
#define ENGINE_EASING_CURVES(X)          \
  X(KLinearInterpolate, "linear")         \
  X(KCubicInterpolate, "cubic")           \
  X(KEaseInQuad, "easeInQuad")            \
  X(KEaseOutBack, "easeOutBack")          \
  X(KEaseOutBounce, "easeOutBounce")      \
  X(KEaseOutElastic, "easeOutElastic")

#define ENGINE_DECLARE_CURVE(Class, Name)                          \
  class Class final : public KSimpleInterpolate {                  \
   public:                                                         \
    Class(float start, float end) : KSimpleInterpolate(start, end) {} \
    float Evaluate(float t) const override;                        \
    TString GetName() const override { return TString(Name); }     \
  };
ENGINE_EASING_CURVES(ENGINE_DECLARE_CURVE)
#undef ENGINE_DECLARE_CURVE

// A new curve for the name (letter case ignored; "easeInOutCubic" is the
// cubic curve), or null for a name that is no curve.
std::unique_ptr<KSimpleInterpolate> CreateInterpolator(const TString& name, float start, float end);

// Whether the name (any letter case) is a curve's, as CreateInterpolator
// reads it; "" is none.
bool IsEasingCurveName(const TString& name);

// The curves' names as a script writes them, for a message that names one
// that is none.
inline constexpr const char* kEasingCurveNames =
    "linear, cubic, easeinoutcubic, easeinquad, easeoutback, easeoutbounce, easeoutelastic";
