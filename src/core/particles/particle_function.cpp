/*
 * Runs compiled lists on the value stack and keeps its bookkeeping. RunParticleList empties the
 * stack, then opens a window over the top entries for each step; the function reads its arguments
 * there and Push writes the result over them. Offsets are running sums of the widths, so entries
 * have to be filled from the bottom up.
 */
#include "core/particles/particle_function.h"

#include <cmath>
#include <cstring>

#include "core/platform/log/log.h"

bool TParticleStack::SetWidths(uint32_t start, const uint8_t* source, uint32_t n) {
  if (start > capacity || n > capacity - start) return false;
  // The sum is checked in full before anything is written, so a refused call leaves the stack as
  // it was.
  uint32_t end = offsets[start];
  for (uint32_t i = 0; i < n; ++i) {
    end += source[i];
    if (end > kParticleStackFloats) return false;
  }
  if (source != widths + start) std::memmove(widths + start, source, n);
  for (uint32_t i = start; i < start + n; ++i) offsets[i + 1] = offsets[i] + widths[i];
  count = start + n;
  return true;
}

bool TParticleFrame::Push(const float* source, uint8_t width) {
  const uint32_t offset = stack->offsets[position];
  if (position >= stack->capacity || offset + width > kParticleStackFloats) {
    stack->overflowed = true;
    return false;
  }
  // The source may overlap the destination from above: copy upwards.
  float* destination = stack->data + offset;
  for (uint32_t i = 0; i < width; ++i) destination[i] = source[i];
  stack->widths[position] = width;
  stack->offsets[position + 1] = offset + width;
  stack->count = position + 1u;
  ++position;
  top = position;
  return true;
}

void TParticleFrame::TakeArguments(uint8_t n) {
  if (top < n) return;
  position = static_cast<uint8_t>(top - n);
  argc = n;
}

int32_t TruncParticleValue(float value) {
  if (std::isnan(value)) return 0;
  // As a float this constant is 2147483648, so the test catches values whose cast would be
  // undefined.
  if (value >= 2147483647.0f) return INT32_MAX;
  if (value <= -2147483648.0f) return INT32_MIN;
  return static_cast<int32_t>(value);
}

bool RunParticleList(const std::vector<TParticleInstruction>& list, TParticleContext& context,
                     TParticleFrame& frame) {
  frame.position = 0;
  frame.top = 0;
  frame.argc = 0;
  frame.limit = kParticleStackEntries;
  frame.stack->count = 0;
  frame.stack->offsets[0] = 0;
  for (const TParticleInstruction& step : list) {
    // A malformed list (an argument that compiled to nothing) lacks entries:
    // it stops rather than reading what an earlier step left.
    if (frame.top < step.argc) return false;
    // With top 5 and argc 2 the window starts at entry 3; one pushed result lands there and top
    // becomes 4.
    frame.position = static_cast<uint8_t>(frame.top - step.argc);
    frame.argc = step.argc;
    if (!step.function->Evaluate(context, frame)) return false;
    // A function that pushes nothing leaves position at its first argument, so this drops the
    // arguments.
    frame.top = frame.position;
  }
  return true;
}

void ReportParticleFailure(const char* message, int line, const char* file) {
  Log("%s(%d): %s", file, line, message);
}

void ReportParticleMessage(const char* message) { Log("%s", message); }
