/*
 * Computes small functions for particle scripts: cycles between two bounds, vector components,
 * minimum and maximum, absolute value, sine, cosine, a choice and a length. Prepare announces how
 * many floats the result has; Evaluate reads the arguments from the frame and pushes the result
 * there. Unsuitable arguments make some functions fail and others give 0. The cycles alone keep
 * state, a counter in the object, so every evaluation moves them on.
 */
#include "framework/particles/data_source_functions.h"

#include <algorithm>
#include <cmath>

namespace {

bool PushOne(TParticleFrame& frame, float value) { return frame.Push(&value, 1); }

bool OneScalar(const TParticleFrame& frame) { return frame.argc == 1 && frame.ArgWidth(0) == 1; }
bool TwoScalars(const TParticleFrame& frame) {
  return frame.argc == 2 && frame.ArgWidth(0) == 1 && frame.ArgWidth(1) == 1;
}

}  // namespace

uint8_t VGOpenCycle::Prepare(uint32_t, const uint8_t*) { return 1; }
bool VGOpenCycle::Evaluate(TParticleContext&, TParticleFrame& frame) { return Step(frame, false); }
bool VGClosedCycle::Evaluate(TParticleContext&, TParticleFrame& frame) { return Step(frame, true); }

// Gives a + (b - a) * k / n, then advances the counter k. With a = 0, b = 8 and n = 4 the open
// cycle yields 0, 2, 4, 6 and starts over without reaching b; the closed one yields 8 as well
// before starting over.
bool VGOpenCycle::Step(TParticleFrame& frame, bool closed) {
  const bool any = frame.argc > 0;
  const float a = any ? frame.ArgFloat(0, 0) : 0.0f;
  const float b = any ? frame.ArgFloat(0, 1) : 0.0f;
  const float n = any ? frame.ArgFloat(0, 2) : 0.0f;
  const double k = mCounter;
  // A cycle of no steps stays at its start instead of dividing by zero.
  const double t = n != 0.0f ? k / n : 0.0;
  const float result = static_cast<float>(a + (static_cast<double>(b) - a) * t);
  const float next = mCounter + 1.0f;
  // Comparisons with not a number are false and would reset the counter each time; here it goes on
  // counting.
  if (std::isnan(n)) {
    mCounter = next;
  } else if (closed) {
    mCounter = next <= n ? next : 0.0f;
  } else {
    mCounter = next < n ? next : 0.0f;
  }
  if (!any) frame.top = frame.position;
  return PushOne(frame, result);
}

uint8_t VXComponent::Prepare(uint32_t, const uint8_t*) { return 1; }
bool VXComponent::Evaluate(TParticleContext&, TParticleFrame& frame) {
  // A scalar or a second argument makes the evaluation fail, where VMinValue would push 0.
  if (frame.argc != 1 || frame.ArgWidth(0) < 2) return false;
  return PushOne(frame, frame.Arg(0)[0]);
}

uint8_t VYComponent::Prepare(uint32_t, const uint8_t*) { return 1; }
bool VYComponent::Evaluate(TParticleContext&, TParticleFrame& frame) {
  if (frame.argc != 1 || frame.ArgWidth(0) < 2) return false;
  return PushOne(frame, frame.Arg(0)[1]);
}

uint8_t VMinValue::Prepare(uint32_t, const uint8_t*) { return 1; }
bool VMinValue::Evaluate(TParticleContext&, TParticleFrame& frame) {
  if (!TwoScalars(frame)) return PushOne(frame, 0.0f);
  const float a = frame.Arg(0)[0], b = frame.Arg(1)[0];
  // The negated test picks b on a tie or when either value is not a number; VMaxValue picks a in
  // those cases.
  return PushOne(frame, !(b > a) ? b : a);
}

uint8_t VMaxValue::Prepare(uint32_t, const uint8_t*) { return 1; }
bool VMaxValue::Evaluate(TParticleContext&, TParticleFrame& frame) {
  if (!TwoScalars(frame)) return PushOne(frame, 0.0f);
  const float a = frame.Arg(0)[0], b = frame.Arg(1)[0];
  return PushOne(frame, !(b > a) ? a : b);
}

uint8_t VAbsValue::Prepare(uint32_t, const uint8_t*) { return 1; }
bool VAbsValue::Evaluate(TParticleContext&, TParticleFrame& frame) {
  if (!OneScalar(frame)) return PushOne(frame, 0.0f);
  return PushOne(frame, static_cast<float>(std::fabs(static_cast<double>(frame.Arg(0)[0]))));
}

uint8_t VSin::Prepare(uint32_t, const uint8_t*) { return 1; }
bool VSin::Evaluate(TParticleContext&, TParticleFrame& frame) {
  if (!OneScalar(frame)) return PushOne(frame, 0.0f);
  return PushOne(frame, static_cast<float>(std::sin(static_cast<double>(frame.Arg(0)[0]))));
}

uint8_t VCos::Prepare(uint32_t, const uint8_t*) { return 1; }
bool VCos::Evaluate(TParticleContext&, TParticleFrame& frame) {
  if (!OneScalar(frame)) return PushOne(frame, 0.0f);
  return PushOne(frame, static_cast<float>(std::cos(static_cast<double>(frame.Arg(0)[0]))));
}

uint8_t VIf::Prepare(uint32_t argc, const uint8_t* widths) {
  if (argc < 3 || widths == nullptr) return 0;
  // The condition's value is not known yet, so the wider branch counts: widths 1 and 2 announce 2.
  return std::max(widths[1], widths[2]);
}
bool VIf::Evaluate(TParticleContext&, TParticleFrame& frame) {
  if (frame.argc < 3) return false;
  // Only the first float of the condition counts; not a number counts as set.
  const uint32_t chosen = frame.ArgX(0) == 0.0f ? 2 : 1;
  return frame.Push(frame.Arg(chosen), frame.ArgWidth(chosen));
}

uint8_t VLen::Prepare(uint32_t, const uint8_t*) { return 1; }
bool VLen::Evaluate(TParticleContext&, TParticleFrame& frame) {
  if (frame.argc < 1) return false;
  const float* v = frame.Arg(0);
  // A scalar comes back with its sign, so -3 stays -3, while the vector (3, 4) gives 5.
  if (frame.ArgWidth(0) == 1) return PushOne(frame, v[0]);
  if (frame.ArgWidth(0) != 2) return false;
  const float squares = v[0] * v[0] + v[1] * v[1];
  return PushOne(frame, static_cast<float>(std::sqrt(static_cast<double>(squares))));
}
