/*
 * Turns the live particles of a collection into one batch of quads and hands it to the engine
 * renderer in a single call. Draw first has ReserveVertices make room in the buffers held by the
 * services, then writes positions, colours and texture corners over the prefilled vertices, and
 * draws them with or without indices. Since other 2-D renderers write to the same buffers, nothing
 * in them may be relied on after a draw. The constructor and destructor count the users, and the
 * last one to go releases the memory.
 */
#include "core/particles/particle_renderer_2d.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "core/particles/particle_collection.h"
#include "core/particles/particle_function.h"
#include "core/particles/particle_library_scripts.h"
#include "core/particles/particle_services.h"
#include "core/platform/log/log.h"
#include "core/platform/settings/settings_keys.h"
#include "core/platform/settings/settings_store.h"
#include "core/render/anim/animated_texture.h"
#include "core/render/renderer/renderer.h"

namespace {

// The corners of a quad, (-0.5, -0.5) top left, with their texture corners.
struct Corner {
  float x, y, u, v;
};
// The order matters: the index pattern in ReserveVertices joins corners 0, 1, 2 and 1, 3, 2, the
// same two triangles that kSixCorners spells out.
constexpr Corner kFourCorners[4] = {
    {-0.5f, -0.5f, 0, 0}, {0.5f, -0.5f, 1, 0}, {-0.5f, 0.5f, 0, 1}, {0.5f, 0.5f, 1, 1}};
constexpr Corner kSixCorners[6] = {{-0.5f, -0.5f, 0, 0}, {0.5f, -0.5f, 1, 0}, {-0.5f, 0.5f, 0, 1},
                                   {0.5f, -0.5f, 1, 0},  {0.5f, 0.5f, 1, 1},  {-0.5f, 0.5f, 0, 1}};

uint32_t ColourByte(float value) {
  const float scaled = value * 255.0f;
  // The negated test also catches NaN, whose conversion to an integer would be undefined.
  // Fractions are dropped, so 0.5 gives 127.
  if (!(scaled > 0.0f)) return 0;
  return scaled >= 255.0f ? 255u : static_cast<uint32_t>(scaled);
}

// The colour packed as 0xAARRGGBB, its alpha scaled by the draw alpha.
uint32_t PackColour(const float* colour, float alpha) {
  const uint32_t a = ColourByte(colour[3]);
  const uint32_t scaled = static_cast<uint32_t>(static_cast<float>(a) * alpha);
  // The cap matters for a draw alpha above 1: 200 scaled by 1.5 is 300, of which the shift would
  // keep just the low byte, 44.
  return (std::min(scaled, 255u) << 24) | (ColourByte(colour[0]) << 16) |
         (ColourByte(colour[1]) << 8) | ColourByte(colour[2]);
}

}  // namespace

T2dParticleRenderer::T2dParticleRenderer(TParticleServices& services) : mServices(services) {
  // Read once here, so a later change of the setting does not reach an existing renderer.
  mBrokenIndexedVerts = services.Settings().GetConfig(kSettingBrokenIndexedVerts).ToInt() != 0;
  ++services.Buffers().renderers;
}

T2dParticleRenderer::~T2dParticleRenderer() {
  TParticleServices::QuadBuffers& buffers = mServices.Buffers();
  // Assigning an empty set also zeroes cornersPerQuad, which makes the next renderer's first draw
  // build the buffers again.
  if (--buffers.renderers == 0) buffers = TParticleServices::QuadBuffers();
}

TString T2dParticleRenderer::GetAttributeScript() const {
  const EmbeddedScript* script = ParticleLibraryScripts().Find("lua/renderer_2d_attributes.lua");
  return script != nullptr ? TString(script->text.data(), static_cast<int>(script->text.size()))
                           : TString();
}

void T2dParticleRenderer::SetTexture(std::shared_ptr<TTexture> texture) {
  mTexture = std::move(texture);
  // A null texture leaves the previous size in place, and untextured quads are drawn with it.
  if (mTexture) {
    mTextureSize = {static_cast<float>(mTexture->GetWidth()),
                    static_cast<float>(mTexture->GetHeight())};
  }
}

void T2dParticleRenderer::SetOption(const TString& name, const float values[4]) {
  if (name == "blendmode") mBlendMode = TruncParticleValue(values[0]);
}

bool T2dParticleRenderer::ReserveVertices(uint32_t records, uint32_t corners) {
  TParticleServices::QuadBuffers& buffers = mServices.Buffers();
  const size_t needed = static_cast<size_t>(corners) * records;
  // The layout must match as well as the size, because the prefilled corners repeat every 4 or 6
  // vertices. Growth doubles the need: 100 quads of 4 corners ask for 400 vertices and get 800,
  // with indices for 200 quads.
  if (buffers.cornersPerQuad == corners && buffers.vertices.size() >= needed) return true;
  const size_t capacity = needed * 2;
  try {
    buffers.vertices.assign(capacity, TColoredVertex{});
    buffers.indices.clear();
    const Corner* pattern = corners == 6 ? kSixCorners : kFourCorners;
    for (size_t i = 0; i < capacity; ++i) {
      TColoredVertex& vertex = buffers.vertices[i];
      // Draw never writes reserved or specular, so they have to be set here.
      vertex.reserved = 0.5f;
      vertex.specular = 0xFFFFFFFFu;
      vertex.u = pattern[i % corners].u;
      vertex.v = pattern[i % corners].v;
    }
    if (corners == 4) {
      const uint32_t quads = std::min(records * 2, kMaxIndexedQuads);
      buffers.indices.resize(static_cast<size_t>(quads) * 6);
      for (uint32_t q = 0; q < quads; ++q) {
        // The cap on quads keeps this in range: the last quad starts at 65532 and its last corner
        // is 65535. Quad 2 yields 8, 9, 10, 9, 11, 10.
        const uint16_t b = static_cast<uint16_t>(q * 4);
        const uint16_t quad[6] = {b,
                                  static_cast<uint16_t>(b + 1),
                                  static_cast<uint16_t>(b + 2),
                                  static_cast<uint16_t>(b + 1),
                                  static_cast<uint16_t>(b + 3),
                                  static_cast<uint16_t>(b + 2)};
        std::copy(quad, quad + 6, buffers.indices.begin() + static_cast<ptrdiff_t>(q) * 6);
      }
    }
  } catch (const std::bad_alloc&) {
    Log("T2dParticleRenderer: no memory for the vertices of %u particles", records);
    // The vertices may have been allocated before the indices failed; clearing everything stops
    // the next call from accepting a half-built set.
    buffers.vertices.clear();
    buffers.indices.clear();
    buffers.cornersPerQuad = 0;
    return false;
  }
  buffers.cornersPerQuad = corners;
  return true;
}

void T2dParticleRenderer::Draw(TRenderer& renderer, const TVec3& origin, float alpha,
                               const TParticleCollection& particles) {
  const uint32_t capacity = particles.GetRecordCount();
  // The width test guards the loop below, which reads floats 0 to 9 of a record unchecked.
  if (capacity == 0 || particles.GetCount() == 0 || particles.GetWidth() < kAttributeCount) return;
  // Past what 16-bit indices address, quads are drawn as six vertices.
  const uint32_t corners = mBrokenIndexedVerts || capacity > kMaxIndexedQuads ? 6 : 4;
  if (!ReserveVertices(capacity, corners)) return;
  renderer.SetTexture(mTexture);
  renderer.SetBlendMode(mBlendMode);

  TAnimatedTexture* animated = mTexture && mTexture->IsKindOf(TAnimatedTexture::TypeId())
                                   ? static_cast<TAnimatedTexture*>(mTexture.get())
                                   : nullptr;
  // With the setting off, an animated texture still shows the particle's frame, but at the whole
  // texture's size and without anchor shifts.
  const bool framed =
      animated != nullptr && mServices.Settings().IsEnabled(kSettingAnimatedParticles);
  int32_t paddedWidth = 0, paddedHeight = 0;
  if (mTexture) mTexture->GetPaddedSize(paddedWidth, paddedHeight);
  // A plain texture's image may sit in a larger padded surface.
  float uMax = 1.0f, vMax = 1.0f;
  if (mTexture && !animated && paddedWidth > 0 && paddedHeight > 0) {
    // A 100 pixel wide image in a 128 pixel surface ends at u = 0.78125.
    uMax = std::min(1.0f, mTextureSize.x / static_cast<float>(paddedWidth));
    vMax = std::min(1.0f, mTextureSize.y / static_cast<float>(paddedHeight));
  }
  int32_t anchor0x = 0, anchor0y = 0;
  TRect frame0;
  if (framed) {
    animated->GetFrameAnchor(0, anchor0x, anchor0y);
    frame0 = animated->GetFrameSourceRect(0);
  }
  const TVec3 o{origin.x - 0.5f, origin.y - 0.5f, origin.z};
  const Corner* pattern = corners == 6 ? kSixCorners : kFourCorners;
  TColoredVertex* out = mServices.Buffers().vertices.data();
  uint32_t written = 0;
  for (uint32_t index = particles.FirstLive(); index != TParticleCollection::kNone;
       index = particles.Next(index)) {
    const float* record = particles.Record(index);
    const float scale = record[4];
    TVec2 size = mTextureSize;
    TVec3 shifted = o;
    float u0 = 0.0f, v0 = 0.0f, u1 = uMax, v1 = vMax;
    if (animated) {
      const int32_t frame = TruncParticleValue(record[9]);
      const TRect source = animated->GetFrameSourceRect(frame);
      if (paddedWidth > 0 && paddedHeight > 0) {
        u0 = static_cast<float>(source.left) / static_cast<float>(paddedWidth);
        v0 = static_cast<float>(source.top) / static_cast<float>(paddedHeight);
        u1 = static_cast<float>(source.right) / static_cast<float>(paddedWidth);
        v1 = static_cast<float>(source.bottom) / static_cast<float>(paddedHeight);
      }
      if (framed) {
        int32_t ax = 0, ay = 0;
        animated->GetFrameAnchor(frame, ax, ay);
        const int32_t w = source.right - source.left, h = source.bottom - source.top;
        const int32_t w0 = frame0.right - frame0.left, h0 = frame0.bottom - frame0.top;
        size = {static_cast<float>(w), static_cast<float>(h)};
        // Keeps the frame's anchor where frame 0 has its own, although quads are centred. If frame
        // 0 is 40 wide with anchor 20 and this one 60 wide with anchor 50, the shift is -30 + 10 =
        // -20 at scale 1.
        shifted.x +=
            static_cast<float>(anchor0x - ax) * scale + static_cast<float>((w - w0) / 2) * scale;
        shifted.y +=
            static_cast<float>(anchor0y - ay) * scale + static_cast<float>((h - h0) / 2) * scale;
      }
    }
    const float sx = size.x * scale, sy = size.y * scale;
    const float cx = record[0] + shifted.x, cy = record[1] + shifted.y;
    const float ux = record[2], uy = record[3];
    const uint32_t diffuse = PackColour(record + 5, alpha);
    for (uint32_t c = 0; c < corners; ++c) {
      const Corner& corner = pattern[c];
      TColoredVertex& vertex = out[written + c];
      // The up vector (0, -1) leaves the quad unturned, and (1, 0) points its top to the right. It
      // is not normalised here, so its length scales the quad too.
      vertex.x = cx - corner.x * sx * uy - corner.y * sy * ux;
      vertex.y = cy + corner.x * sx * ux - corner.y * sy * uy;
      vertex.z = shifted.z;
      vertex.diffuse = diffuse;
      vertex.u = corner.u != 0.0f ? u1 : u0;
      vertex.v = corner.v != 0.0f ? v1 : v0;
    }
    written += corners;
  }
  // Just the vertices written in this call are passed on; those beyond them may be left from
  // earlier draws. Three quads make 12 vertices and 18 indices.
  const TVertexSet set = TVertexSet::CreateFormat2(out, written);
  if (corners == 6) {
    renderer.DrawVertices(host::display::raster::PrimitiveType::TRIANGLELIST, set);
  } else {
    renderer.DrawIndexedVertices(host::display::raster::PrimitiveType::TRIANGLELIST, set,
                                 mServices.Buffers().indices.data(), written / 4 * 6);
  }
  renderer.SetBlendMode(static_cast<int32_t>(0));
}
