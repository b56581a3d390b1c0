/*
 * Implements the operations that compiled particle expressions are built from: arithmetic,
 * comparisons, member access, random choices, fades, cycles and a logging aid. Prepare gives the
 * result width at compile time; Evaluate later checks the arguments in the frame's window,
 * computes and pushes the result over them. Computed vectors are built in a local array first,
 * because Push overwrites the arguments. Effects beyond the stack go through the context, as
 * record writes and the alive flag, or stay in the function object, as the cycle counter does. A
 * false answer ends the list for that particle.
 */
#include "core/particles/particle_functions.h"

#include <cmath>
#include <string>

#include "base/math/random.h"
#include "base/text/number_text.h"

namespace {

constexpr const char* kSourceFile = "particle_functions.cpp";

bool IsScalar(const TParticleFrame& frame, uint32_t k) { return frame.ArgWidth(k) == 1; }

// The draw of the shared generator; 0 when a list runs without one.
float NextFloat(TParticleFrame& frame) { return frame.random ? frame.random->NextFloat() : 0.0f; }
double NextUniform(TParticleFrame& frame) {
  return frame.random ? frame.random->NextUniform53() : 0.0;
}

// Logs a refused write or read of a record once per function object.
void ReportOnce(bool& reported, const char* message, int index) {
  if (reported) return;
  reported = true;
  const TString text = TString::Format(message, index);
  // The logged line number is this one whichever function called, so the message text has to tell
  // the cases apart.
  ReportParticleFailure(text.CStr(), __LINE__, kSourceFile);
}

// Component-wise a (op) b over a's width; b is read only as far as the
// arguments go.
template <class Op>
bool Componentwise(TParticleFrame& frame, Op op) {
  if (frame.argc != 2) return false;
  const uint8_t width = frame.ArgWidth(0);
  // A stack entry can be wider than four floats, for instance a large record member; this keeps
  // the loop inside the local array.
  if (width > kParticleResultFloats) return false;
  float result[kParticleResultFloats];
  const float* a = frame.Arg(0);
  // b is the last argument, so components it lacks read as 0: (1,2,3) and (10) under addition give
  // (11,2,3).
  for (uint8_t i = 0; i < width; ++i) result[i] = op(a[i], frame.ArgFloat(1, i));
  return frame.Push(result, width);
}

// Each component of a times a scalar.
template <class Op>
bool Scaled(TParticleFrame& frame, Op op) {
  // Only the second operand may be the scalar. A vector times 2 works, while 2 times a vector
  // stops the list.
  if (frame.argc != 2 || !IsScalar(frame, 1)) return false;
  const uint8_t width = frame.ArgWidth(0);
  if (width > kParticleResultFloats) return false;
  float result[kParticleResultFloats];
  const float* a = frame.Arg(0);
  const float s = frame.Arg(1)[0];
  for (uint8_t i = 0; i < width; ++i) result[i] = op(a[i], s);
  return frame.Push(result, width);
}

// Without arguments the width is 0, which tells the compiler that the step pushes nothing.
uint8_t FirstWidth(uint32_t argc, const uint8_t* widths) {
  return argc > 0 && widths ? widths[0] : 0;
}

bool PushOne(TParticleFrame& frame, float value) { return frame.Push(&value, 1); }

}  // namespace

uint8_t FAdd::Prepare(uint32_t argc, const uint8_t* widths) { return FirstWidth(argc, widths); }
bool FAdd::Evaluate(TParticleContext&, TParticleFrame& frame) {
  return Componentwise(frame, [](float a, float b) { return a + b; });
}

uint8_t FSub::Prepare(uint32_t argc, const uint8_t* widths) { return FirstWidth(argc, widths); }
bool FSub::Evaluate(TParticleContext&, TParticleFrame& frame) {
  return Componentwise(frame, [](float a, float b) { return a - b; });
}

uint8_t FMul::Prepare(uint32_t argc, const uint8_t* widths) { return FirstWidth(argc, widths); }
bool FMul::Evaluate(TParticleContext&, TParticleFrame& frame) {
  return Scaled(frame, [](float a, float s) { return a * s; });
}

uint8_t FDiv::Prepare(uint32_t argc, const uint8_t* widths) { return FirstWidth(argc, widths); }
bool FDiv::Evaluate(TParticleContext&, TParticleFrame& frame) {
  return Scaled(frame, [](float a, float s) { return a / s; });
}

uint8_t FUnm::Prepare(uint32_t argc, const uint8_t* widths) { return FirstWidth(argc, widths); }
bool FUnm::Evaluate(TParticleContext&, TParticleFrame& frame) {
  if (frame.argc != 1) return false;
  const uint8_t width = frame.ArgWidth(0);
  if (width > kParticleResultFloats) return false;
  float result[kParticleResultFloats];
  for (uint8_t i = 0; i < width; ++i) result[i] = -frame.Arg(0)[i];
  return frame.Push(result, width);
}

uint8_t FLt::Prepare(uint32_t, const uint8_t*) { return 1; }
bool FLt::Evaluate(TParticleContext&, TParticleFrame& frame) {
  if (frame.argc != 2 || !IsScalar(frame, 0) || !IsScalar(frame, 1)) return false;
  // The comparison becomes a plain float, 1 or 0, that later steps can compute with or hand to
  // FExpire. A NaN on either side gives 0.
  return PushOne(frame, frame.Arg(0)[0] < frame.Arg(1)[0] ? 1.0f : 0.0f);
}

uint8_t FLe::Prepare(uint32_t, const uint8_t*) { return 1; }
bool FLe::Evaluate(TParticleContext&, TParticleFrame& frame) {
  if (frame.argc != 2 || !IsScalar(frame, 0) || !IsScalar(frame, 1)) return false;
  return PushOne(frame, frame.Arg(0)[0] <= frame.Arg(1)[0] ? 1.0f : 0.0f);
}

uint8_t FIndex::Prepare(uint32_t, const uint8_t*) { return 1; }
bool FIndex::Evaluate(TParticleContext& context, TParticleFrame& frame) {
  if (frame.argc != 2 || !IsScalar(frame, 0) || !IsScalar(frame, 1)) return false;
  const float base = frame.Arg(0)[0];
  // Script indices count from 1, so j is the zero-based component.
  const int32_t j = TruncParticleValue(frame.Arg(1)[0]) - 1;
  // Written as a negation so that a NaN base takes the record path, where truncation turns it into
  // 0.
  if (!(base < 0.0f)) {
    // A record member: only the low byte of the base counts.
    const int64_t offset = static_cast<int64_t>(TruncParticleValue(base) & 0xFF) + j;
    // Base 4 with index 2 gives j = 1 and offset 5. The limit is the whole record, not the member,
    // so an index past a member's end reads its neighbour as long as it stays within recordFloats.
    if (offset < 0 || offset >= context.recordFloats) {
      const TString text = TString::Format("Out of range parameter index [%d]", j + 1);
      ReportParticleFailure(text.CStr(), __LINE__, kSourceFile);
      return false;
    }
    return PushOne(frame, context.record[offset]);
  }
  // Base -1 gives source 0 and base -3 gives source 2.
  const int64_t number = -static_cast<int64_t>(TruncParticleValue(base)) - 1;
  if (!frame.sources || number >= static_cast<int64_t>(frame.sources->size())) return false;
  TParticleFunction& source = *(*frame.sources)[static_cast<size_t>(number)];
  // The source's width is asked for before it runs, so a bad index is reported without evaluating
  // it.
  const uint8_t width = source.Prepare(0, nullptr);
  if (j < 0 || j >= width) {
    const TString text = TString::Format("Out of range parameter index [%d] when indexing %s",
                                         j + 1, source.name.CStr());
    ReportParticleFailure(text.CStr(), __LINE__, kSourceFile);
    return false;
  }
  const uint8_t position = frame.position;
  // Base and index are already copied into locals, so the source may push its value over them.
  frame.top = position;
  float value = 0.0f;
  if (source.Evaluate(context, frame)) {
    // The push moved position past the value; stepping back one entry makes Arg(0) the source's
    // result.
    frame.TakeArguments(1);
    if (j < frame.ArgWidth(0)) value = frame.Arg(0)[j];
    frame.top = frame.position;
  }
  // Position and top are restored whether or not the source succeeded, so the scalar lands where
  // the arguments began. A source that fails gives 0 here and the list goes on.
  frame.position = position;
  frame.top = position;
  return PushOne(frame, value);
}

uint8_t FVIndex::Prepare(uint32_t, const uint8_t*) { return 1; }
bool FVIndex::Evaluate(TParticleContext&, TParticleFrame& frame) {
  if (frame.argc != 2) return false;
  // Indexes a vector already on the stack instead of a record member: (5,6,7) with index 2 gives j
  // = 1 and the result 6. An index out of range stops the list without a log line.
  const int32_t j = TruncParticleValue(frame.ArgX(1)) - 1;
  if (j < 0 || j >= frame.ArgWidth(0)) return false;
  return PushOne(frame, frame.Arg(0)[j]);
}

uint8_t FNewIndex::Prepare(uint32_t, const uint8_t*) { return 1; }
bool FNewIndex::Evaluate(TParticleContext& context, TParticleFrame& frame) {
  if (frame.argc != 3 || !IsScalar(frame, 0) || !IsScalar(frame, 1) || !IsScalar(frame, 2))
    return false;
  const float base = frame.Arg(0)[0];
  if (base < 0.0f) return false;  // data sources cannot be written
  // The same addressing as in FIndex: base 4 with index 3 writes float 6. The sum is made in 64
  // bits so that an index clamped to the integer limits cannot wrap back into range.
  const int64_t offset = static_cast<int64_t>(TruncParticleValue(base) & 0xFF) +
                         TruncParticleValue(frame.Arg(1)[0]) - 1;
  if (offset < 0 || offset >= context.recordFloats) {
    static_assert(sizeof(int) == 4);
    ReportOnce(mReported, "Out of range parameter write [%d]", static_cast<int>(offset + 1));
    return false;
  }
  const float x = frame.Arg(2)[0];
  context.record[offset] = x;
  // The stored value stays on the stack as the step's result, so an assignment can be part of a
  // larger expression.
  return PushOne(frame, x);
}

// Width 0 matches Evaluate, which pushes nothing; RunParticleList then drops the three arguments.
uint8_t FAssign::Prepare(uint32_t, const uint8_t*) { return 0; }
bool FAssign::Evaluate(TParticleContext& context, TParticleFrame& frame) {
  if (frame.argc != 3) return false;
  // The value comes first and the member base second, unlike FNewIndex, where the base leads.
  const int32_t base = TruncParticleValue(frame.ArgX(1));
  // Negative bases name data sources, which are read-only.
  if (base < 0) return false;
  const uint8_t width = frame.ArgWidth(0);
  // The whole span is checked before the first write, so a refused assignment never leaves a
  // member half changed.
  if (static_cast<int64_t>(base) + width > context.recordFloats) {
    ReportOnce(mReported, "Out of range member assignment at [%d]", base);
    return false;
  }
  const float* value = frame.Arg(0);
  for (uint8_t i = 0; i < width; ++i) context.record[base + i] = value[i];
  return true;
}

uint8_t FTimeScale::Prepare(uint32_t argc, const uint8_t* widths) {
  return FirstWidth(argc, widths);
}
bool FTimeScale::Evaluate(TParticleContext& context, TParticleFrame& frame) {
  if (frame.argc != 1) return false;
  const uint8_t width = frame.ArgWidth(0);
  if (width > kParticleResultFloats) return false;
  // Turns a rate per second into the amount for this step: 50 over 16 ms gives 0.8. In an init
  // list the elapsed time is 0, so the result is 0 as well.
  const float seconds = static_cast<float>(context.elapsedMs) / 1000.0f;
  float result[kParticleResultFloats];
  for (uint8_t i = 0; i < width; ++i) result[i] = frame.Arg(0)[i] * seconds;
  return frame.Push(result, width);
}

uint8_t FAge::Prepare(uint32_t, const uint8_t*) { return 1; }
bool FAge::Evaluate(TParticleContext& context, TParticleFrame& frame) {
  if (frame.argc != 0) return false;
  // This is the length of the current step in milliseconds, not the time since the particle was
  // made; a total has to be summed in a member.
  return PushOne(frame, static_cast<float>(context.elapsedMs));
}

uint8_t FExpire::Prepare(uint32_t, const uint8_t*) { return 1; }
bool FExpire::Evaluate(TParticleContext& context, TParticleFrame& frame) {
  if (frame.argc != 1 || !IsScalar(frame, 0)) return false;
  // A value that is not a number counts as set.
  if (frame.Arg(0)[0] != 0.0f) {
    // Clearing the flag does not stop the list: later steps still run on this record.
    context.alive = 0;
    return PushOne(frame, 1.0f);
  }
  return PushOne(frame, 0.0f);
}

uint8_t FVec::Prepare(uint32_t argc, const uint8_t*) { return static_cast<uint8_t>(argc); }
bool FVec::Evaluate(TParticleContext&, TParticleFrame& frame) {
  const uint8_t n = frame.argc;
  if (n < 1 || n > 4) return false;
  float result[kParticleResultFloats];
  // Takes the first n floats of the whole argument area, which is one per argument when all are
  // scalars. Wider arguments use up the places: (1,2) and 3 give n = 2 and the result (1,2).
  for (uint8_t i = 0; i < n; ++i) result[i] = frame.ArgFloat(0, i);
  return frame.Push(result, n);
}

uint8_t FDistance::Prepare(uint32_t, const uint8_t*) { return 1; }
bool FDistance::Evaluate(TParticleContext&, TParticleFrame& frame) {
  if (frame.argc != 2) return false;
  const uint8_t width = frame.ArgWidth(0);
  double sum = 0.0;
  for (uint8_t i = 0; i < width; ++i) {
    // Components that the second point lacks count as 0. From (0,0) to (3,4) the sum is 25 and the
    // distance 5.
    const float difference = frame.Arg(0)[i] - frame.ArgFloat(1, i);
    // Squaring in double keeps large float differences from overflowing.
    sum += static_cast<double>(difference) * difference;
  }
  return PushOne(frame, static_cast<float>(std::sqrt(sum)));
}

uint8_t FRange::Prepare(uint32_t argc, const uint8_t* widths) { return FirstWidth(argc, widths); }
bool FRange::Evaluate(TParticleContext&, TParticleFrame& frame) {
  if (frame.argc != 2 || frame.ArgWidth(0) != frame.ArgWidth(1)) return false;
  const uint8_t width = frame.ArgWidth(0);
  if (width > kParticleResultFloats) return false;
  float result[kParticleResultFloats];
  for (uint8_t i = 0; i < width; ++i) {
    const float a = frame.Arg(0)[i];
    const float b = frame.Arg(1)[i];
    // Each component has its own draw, so a range from (0,0) to (10,10) spreads over the square,
    // not along its diagonal. Without a generator the draw is 0 and the result is a.
    result[i] = a + (b - a) * NextFloat(frame);
  }
  return frame.Push(result, width);
}

// Only the first choice sets the compiled width, while Evaluate pushes the chosen one at its own
// width, so the choices need equal widths for later steps to fit.
uint8_t FPick::Prepare(uint32_t argc, const uint8_t* widths) { return FirstWidth(argc, widths); }
bool FPick::Evaluate(TParticleContext&, TParticleFrame& frame) {
  const uint8_t n = frame.argc;
  if (n < 1) return false;
  // With three choices a draw of 0.5 gives 1.5, which truncates to choice 1.
  uint32_t i = static_cast<uint32_t>(NextUniform(frame) * n);
  // Keeps the index on the last choice should the product reach n.
  if (i >= n) i = n - 1u;
  // The chosen argument lies at or above the result's place.
  const float* chosen = frame.Arg(i);
  return frame.Push(chosen, frame.ArgWidth(i));
}

// Argument 0 is the time, so the first point, argument 1, sets the width.
uint8_t FFade::Prepare(uint32_t argc, const uint8_t* widths) {
  return argc > 1 && widths ? widths[1] : 0;
}
bool FFade::Evaluate(TParticleContext&, TParticleFrame& frame) {
  const uint32_t argc = frame.argc;
  if (argc < 2) return false;
  float t = frame.ArgX(0);
  if (t < 0.0f) t = 0.0f;
  uint32_t i = 1;
  float duration = 0.0f;
  bool between = false;
  // After the time come points and durations in turn: t, p0, d0, p1, d1, p2. With t = 150 and both
  // durations 100, the first pass leaves t = 50 and i = 3, the second stops there, and the result
  // is halfway from p1 to p2.
  while (i + 1 < argc) {
    duration = frame.ArgX(i + 1);
    // The strict comparison passes over a zero duration, and since t is not negative, the division
    // below never gets a zero divisor.
    if (duration > t) {
      between = true;
      break;
    }
    t -= duration;
    i += 2;
  }
  // A trailing duration without a point after it ends on the last point.
  if (i >= argc) i -= 2;
  // Once the time has run past the last duration, or no point follows the current one, the fade
  // holds the point it reached.
  if (!between || i + 2 >= argc) return frame.Push(frame.Arg(i), frame.ArgWidth(i));
  const uint8_t width = frame.ArgWidth(1);
  if (width > kParticleResultFloats) return false;
  const float f = t / duration;
  float result[kParticleResultFloats];
  for (uint8_t c = 0; c < width; ++c) {
    const float current = frame.ArgFloat(i, c);
    const float next = frame.ArgFloat(i + 2, c);
    result[c] = current + (next - current) * f;
  }
  return frame.Push(result, width);
}

uint8_t FOpenCycle::Prepare(uint32_t, const uint8_t*) { return 1; }
bool FOpenCycle::Evaluate(TParticleContext&, TParticleFrame& frame) { return Step(frame, false); }
bool FClosedCycle::Evaluate(TParticleContext&, TParticleFrame& frame) { return Step(frame, true); }

// The counter belongs to the function object, not the particle, so each evaluation takes the next
// step whichever particle it runs for. With a = 0, b = 10 and n = 5, an open cycle gives 0, 2, 4,
// 6, 8 and a closed one 0, 2.5, 5, 7.5, 10, reaching b before it starts again.
bool FOpenCycle::Step(TParticleFrame& frame, bool closed) {
  if (frame.argc < 2 || frame.ArgWidth(0) != frame.ArgWidth(1)) return false;
  const float a = frame.ArgX(0);
  const float b = frame.ArgX(1);
  // n is the float after b, when the arguments hold one.
  const float n = frame.ArgFloat(1, frame.ArgWidth(1));
  const float divisor = closed ? n - 1.0f : n;
  // A cycle of no steps (a closed cycle of one) stays at its start instead
  // of dividing by zero.
  const float t =
      divisor != 0.0f && !std::isnan(divisor) ? static_cast<float>(mCounter) / divisor : 0.0f;
  const float result = a + (b - a) * t;
  ++mCounter;
  // With n at 1 or below, or absent and so read as 0, the counter returns to 0 at once and the
  // result stays at a.
  if (static_cast<float>(mCounter) >= n) mCounter = 0;
  return PushOne(frame, result);
}

uint8_t FAlpha::Prepare(uint32_t, const uint8_t*) { return 4; }
bool FAlpha::Evaluate(TParticleContext&, TParticleFrame& frame) {
  if (frame.argc < 1) return false;
  const uint8_t width = frame.ArgWidth(0);
  if (width < 3) return false;
  const float* colour = frame.Arg(0);
  // Alpha is the float just after the colour: a three-wide colour followed by 0.5 gets alpha 0.5.
  // A fourth component in the colour itself is passed over, and without a second argument alpha is
  // 0.
  const float result[4] = {colour[0], colour[1], colour[2], frame.ArgFloat(0, width)};
  return frame.Push(result, 4);
}

uint8_t FDebug::Prepare(uint32_t, const uint8_t*) { return 0; }
// Logs one line per evaluation, so once for each particle the list runs on. Arguments (1,2) and 3
// appear as "(1.000000,2.000000) (3.000000) ".
bool FDebug::Evaluate(TParticleContext&, TParticleFrame& frame) {
  std::string text;
  for (uint32_t k = 0; k < frame.argc; ++k) {
    text += "(";
    for (uint8_t i = 0; i < frame.ArgWidth(k); ++i) {
      if (i > 0) text += ",";
      // Always a "." for the point: a comma separates the values.
      text += base::PrintfNumberText(frame.Arg(k)[i], 'f', 6);
    }
    text += ") ";
  }
  ReportParticleMessage(("Particle Values: " + text).c_str());
  return true;
}

uint8_t F2dRadius::Prepare(uint32_t, const uint8_t*) { return 2; }
bool F2dRadius::Evaluate(TParticleContext&, TParticleFrame& frame) {
  if (frame.argc < 1 || !IsScalar(frame, 0)) return false;
  if (frame.argc >= 2 && frame.ArgWidth(1) != 2) return false;
  const float r = frame.Arg(0)[0];
  const float u = NextFloat(frame);
  // Maps the draw to an angle in radians, with a full turn for a draw of 1. The point lies on the
  // circle, not inside it: r = 5 with a draw of 0.25 gives about (0,5).
  const float theta = static_cast<float>(static_cast<double>(u + u) * 3.1415927410125732);
  const float result[2] = {std::cos(theta) * r, std::sin(theta) * r};
  return frame.Push(result, 2);
}

uint8_t F2dRotation::Prepare(uint32_t, const uint8_t*) { return 2; }
bool F2dRotation::Evaluate(TParticleContext&, TParticleFrame& frame) {
  if (frame.argc < 1 || !IsScalar(frame, 0)) return false;
  // The angle is in radians and the result is a unit vector; 0 gives (1,0).
  const float angle = frame.Arg(0)[0];
  const float result[2] = {std::cos(angle), std::sin(angle)};
  return frame.Push(result, 2);
}

uint8_t FGetParticleParam::Prepare(uint32_t, const uint8_t*) {
  // Stack widths are bytes, so a larger size is capped here, and Evaluate refuses to read such a
  // record member.
  return static_cast<uint8_t>(mMember.size > 255 ? 255 : mMember.size);
}
bool FGetParticleParam::Evaluate(TParticleContext& context, TParticleFrame& frame) {
  if (mMember.base >= 0) {
    // Only the low byte of the base counts, as in FIndex, so both reach the same float for the
    // same member.
    const uint32_t base = static_cast<uint32_t>(mMember.base) & 0xFFu;
    if (mMember.size > 255 || base + mMember.size > context.recordFloats) return false;
    return frame.Push(context.record + base, static_cast<uint8_t>(mMember.size));
  }
  // Base -1 becomes source 0 and base -2 source 1.
  const size_t number = static_cast<size_t>(-(mMember.base + 1));
  if (!frame.sources || number >= frame.sources->size()) return false;
  // The source pushes straight into this step's place and its answer is passed on, so a source
  // that fails stops the list here, whereas FIndex carries on with 0.
  return (*frame.sources)[number]->Evaluate(context, frame);
}
