#pragma once

#include <cfloat>
#include <cstdint>
#include <list>
#include <memory>

#include "framework/core/events/motion_delta.h"

class TClock;

// A value that glides: a base plus the offsets of its running deltas, read on
// demand. Reading advances the deltas by the time since the previous read and
// folds finished ones into the base. FLT_MAX as a bound means "no bound".
class VIntegrator final : public std::enable_shared_from_this<VIntegrator> {
 public:
  static constexpr float kNoBound = FLT_MAX;

  // Without a clock the integrator measures platform time.
  VIntegrator(TClock* clock, float value, float minimum = kNoBound, float maximum = kNoBound);
  static std::shared_ptr<VIntegrator> Create(TClock* clock, float value, float minimum = kNoBound,
                                             float maximum = kNoBound);
  const char* GetClassName() const { return "VIntegrator"; }

  float GetValue(bool clamp);
  // (value - minimum) / (maximum - minimum); 0 without both bounds.
  float GetNormalizedValue(bool clamp);
  void AddDelta(std::shared_ptr<IDelta> delta);
  bool IsMoving() const { return !mDeltas.empty(); }
  // Freezes the value where the motion stands now and drops the deltas.
  void Settle();
  // Sets the base and drops the deltas; kNoBound keeps the current value.
  void SetValue(float value);
  // Each bound that is not kNoBound replaces the old one.
  void SetRange(float minimum, float maximum);
  float GetMinimum() const { return mMinimum; }
  float GetMaximum() const { return mMaximum; }
  // Moves the value to another clock (null: the platform time); a motion
  // under way goes on where it stands, as if no time passed at the change.
  // The old clock must still be there.
  void SetClock(TClock* clock);
  // Restarts time measurement at now: time already passed does not count.
  void ResetTime();
  float Clamp(float value) const;
  float GetBase() const { return mBase; }

 private:
  // The time of the motion: the clock's time, shifted so that it runs on
  // without a jump across clock changes.
  uint32_t Now() const;
  uint32_t ClockTime() const;

  std::list<std::shared_ptr<IDelta>> mDeltas;
  TClock* mClock;
  uint32_t mLastTime = 0;
  uint32_t mShift = 0;
  float mBase;
  float mMinimum;
  float mMaximum;
};
