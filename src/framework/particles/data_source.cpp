/*
 * Pushes the object's stored floats as one vector; a source without values fails.
 */
#include "framework/particles/data_source.h"

uint8_t VDataSource::Prepare(uint32_t, const uint8_t*) { return GetWidth(); }

bool VDataSource::Evaluate(TParticleContext&, TParticleFrame& frame) {
  if (mValues.empty()) return false;
  return frame.Push(mValues.data(), GetWidth());
}
