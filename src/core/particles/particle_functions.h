#pragma once

#include <cstdint>
#include <memory>

#include "core/particles/particle_function.h"

// The engine's built-in particle functions. Each computes into a local
// buffer of at most four floats and pushes it; a wrong argument count or
// width answers false without pushing. Type names (the names particle
// scripts call them by) are registered by the particle system.

// Declares a function class known by a type name: its factory Create (whose
// address is its type token), its class name, Prepare and Evaluate.
#define DECLARE_PARTICLE_FUNCTION(Class)                                                     \
  class Class : public TParticleFunction {                                                   \
    DECLARE_KIND_NAMED_MADE_BY(Class, TParticleFunction, #Class, Create)                     \
    static std::shared_ptr<TParticleFunction> Create() { return std::make_shared<Class>(); } \
    uint8_t Prepare(uint32_t argc, const uint8_t* widths) override;                          \
    bool Evaluate(TParticleContext& context, TParticleFrame& frame) override;                \
                                                                                             \
   private:                                                                                  \
    /* Set once a refused record access was logged. */                                       \
    [[maybe_unused]] bool mReported = false;                                                 \
  };

// The list of built-in function classes, declared once.
#define PARTICLE_FUNCTION_CLASSES(X) \
  X(FAdd)                            \
  X(FSub)                            \
  X(FMul)                            \
  X(FDiv)                            \
  X(FUnm)                            \
  X(FLt)                             \
  X(FLe)                             \
  X(FIndex)                          \
  X(FVIndex)                         \
  X(FNewIndex)                       \
  X(FAssign)                         \
  X(FTimeScale)                      \
  X(FAge)                            \
  X(FExpire)                         \
  X(FVec)                            \
  X(FDistance)                       \
  X(FRange)                          \
  X(FPick)                           \
  X(FFade)                           \
  X(FAlpha)                          \
  X(FDebug)                          \
  X(F2dRadius)                       \
  X(F2dRotation)

PARTICLE_FUNCTION_CLASSES(DECLARE_PARTICLE_FUNCTION)

// The stepping interpolations: each object keeps a counter that every run
// of its instruction advances, whatever particle runs it.
class FOpenCycle : public TParticleFunction {
  DECLARE_KIND_NAMED_MADE_BY(FOpenCycle, TParticleFunction, "FOpenCycle", Create)
  static std::shared_ptr<TParticleFunction> Create() { return std::make_shared<FOpenCycle>(); }
  uint8_t Prepare(uint32_t argc, const uint8_t* widths) override;
  bool Evaluate(TParticleContext& context, TParticleFrame& frame) override;

 protected:
  bool Step(TParticleFrame& frame, bool closed);
  uint32_t mCounter = 0;
};

class FClosedCycle : public FOpenCycle {
  DECLARE_KIND_NAMED_MADE_BY(FClosedCycle, FOpenCycle, "FClosedCycle", Create)
  static std::shared_ptr<TParticleFunction> Create() { return std::make_shared<FClosedCycle>(); }
  bool Evaluate(TParticleContext& context, TParticleFrame& frame) override;
};

// Reads a member of the particle, or runs a data source for a member word
// whose base is negative. Made by the compiler with its member word.
class FGetParticleParam : public TParticleFunction {
 public:
  explicit FGetParticleParam(TParticleMember member) : mMember(member) {}
  uint8_t Prepare(uint32_t argc, const uint8_t* widths) override;
  bool Evaluate(TParticleContext& context, TParticleFrame& frame) override;
  TParticleMember Member() const { return mMember; }

 private:
  TParticleMember mMember;
};

// Pushes a constant of 1 to 4 floats.
template <uint8_t Width>
class FPush : public TParticleFunction {
 public:
  explicit FPush(const float* values) {
    for (uint8_t i = 0; i < Width; ++i) mValues[i] = values[i];
  }
  uint8_t Prepare(uint32_t, const uint8_t*) override { return Width; }
  bool Evaluate(TParticleContext&, TParticleFrame& frame) override {
    return frame.Push(mValues, Width);
  }
  const float* Values() const { return mValues; }

 private:
  float mValues[Width];
};
