/*
 * Computes a value as a base plus the current offsets of running deltas, with no update loop of
 * its own: each read measures the time since the last one, steps the deltas and folds finished
 * offsets into the base. Times are unsigned 32-bit counts that may wrap, so the code works with
 * their differences.
 */
#include "framework/core/events/integrator.h"

#include <utility>

#include "core/platform/tasks/clock.h"
#include "core/platform/tasks/platform_time.h"

VIntegrator::VIntegrator(TClock* clock, float value, float minimum, float maximum)
    : mClock(clock), mBase(value), mMinimum(minimum), mMaximum(maximum) {}

std::shared_ptr<VIntegrator> VIntegrator::Create(TClock* clock, float value, float minimum,
                                                 float maximum) {
  return std::make_shared<VIntegrator>(clock, value, minimum, maximum);
}

uint32_t VIntegrator::ClockTime() const {
  return mClock ? static_cast<uint32_t>(mClock->GetTime()) : GetPlatformTime();
}

uint32_t VIntegrator::Now() const { return ClockTime() + mShift; }

float VIntegrator::Clamp(float value) const {
  const bool hasMin = mMinimum != kNoBound;
  const bool hasMax = mMaximum != kNoBound;
  if (hasMax && value > mMaximum) return mMaximum;
  if (hasMin && value < mMinimum) return mMinimum;
  return value;
}

float VIntegrator::GetValue(bool clamp) {
  const uint32_t now = Now();
  // 0 marks that no time has been taken yet, so a first read steps no delta. Unsigned subtraction
  // survives a wrap: from 4294967290 to 4 gives 10.
  const uint32_t elapsed = mLastTime != 0 ? now - mLastTime : 0;
  mLastTime = now;
  float sum = mBase;
  for (auto it = mDeltas.begin(); it != mDeltas.end();) {
    IDelta& delta = **it;
    if (elapsed != 0 && !delta.Step(now, elapsed)) {
      // The sum began with the old base, so the offset is still added to it below: base 10 and a
      // final offset of 5 give base 15 and sum 15.
      mBase = Clamp(mBase + delta.GetFinal());
      sum += delta.GetCurrent();
      it = mDeltas.erase(it);
      continue;
    }
    sum += delta.GetCurrent();
    ++it;
  }
  return clamp ? Clamp(sum) : sum;
}

float VIntegrator::GetNormalizedValue(bool clamp) {
  if (mMinimum == kNoBound || mMaximum == kNoBound) return 0.0f;
  return (GetValue(clamp) - mMinimum) / (mMaximum - mMinimum);
}

void VIntegrator::AddDelta(std::shared_ptr<IDelta> delta) {
  if (delta) mDeltas.push_back(std::move(delta));
}

void VIntegrator::Settle() {
  GetValue(true);
  for (const auto& delta : mDeltas) mBase += delta->GetFinal();
  mBase = Clamp(mBase);
  mDeltas.clear();
}

void VIntegrator::SetValue(float value) {
  // The read needs the deltas, so it comes before they are cleared.
  mBase = value == kNoBound ? GetValue(true) : value;
  mDeltas.clear();
}

void VIntegrator::SetRange(float minimum, float maximum) {
  if (minimum != kNoBound) mMinimum = minimum;
  if (maximum != kNoBound) mMaximum = maximum;
}

void VIntegrator::SetClock(TClock* clock) {
  if (clock == mClock) return;
  // The motion goes on from where it stands on the old clock: its time
  // runs on from the same moment, however the new clock's reads.
  const uint32_t now = Now();
  mClock = clock;
  // With the motion's time at 5000 and a new clock at 200, the shift is 4800 and Now() still gives
  // 5000.
  mShift = now - ClockTime();
}

void VIntegrator::ResetTime() { mLastTime = Now(); }
