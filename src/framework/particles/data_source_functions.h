#pragma once

#include <cstdint>
#include <memory>

#include "framework/particles/data_source.h"

// The functions the particle node registers by name in every system it
// hosts: "fGClosedCycle", "fGOpenCycle", "fXComponent", "fYComponent",
// "fMin", "fMax", "fAbs", "fSin", "fCos", "fIf", "fLen". Their prepare step
// checks nothing; a wrong argument list shows when they are evaluated.

// The cycle generators: a + (b - a) * k / n from the first three floats of
// the argument area, then the counter k steps on. The open cycle runs k
// from 0 to n - 1, the closed one to n. They read nothing past their
// arguments (missing floats read as 0) and a cycle of n = 0 stays at a.
class VGOpenCycle : public VDataSource {
  DECLARE_KIND_NAMED_MADE_BY(VGOpenCycle, VDataSource, "VGOpenCycle", Create)

 public:
  VGOpenCycle() : VDataSource(1) {}
  static std::shared_ptr<TParticleFunction> Create() { return std::make_shared<VGOpenCycle>(); }
  uint8_t Prepare(uint32_t argc, const uint8_t* widths) override;
  bool Evaluate(TParticleContext& context, TParticleFrame& frame) override;

 protected:
  bool Step(TParticleFrame& frame, bool closed);
  float mCounter = 0.0f;
};

class VGClosedCycle : public VGOpenCycle {
  DECLARE_KIND_NAMED_MADE_BY(VGClosedCycle, VGOpenCycle, "VGClosedCycle", Create)

 public:
  static std::shared_ptr<TParticleFunction> Create() { return std::make_shared<VGClosedCycle>(); }
  bool Evaluate(TParticleContext& context, TParticleFrame& frame) override;
};

#define DECLARE_DATA_SOURCE_FUNCTION(Class)                                                  \
  class Class : public TParticleFunction {                                                   \
    DECLARE_KIND_NAMED_MADE_BY(Class, TParticleFunction, #Class, Create)                     \
    static std::shared_ptr<TParticleFunction> Create() { return std::make_shared<Class>(); } \
    uint8_t Prepare(uint32_t argc, const uint8_t* widths) override;                          \
    bool Evaluate(TParticleContext& context, TParticleFrame& frame) override;                \
  };

DECLARE_DATA_SOURCE_FUNCTION(VXComponent)
DECLARE_DATA_SOURCE_FUNCTION(VYComponent)
DECLARE_DATA_SOURCE_FUNCTION(VMinValue)
DECLARE_DATA_SOURCE_FUNCTION(VMaxValue)
DECLARE_DATA_SOURCE_FUNCTION(VAbsValue)
DECLARE_DATA_SOURCE_FUNCTION(VSin)
DECLARE_DATA_SOURCE_FUNCTION(VCos)
DECLARE_DATA_SOURCE_FUNCTION(VIf)
DECLARE_DATA_SOURCE_FUNCTION(VLen)

// The eleven type names with their classes, in registration order.
#define PARTICLE_DATA_SOURCE_TYPES(X) \
  X("fGClosedCycle", VGClosedCycle)   \
  X("fGOpenCycle", VGOpenCycle)       \
  X("fXComponent", VXComponent)       \
  X("fYComponent", VYComponent)       \
  X("fMin", VMinValue)                \
  X("fMax", VMaxValue)                \
  X("fAbs", VAbsValue)                \
  X("fSin", VSin)                     \
  X("fCos", VCos)                     \
  X("fIf", VIf)                       \
  X("fLen", VLen)
