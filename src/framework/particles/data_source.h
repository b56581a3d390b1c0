#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/particles/particle_function.h"

// A particle function without arguments that pushes a vector of floats held
// by the object itself: the particle node makes one for each named input of
// a system ("dLocus", "dScale" and the sources of a description) and writes
// its values from outside; the particle script reads it under its name.
class VDataSource : public TParticleFunction {
  DECLARE_KIND_NAMED_MADE_BY(VDataSource, TParticleFunction, "VDataSource", Create)

 public:
  // Width 0 leaves the source without values (it then fails to evaluate).
  explicit VDataSource(uint8_t width = 0) : mValues(width, 0.0f) {}
  // A source of width 0; serves as the type token.
  static std::shared_ptr<TParticleFunction> Create() { return std::make_shared<VDataSource>(0); }

  uint8_t Prepare(uint32_t argc, const uint8_t* widths) override;
  bool Evaluate(TParticleContext& context, TParticleFrame& frame) override;

  uint8_t GetWidth() const { return static_cast<uint8_t>(mValues.size()); }
  float GetValue(uint32_t index) const { return index < mValues.size() ? mValues[index] : 0.0f; }
  // Writes value `index`; an index past the width is ignored.
  void SetValue(uint32_t index, float value) {
    if (index < mValues.size()) mValues[index] = value;
  }

 private:
  std::vector<float> mValues;
};
