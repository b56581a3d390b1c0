#include "framework/core/events/motion_delta.h"

#include <algorithm>
#include <cmath>

VMotorDelta::VMotorDelta(float duration, float from, float to, const TString& easing)
    : mEnd(to), mDuration(duration), mCurve(CreateInterpolator(easing, from, to)) {
  mCurrent = from;
  // An unknown curve name moves linearly rather than standing still.
  if (!mCurve) mCurve = std::make_unique<KLinearInterpolate>(from, to);
}

std::shared_ptr<VMotorDelta> VMotorDelta::Create(float duration, float from, float to,
                                                 const TString& easing) {
  return std::make_shared<VMotorDelta>(duration, from, to, easing);
}

bool VMotorDelta::Step(uint32_t now, uint32_t elapsed) {
  if (mStartTime == 0) mStartTime = now - elapsed;
  float t = static_cast<float>(now - mStartTime) / mDuration;
  // Duration 0 (or NaN from a bad duration) finishes at once.
  if (!(t < 1.0f)) t = 1.0f;
  t = std::max(t, 0.0f);
  mCurrent = mCurve->Evaluate(t);
  return t < 1.0f;
}
