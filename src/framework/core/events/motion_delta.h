#pragma once

#include <cstdint>
#include <memory>

#include "core/platform/text/string.h"
#include "framework/core/events/easing_curves.h"

// An offset that an integrator adds to its base value while the delta runs.
class IDelta : public std::enable_shared_from_this<IDelta> {
 public:
  virtual ~IDelta() = default;
  virtual const char* GetClassName() const { return "IDelta"; }
  // Advances the delta to clock time `now`; true while it still runs.
  virtual bool Step(uint32_t now, uint32_t elapsed) = 0;
  float GetCurrent() const { return mCurrent; }
  // The offset to fold into the base when the delta leaves its integrator.
  float GetFinal() const { return mCurrent; }

 protected:
  float mCurrent = 0.0f;
};

// Moves its offset from a start to an end value along an easing curve over a
// duration in milliseconds, counted from the integrator's read before its
// first step. A curve name that is no curve gives linear motion.
class VMotorDelta final : public IDelta {
 public:
  VMotorDelta(float duration, float from, float to, const TString& easing);
  static std::shared_ptr<VMotorDelta> Create(float duration, float from, float to,
                                             const TString& easing);
  const char* GetClassName() const override { return "VMotorDelta"; }
  bool Step(uint32_t now, uint32_t elapsed) override;

 private:
  float mEnd;
  float mDuration;
  uint32_t mStartTime = 0;
  std::unique_ptr<KSimpleInterpolate> mCurve;
};
