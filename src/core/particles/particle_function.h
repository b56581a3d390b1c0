#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/rtti/type_token.h"
#include "core/platform/text/string.h"

// The value stack that compiled particle expressions run on, and the
// interface of the small function objects they are compiled into. A list of
// instructions runs for one particle at a time: each instruction takes its
// arguments from the top of the stack and pushes its result in their place.
// Nothing here allocates or calls Lua while a list runs.

// The stack holds 255 entries of at most 1020 floats together; a computed
// result is at most four floats wide.
inline constexpr uint32_t kParticleStackEntries = 255;
inline constexpr uint32_t kParticleStackFloats = kParticleStackEntries * 4;
inline constexpr uint32_t kParticleResultFloats = 4;

// Entries of floats with their widths: the value stack of one list run.
// Every write is bounded by the arrays' sizes.
struct TParticleStack {
  float data[kParticleStackFloats] = {};
  uint8_t widths[kParticleStackEntries] = {};
  // offsets[i] is where entry i starts; offsets[i + 1] = offsets[i] + widths[i].
  uint32_t offsets[kParticleStackEntries + 1] = {};
  uint32_t count = 0;
  uint32_t capacity = kParticleStackEntries;
  // Set when a push was refused because the stack was full.
  bool overflowed = false;

  // Sets count = start + n, copies the n widths into the entries from start
  // on and recomputes the offsets after them. Entries past the capacity or
  // floats past the data are not written (the call is refused).
  bool SetWidths(uint32_t start, const uint8_t* source, uint32_t n);
};

class TParticleFunction;
class TRandom;
using TParticleSources = std::vector<std::shared_ptr<TParticleFunction>>;

// The particle being run: a view of its record and the step's time.
struct TParticleContext {
  float* record = nullptr;
  // The floats of the record that members cover and the block holds: no
  // read or write of a function reaches past them.
  uint32_t recordFloats = 0;
  // Milliseconds of the current animation step; 0 while a new particle's
  // init list runs.
  uint32_t elapsedMs = 0;
  // Set to 1 before each particle's list runs; FExpire clears it.
  uint8_t alive = 1;
};

// The window of one instruction on the value stack. Argument k of the
// instruction is entry position + k; the result goes to entry position.
struct TParticleFrame {
  // The data sources of the running system, by number (member base -1 is
  // source 0).
  const TParticleSources* sources = nullptr;
  // The random generator that every particle system shares.
  TRandom* random = nullptr;
  TParticleStack* stack = nullptr;
  uint8_t position = 0;
  uint8_t top = 0;
  uint32_t limit = kParticleStackEntries;
  uint8_t argc = 0;

  // Writes a new entry of `width` floats at `position` (the source may lie
  // in the stack at or above the destination), then moves position and top
  // past it. False, writing nothing, when the stack has no room for it.
  bool Push(const float* source, uint8_t width);
  // position = top - n and argc = n when top >= n; otherwise nothing changes.
  void TakeArguments(uint8_t n);

  uint8_t ArgWidth(uint32_t k) const { return stack->widths[position + k]; }
  const float* Arg(uint32_t k) const { return stack->data + stack->offsets[position + k]; }
  float ArgX(uint32_t k) const { return ArgWidth(k) > 0 ? Arg(k)[0] : 0.0f; }
  // The number of floats from argument k to the end of the arguments.
  uint32_t FloatsFrom(uint32_t k) const {
    return stack->offsets[position + argc] - stack->offsets[position + k];
  }
  // Float `i` of the argument area counted from argument k's first float; 0
  // past the arguments, which are all a function may read.
  float ArgFloat(uint32_t k, uint32_t i) const { return i < FloatsFrom(k) ? Arg(k)[i] : 0.0f; }
};

// One compiled particle operation. Prepare answers, when an expression is
// compiled, the width of the result Evaluate will push for arguments of
// the given widths (0: it pushes nothing). Evaluate reads its arguments
// from the frame, pushes its result and may change the particle; false
// stops the rest of the list for this particle.
class TParticleFunction {
  DECLARE_ROOT_KIND(TParticleFunction)

 public:
  TParticleFunction() = default;
  virtual ~TParticleFunction() = default;
  TParticleFunction(const TParticleFunction&) = delete;
  TParticleFunction& operator=(const TParticleFunction&) = delete;

  static base::TypeToken GetTypeToken() { return TypeId(); }

  virtual uint8_t Prepare(uint32_t argc, const uint8_t* widths) = 0;
  virtual bool Evaluate(TParticleContext& context, TParticleFrame& frame) = 0;

  // The name the object is known by (a data source's name in its system).
  TString name;
};

// The factory a function type is registered with.
using TParticleFactory = std::shared_ptr<TParticleFunction> (*)();

// One step of a compiled list: the function and how many entries it takes
// from the stack. The argument widths recorded at compile time are kept for
// tools; nothing reads them while a list runs.
struct TParticleInstruction {
  std::shared_ptr<TParticleFunction> function;
  uint8_t argc = 0;
  std::vector<uint8_t> argWidths;
};

// A member word: the signed 16-bit base in the low half, the size in the
// high half. A base >= 0 is a float offset in the record; base < 0 names
// data source -base - 1.
struct TParticleMember {
  int16_t base = 0;
  uint16_t size = 0;

  uint32_t Word() const {
    return static_cast<uint16_t>(base) | (static_cast<uint32_t>(size) << 16);
  }
  static TParticleMember FromWord(uint32_t word) {
    return {static_cast<int16_t>(static_cast<uint16_t>(word & 0xFFFFu)),
            static_cast<uint16_t>(word >> 16)};
  }
};

// Truncates toward zero; a value that is not a number gives 0 and values
// past the integers stop at their ends.
int32_t TruncParticleValue(float value);

// Runs a list for one particle: the stack starts empty, each instruction
// takes its arguments from the top, and a false answer stops the list. An
// instruction that finds fewer entries than it takes stops it too. Answers
// whether the whole list ran.
bool RunParticleList(const std::vector<TParticleInstruction>& list, TParticleContext& context,
                     TParticleFrame& frame);

// The failure reports of particle functions: "file(line): message" and the
// plain message, each one log line.
void ReportParticleFailure(const char* message, int line, const char* file);
void ReportParticleMessage(const char* message);
