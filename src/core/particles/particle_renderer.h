#pragma once

#include <cstdint>
#include <memory>

#include "base/math/vec3.h"
#include "core/platform/text/string.h"

class TParticleCollection;
class TRenderer;
class TTexture;

// How a particle system draws: the renderer declares the floats at the start
// of every particle record that it reads (its attributes, allocated by its
// attribute script), gives their values for new particles, takes options
// and a texture from the particle script, and draws the live particles.
class TParticleRenderer {
 public:
  virtual ~TParticleRenderer() = default;

  // Draws the live particles of the collection, moved by `origin`, with
  // every alpha scaled by `alpha`, inside the engine renderer's 2-D block.
  virtual void Draw(TRenderer& renderer, const TVec3& origin, float alpha,
                    const TParticleCollection& particles) = 0;
  virtual void SetTexture(std::shared_ptr<TTexture> texture) = 0;
  // A named option with up to four values.
  virtual void SetOption(const TString& name, const float values[4]) = 0;
  // The attribute values of a new particle, GetDefaultValueCount floats.
  virtual const float* GetDefaultValues() const = 0;
  virtual uint32_t GetDefaultValueCount() const = 0;
  // Lua text that allocates the attributes in the particle record.
  virtual TString GetAttributeScript() const = 0;
};
