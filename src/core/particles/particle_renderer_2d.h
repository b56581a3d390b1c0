#pragma once

#include <cstdint>
#include <memory>

#include "base/math/vec2.h"
#include "core/particles/particle_renderer.h"

class TParticleServices;

// Draws every live particle as one textured, coloured, turned quad in
// display pixels, in one draw call per system. Its attributes, at the start
// of every record: "pPosition" (2, the quad's centre), "pUp" (2, the quad's
// up direction; (0, -1) is screen up), "pScale" (1), "pColor" (4, red,
// green, blue, alpha in 0..1) and "pFrame" (1, the frame of an animated
// texture). The vertex and index buffers are the services' and shared by
// every 2-D particle renderer.
class T2dParticleRenderer : public TParticleRenderer {
 public:
  static constexpr uint32_t kAttributeCount = 10;
  // Quads that 16-bit indices address; more are drawn as six vertices each.
  static constexpr uint32_t kMaxIndexedQuads = 16384;

  explicit T2dParticleRenderer(TParticleServices& services);
  ~T2dParticleRenderer() override;

  void Draw(TRenderer& renderer, const TVec3& origin, float alpha,
            const TParticleCollection& particles) override;
  void SetTexture(std::shared_ptr<TTexture> texture) override;
  // "blendmode" sets the blend mode (the value truncated); other names are
  // ignored.
  void SetOption(const TString& name, const float values[4]) override;
  const float* GetDefaultValues() const override { return mDefaults; }
  uint32_t GetDefaultValueCount() const override { return kAttributeCount; }
  TString GetAttributeScript() const override;

  int32_t GetBlendMode() const { return mBlendMode; }
  TVec2 GetTextureSize() const { return mTextureSize; }
  const std::shared_ptr<TTexture>& GetTexture() const { return mTexture; }
  bool UsesSixVertices() const { return mBrokenIndexedVerts; }

  // Makes the shared buffers hold `records` quads of `corners` vertices
  // (4 with indices, 6 without); false when they cannot be allocated.
  bool ReserveVertices(uint32_t records, uint32_t corners);

 private:
  TParticleServices& mServices;
  int32_t mBlendMode = 0;
  TVec2 mTextureSize{1.0f, 1.0f};
  float mDefaults[kAttributeCount] = {0, 0, 0, -1, 1, 1, 1, 1, 1, 0};
  std::shared_ptr<TTexture> mTexture;
  bool mBrokenIndexedVerts = false;
};
