// The vertex stage: vertices read from the caller's format, transformed to
// clip space (or taken as already on the screen) and lit.
#include "host/display/raster/primitive_drawer.h"

#include <cstring>

#include "host/display/raster/primitive_stages.h"
#include "host/display/raster/raster_device.h"

namespace host::display::raster {

using namespace stages;

namespace {

// Multiplies a row vector by the upper 3x3 part; the translation row is left out because a normal
// is a direction. Any scale in the matrix stays in the length until LightVertex normalizes it.
TVec3 TransformNormal(const TVec3& n, const TMatrix4& m) {
  return {n.x * m.m[0][0] + n.y * m.m[1][0] + n.z * m.m[2][0], n.x * m.m[0][1] + n.y * m.m[1][1] + n.z * m.m[2][1],
          n.x * m.m[0][2] + n.y * m.m[1][2] + n.z * m.m[2][2]};
}

// NaN fails the first comparison and comes out as 0.
float Clamp01(float v) { return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f; }

TColorF FromArgbColour(uint32_t c) {
  return {ByteOf(c, 16) / 255.0f, ByteOf(c, 8) / 255.0f, ByteOf(c, 0) / 255.0f, ByteOf(c, 24) / 255.0f};
}

}  // namespace

// Fills one mClip entry per input vertex, at the same index, so later stages can address corners
// by vertex index. The buffer must hold count strides. Pre-transformed vertices put position and
// colours in mScreen instead; of their mClip entry only valid, u and v are written.
void PrimitiveDrawer::ProcessVertices(uint32_t vertexFormat, const uint8_t* vertices, uint32_t count) {
  const DrawState& s = *mState;
  const uint32_t stride = RasterDevice::VertexStride(vertexFormat);
  mTransformed = (vertexFormat & fvf::kPositionMask) == fvf::kXyzRhw;
  const bool hasNormal = (vertexFormat & fvf::kNormal) != 0;
  const bool hasDiffuse = (vertexFormat & fvf::kDiffuse) != 0;
  const bool hasSpecular = (vertexFormat & fvf::kSpecular) != 0;
  const bool hasTexture = (vertexFormat & fvf::kTexCountMask) != 0;
  mClip.resize(count);
  mScreen.resize(mTransformed ? count : 0);
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* p = vertices + static_cast<size_t>(i) * stride;
    float pos[4] = {0, 0, 0, 1};
    // Copied bytewise, so the caller's data needs no alignment. With 12 bytes the fourth component
    // keeps its 1; with 16 it is the rhw.
    std::memcpy(pos, p, mTransformed ? 16 : 12);
    p += mTransformed ? 16 : 12;
    float normal[3] = {0, 0, 0};
    if (hasNormal) {
      std::memcpy(normal, p, 12);
      p += 12;
    }
    // The reserved four bytes are stepped over unread, so that the colours after them are found at
    // the right place.
    if (vertexFormat & fvf::kReserved1) p += 4;
    uint32_t diffuse = 0xFFFFFFFFu, specular = 0;
    if (hasDiffuse) {
      std::memcpy(&diffuse, p, 4);
      p += 4;
    }
    if (hasSpecular) {
      std::memcpy(&specular, p, 4);
      p += 4;
    }
    float uv[2] = {0, 0};
    // Only the first coordinate pair is read. Further ones do no harm, since the next vertex is
    // located by stride and not by p.
    if (hasTexture) std::memcpy(uv, p, 8);
    for (float& t : uv) {
      if (!std::isfinite(t)) t = 0.0f;
    }
    ClipVertex& out = mClip[i];
    out.valid = Finite(pos[0]) && Finite(pos[1]) && Finite(pos[2]) && Finite(pos[3]);
    out.attr[kU] = uv[0];
    out.attr[kV] = uv[1];
    if (mTransformed) {
      ScreenVertex& sv = mScreen[i];
      sv.x = pos[0];
      sv.y = pos[1];
      sv.z = pos[2];
      sv.rhw = pos[3];
      // SetUpTriangle divides by rhw, so zero or negative values must not get through.
      out.valid = out.valid && pos[3] > 0.0f;
      ColourToAttr(diffuse, sv.attr + kRed);
      ColourToAttr(specular, sv.attr + kSpecularRed);
      // Coordinates are stored multiplied by rhw, which makes them linear across the screen;
      // SetUpTriangle relies on it. With u 0.5 and rhw 0.25 it stores 0.125, and 0.125 / 0.25
      // gives 0.5 back.
      sv.attr[kU] = static_cast<float>(uv[0] * sv.rhw);
      sv.attr[kV] = static_cast<float>(uv[1] * sv.rhw);
      continue;
    }
    const TMatrix4& m = s.worldViewProjection;
    out.x = pos[0] * m.m[0][0] + pos[1] * m.m[1][0] + pos[2] * m.m[2][0] + m.m[3][0];
    out.y = pos[0] * m.m[0][1] + pos[1] * m.m[1][1] + pos[2] * m.m[2][1] + m.m[3][1];
    out.z = pos[0] * m.m[0][2] + pos[1] * m.m[1][2] + pos[2] * m.m[2][2] + m.m[3][2];
    out.w = pos[0] * m.m[0][3] + pos[1] * m.m[1][3] + pos[2] * m.m[2][3] + m.m[3][3];
    // Finite input can still overflow in the products, hence the second test.
    out.valid = out.valid && Finite(out.x) && Finite(out.y) && Finite(out.z) && Finite(out.w);
    if (s.lighting) {
      // Null marks an absent field, so lighting falls back to the material colour rather than to
      // the white and zero defaults above.
      LightVertex(pos, hasNormal ? normal : nullptr, hasDiffuse ? &diffuse : nullptr,
                  hasSpecular ? &specular : nullptr, out);
    } else {
      ColourToAttr(diffuse, out.attr + kRed);
      ColourToAttr(specular, out.attr + kSpecularRed);
    }
  }
}

// Lights one vertex in the space worldView leads to; light positions and directions are used as
// they stand, so they must already be in that space.
void PrimitiveDrawer::LightVertex(const float* position, const float* normal, const uint32_t* diffuse,
                                  const uint32_t* specular, ClipVertex& out) const {
  const DrawState& s = *mState;
  const TVec3 p = TMatrix4::TransformPoint(TVec3(position[0], position[1], position[2]), s.worldView);
  TVec3 n;
  if (normal != nullptr) {
    n = TransformNormal(TVec3(normal[0], normal[1], normal[2]), s.worldView);
    if (s.normalize) n.Normalize();
  }
  auto source = [&](MaterialSource src, const TColorF& material) {
    if (s.colorVertex) {
      if (src == MaterialSource::COLOR1 && diffuse != nullptr) return FromArgbColour(*diffuse);
      if (src == MaterialSource::COLOR2 && specular != nullptr) return FromArgbColour(*specular);
    }
    return material;
  };
  const TColorF md = source(s.diffuseSource, s.material.diffuse);
  const TColorF ma = source(s.ambientSource, s.material.ambient);
  const TColorF ms = source(s.specularSource, s.material.specular);
  const TColorF me = source(s.emissiveSource, s.material.emissive);
  // With a local viewer the eye is the origin, so the direction is that of -p; otherwise one fixed
  // direction serves all vertices.
  TVec3 toViewer = s.localViewer ? -p : TVec3(0, 0, -1);
  toViewer.Normalize();
  float dr = me.r + ma.r * s.ambient.r, dg = me.g + ma.g * s.ambient.g, db = me.b + ma.b * s.ambient.b;
  float sr = 0, sg = 0, sb = 0;
  for (const Light& light : s.lights) {
    TVec3 toLight;
    float atten = 1.0f;
    if (light.type == LightType::DIRECTIONAL) {
      toLight = -light.direction;
      toLight.Normalize();
    } else {
      toLight = light.position - p;
      const float d = toLight.Length();
      if (d > light.range) continue;
      // A light exactly at the vertex leaves a zero vector instead of dividing by zero, so it adds
      // no diffuse or specular.
      if (d > 0.0f) toLight /= d;
      const float denom = light.attenuation0 + light.attenuation1 * d + light.attenuation2 * d * d;
      // With factors 1, 0.5, 0 and distance 2 the divisor is 2 and the light is halved. A divisor
      // of zero or less means no attenuation.
      atten = denom > 0.0f ? 1.0f / denom : 1.0f;
      if (light.type == LightType::SPOT) {
        TVec3 dir = light.direction;
        dir.Normalize();
        const float rho = -toLight.Dot(dir);
        const float cosTheta = std::cos(light.theta * 0.5f), cosPhi = std::cos(light.phi * 0.5f);
        // Outside the outer cone the light is skipped whole, its ambient share included.
        if (rho <= cosPhi) continue;
        if (rho < cosTheta) {
          // Here rho lies strictly between the two cosines, so the divisor is positive and t is
          // between 0 and 1. For cosines 0.5 and 0.9, rho 0.7 gives t 0.5, and a falloff of 2
          // makes it 0.25.
          const float t = (rho - cosPhi) / (cosTheta - cosPhi);
          atten *= light.falloff == 1.0f ? t : std::pow(t, light.falloff);
        }
      }
    }
    if (!std::isfinite(atten)) continue;
    dr += atten * ma.r * light.ambient.r;
    dg += atten * ma.g * light.ambient.g;
    db += atten * ma.b * light.ambient.b;
    const float lambert = std::max(0.0f, n.Dot(toLight));
    if (lambert > 0.0f) {
      dr += atten * md.r * light.diffuse.r * lambert;
      dg += atten * md.g * light.diffuse.g * lambert;
      db += atten * md.b * light.diffuse.b * lambert;
      if (s.specular) {
        TVec3 half = toLight + toViewer;
        half.Normalize();
        const float nh = std::max(0.0f, n.Dot(half));
        // The test matters for a material power of 0, where pow(0, 0) would be 1 and give a full
        // highlight.
        const float power = nh > 0.0f ? std::pow(nh, s.material.power) : 0.0f;
        sr += atten * ms.r * light.specular.r * power;
        sg += atten * ms.g * light.specular.g * power;
        sb += atten * ms.b * light.specular.b * power;
      }
    }
  }
  // Sums over several lights may pass 1 and are cut to 255; infinite or NaN sums become 0.
  auto byte = [](float v) { return std::isfinite(v) ? Clamp01(v) * 255.0f : 0.0f; };
  out.attr[kRed] = byte(dr);
  out.attr[kGreen] = byte(dg);
  out.attr[kBlue] = byte(db);
  // Alpha takes no part in the lighting: it comes straight from the chosen diffuse source, and
  // below from the specular one.
  out.attr[kAlpha] = byte(md.a);
  out.attr[kSpecularRed] = byte(sr);
  out.attr[kSpecularGreen] = byte(sg);
  out.attr[kSpecularBlue] = byte(sb);
  out.attr[kSpecularAlpha] = byte(ms.a);
}

}  // namespace host::display::raster
