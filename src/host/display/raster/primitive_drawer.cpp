#include "host/display/raster/primitive_drawer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

#include "host/display/raster/pixel_ops.h"
#include "host/display/raster/raster_device.h"
#include "host/display/raster/row_workers.h"
#include "host/display/raster/span_blend.h"
#include "host/display/surface.h"

namespace host::display::raster {

namespace {

// Sub-pixel precision of triangle corners: 1/256 pixel.
constexpr int kSubBits = 8;
constexpr double kSub = 1 << kSubBits;
// Screen coordinates beyond this many pixels are clipped first, so that the
// fixed-point edge functions cannot overflow.
constexpr double kGuardBand = 1 << 19;
// Triangles covering more pixels than this are split across the workers.
constexpr int64_t kParallelPixels = 48 * 1024;

inline int64_t FloorDiv(int64_t a, int64_t b) {  // b > 0
  const int64_t q = a / b;
  return (a % b != 0 && a < 0) ? q - 1 : q;
}

inline bool Finite(double v) { return std::isfinite(v); }

inline float ByteOf(uint32_t c, int shift) { return static_cast<float>((c >> shift) & 0xFFu); }

inline void ColourToAttr(uint32_t c, float* attr) {
  attr[0] = ByteOf(c, 16);
  attr[1] = ByteOf(c, 8);
  attr[2] = ByteOf(c, 0);
  attr[3] = ByteOf(c, 24);
}

inline uint32_t ClampByte(double v) {
  if (!(v > 0.0)) return 0;
  if (v >= 255.0) return 255;
  return static_cast<uint32_t>(v + 0.5);
}

uint32_t StageArgument(uint32_t arg, uint32_t diffuse, uint32_t texture, uint32_t factor, uint32_t specular) {
  uint32_t v;
  switch (arg & texture_arg::kSelectMask) {
    case texture_arg::kTexture: v = texture; break;
    case texture_arg::kTFactor: v = factor; break;
    case texture_arg::kSpecular: v = specular; break;
    default: v = diffuse; break;  // diffuse, and current at stage 0
  }
  if (arg & texture_arg::kComplement) v = ~v;
  if (arg & texture_arg::kAlphaReplicate) {
    const uint32_t a = v >> 24;
    v = Pack(a, a, a, a);
  }
  return v;
}

// One channel of a stage operation.
uint32_t StageOp(TextureOp op, uint32_t a1, uint32_t a2, uint32_t diffuseAlpha, uint32_t textureAlpha,
                 uint32_t factorAlpha, uint32_t diffuse) {
  switch (op) {
    case TextureOp::DISABLE: return diffuse;
    case TextureOp::SELECTARG1: return a1;
    case TextureOp::SELECTARG2: return a2;
    case TextureOp::MODULATE: return Mul8(a1, a2);
    case TextureOp::MODULATE2X: return std::min<uint32_t>(255u, Mul8(a1, a2) * 2);
    case TextureOp::MODULATE4X: return std::min<uint32_t>(255u, Mul8(a1, a2) * 4);
    case TextureOp::ADD: return std::min<uint32_t>(255u, a1 + a2);
    case TextureOp::ADDSIGNED: {
      const int32_t v = static_cast<int32_t>(a1 + a2) - 128;
      return static_cast<uint32_t>(std::clamp(v, 0, 255));
    }
    case TextureOp::SUBTRACT: return a1 > a2 ? a1 - a2 : 0;
    case TextureOp::BLENDDIFFUSEALPHA:
      return std::min<uint32_t>(255u, Mul8(a1, diffuseAlpha) + Mul8(a2, 255u - diffuseAlpha));
    case TextureOp::BLENDTEXTUREALPHA:
      return std::min<uint32_t>(255u, Mul8(a1, textureAlpha) + Mul8(a2, 255u - textureAlpha));
    case TextureOp::BLENDFACTORALPHA:
      return std::min<uint32_t>(255u, Mul8(a1, factorAlpha) + Mul8(a2, 255u - factorAlpha));
  }
  return a1;
}

uint32_t CombineStage(const DrawState& s, uint32_t diffuse, uint32_t texture, uint32_t specular) {
  const uint32_t factor = s.textureFactor;
  const uint32_t c1 = StageArgument(s.colorArg1, diffuse, texture, factor, specular);
  const uint32_t c2 = StageArgument(s.colorArg2, diffuse, texture, factor, specular);
  const uint32_t a1 = StageArgument(s.alphaArg1, diffuse, texture, factor, specular);
  const uint32_t a2 = StageArgument(s.alphaArg2, diffuse, texture, factor, specular);
  const uint32_t da = diffuse >> 24, ta = texture >> 24, fa = factor >> 24;
  uint32_t out = 0;
  for (int shift : {16, 8, 0}) {
    out |= StageOp(s.colorOp, Channel(c1, shift), Channel(c2, shift), da, ta, fa, Channel(diffuse, shift)) << shift;
  }
  out |= StageOp(s.alphaOp, Channel(a1, 24), Channel(a2, 24), da, ta, fa, da) << 24;
  return out;
}

// How the stage combines, decided once per draw.
enum class CombineKind {
  kGeneral,
  kTexture,
  kModulate,
  kModulateColourTextureAlpha,
  kModulateColourFactorAlpha,
  kDiffuse
};

bool IsArg(uint32_t arg, uint32_t want) { return arg == want; }
bool IsDiffuseArg(uint32_t arg) { return arg == texture_arg::kDiffuse || arg == texture_arg::kCurrent; }

CombineKind ClassifyCombine(const DrawState& s) {
  const bool colourModulate = s.colorOp == TextureOp::MODULATE &&
                              ((IsArg(s.colorArg1, texture_arg::kTexture) && IsDiffuseArg(s.colorArg2)) ||
                               (IsArg(s.colorArg2, texture_arg::kTexture) && IsDiffuseArg(s.colorArg1)));
  const bool alphaModulate = s.alphaOp == TextureOp::MODULATE &&
                             ((IsArg(s.alphaArg1, texture_arg::kTexture) && IsDiffuseArg(s.alphaArg2)) ||
                              (IsArg(s.alphaArg2, texture_arg::kTexture) && IsDiffuseArg(s.alphaArg1)));
  const bool alphaTexture = s.alphaOp == TextureOp::SELECTARG1 && IsArg(s.alphaArg1, texture_arg::kTexture);
  const bool alphaFactor = s.alphaOp == TextureOp::SELECTARG1 && IsArg(s.alphaArg1, texture_arg::kTFactor);
  const bool colourTexture = s.colorOp == TextureOp::SELECTARG1 && IsArg(s.colorArg1, texture_arg::kTexture);
  const bool colourDiffuse = (s.colorOp == TextureOp::SELECTARG1 && IsDiffuseArg(s.colorArg1)) ||
                             s.colorOp == TextureOp::DISABLE;
  const bool alphaDiffuse = (s.alphaOp == TextureOp::SELECTARG1 && IsDiffuseArg(s.alphaArg1)) ||
                            s.alphaOp == TextureOp::DISABLE;
  if (colourModulate && alphaModulate) return CombineKind::kModulate;
  if (colourModulate && alphaTexture) return CombineKind::kModulateColourTextureAlpha;
  if (colourModulate && alphaFactor) return CombineKind::kModulateColourFactorAlpha;
  if (colourTexture && alphaTexture) return CombineKind::kTexture;
  if (colourDiffuse && alphaDiffuse) return CombineKind::kDiffuse;
  return CombineKind::kGeneral;
}

uint32_t BlendFactorChannel(Blend f, int shift, uint32_t s, uint32_t d, bool source) {
  const uint32_t as = s >> 24, ad = d >> 24;
  switch (f) {
    case Blend::ZERO: return 0;
    case Blend::ONE: return 255;
    case Blend::SRCCOLOR: return Channel(s, shift);
    case Blend::INVSRCCOLOR: return 255u - Channel(s, shift);
    case Blend::SRCALPHA: return as;
    case Blend::INVSRCALPHA: return 255u - as;
    case Blend::DESTALPHA: return ad;
    case Blend::INVDESTALPHA: return 255u - ad;
    case Blend::DESTCOLOR: return Channel(d, shift);
    case Blend::INVDESTCOLOR: return 255u - Channel(d, shift);
    case Blend::SRCALPHASAT: return shift == 24 ? 255u : std::min(as, 255u - ad);
    case Blend::BOTHSRCALPHA: return source ? as : 255u - as;
    case Blend::BOTHINVSRCALPHA: return source ? 255u - as : as;
  }
  return 0;
}

uint32_t BlendGeneral(Blend srcBlend, Blend dstBlend, uint32_t s, uint32_t d) {
  // The "both" factors set the destination factor from the source alpha.
  if (srcBlend == Blend::BOTHSRCALPHA || srcBlend == Blend::BOTHINVSRCALPHA) dstBlend = srcBlend;
  uint32_t out = 0;
  for (int shift : {24, 16, 8, 0}) {
    const uint32_t fs = BlendFactorChannel(srcBlend, shift, s, d, true);
    const uint32_t fd = BlendFactorChannel(dstBlend, shift, s, d, false);
    out |= std::min<uint32_t>(255u, Mul8(Channel(s, shift), fs) + Mul8(Channel(d, shift), fd)) << shift;
  }
  return out;
}

enum class BlendKind { kReplace, kNormal, kAdditive, kGeneral };

struct Scratch {
  std::vector<uint32_t> src, diffuse, specular, dst, depth;
  std::vector<uint8_t> mask;
  void Reserve(size_t n) {
    if (src.size() < n) {
      src.resize(n);
      diffuse.resize(n);
      specular.resize(n);
      dst.resize(n);
      depth.resize(n);
      mask.resize(n);
    }
  }
};

}  // namespace

struct PrimitiveDrawer::TriangleSetup {
  struct Plane {
    double dx = 0, dy = 0, c = 0;
    double At(double x, double y) const { return c + dx * x + dy * y; }
  };
  Plane z, rhw, u, v;
  Plane colour[8];
  TextureSampler sampler;
  bool perspective = false;
  bool gouraud = false;
  uint32_t flatDiffuse = 0, flatSpecular = 0;
  // Edge functions: E(X) = k + a X at row Y, with k = k0 + kY Y; a pixel is
  // inside when E >= bias for all three edges.
  int64_t a[3] = {}, k0[3] = {}, kY[3] = {}, bias[3] = {};
  int32_t xmin = 0, xmax = -1, ymin = 0, ymax = -1;
  CombineKind combine = CombineKind::kGeneral;
  BlendKind blend = BlendKind::kReplace;
};

PrimitiveDrawer::PrimitiveDrawer() = default;
PrimitiveDrawer::~PrimitiveDrawer() = default;

void PrimitiveDrawer::SetThreadCount(unsigned threads) {
  if (threads <= 1) {
    mWorkers.reset();
  } else {
    mWorkers = std::make_unique<RowWorkers>(threads);
  }
}

void PrimitiveDrawer::BindTexture(const std::shared_ptr<Surface>& texture, TextureSampler& sampler) {
  sampler.texels = nullptr;
  if (!texture || texture->IsLocked() || IsDepthFormat(texture->Format())) return;
  sampler.width = static_cast<int32_t>(texture->Width());
  sampler.height = static_cast<int32_t>(texture->Height());
  sampler.orMask = HasAlpha(texture->Format()) ? 0u : 0xFF000000u;
  if (BytesPerPixel(texture->Format()) == 4) {
    sampler.texels = reinterpret_cast<const uint32_t*>(texture->Row(0));
    sampler.pitch = texture->Pitch() / 4;
    return;
  }
  if (mTextureCache.surface.lock() != texture || mTextureCache.version != texture->Version()) {
    mTextureCache.surface = texture;
    mTextureCache.version = texture->Version();
    mTextureCache.texels = texture->ReadArgb();
  }
  sampler.texels = mTextureCache.texels.data();
  sampler.pitch = sampler.width;
  sampler.orMask = 0;
}

void PrimitiveDrawer::Draw(const DrawState& state, PrimitiveType type, uint32_t vertexFormat,
                           const uint8_t* vertices, uint32_t vertexCount, const uint16_t* indices,
                           uint32_t indexCount) {
  mState = &state;
  ProcessVertices(vertexFormat, vertices, vertexCount);
  const uint32_t n = indices != nullptr ? indexCount : vertexCount;
  auto at = [&](uint32_t i) -> uint32_t { return indices != nullptr ? indices[i] : i; };
  const bool points = state.fill == Fill::POINT;
  const bool wires = state.fill == Fill::WIREFRAME;
  auto triangle = [&](uint32_t a, uint32_t b, uint32_t c) {
    if (points) {
      DrawPoint(a);
      DrawPoint(b);
      DrawPoint(c);
    } else if (wires) {
      DrawLine(a, b);
      DrawLine(b, c);
      DrawLine(c, a);
    } else {
      DrawTriangle(a, b, c);
    }
  };
  switch (type) {
    case PrimitiveType::POINTLIST:
      for (uint32_t i = 0; i < n; ++i) DrawPoint(at(i));
      break;
    case PrimitiveType::LINELIST:
      for (uint32_t i = 0; i + 1 < n; i += 2) DrawLine(at(i), at(i + 1));
      break;
    case PrimitiveType::LINESTRIP:
      for (uint32_t i = 0; i + 1 < n; ++i) DrawLine(at(i), at(i + 1));
      break;
    case PrimitiveType::TRIANGLELIST:
      for (uint32_t i = 0; i + 2 < n; i += 3) triangle(at(i), at(i + 1), at(i + 2));
      break;
    case PrimitiveType::TRIANGLESTRIP:
      for (uint32_t i = 0; i + 2 < n; ++i) {
        if (i % 2 == 0) {
          triangle(at(i), at(i + 1), at(i + 2));
        } else {
          triangle(at(i + 1), at(i), at(i + 2));
        }
      }
      break;
    case PrimitiveType::TRIANGLEFAN:
      for (uint32_t i = 1; i + 1 < n; ++i) triangle(at(0), at(i), at(i + 1));
      break;
  }
  mState = nullptr;
}

// ---------------------------------------------------------------------------
// Vertex processing

namespace {

TVec3 TransformNormal(const TVec3& n, const TMatrix4& m) {
  return {n.x * m.m[0][0] + n.y * m.m[1][0] + n.z * m.m[2][0], n.x * m.m[0][1] + n.y * m.m[1][1] + n.z * m.m[2][1],
          n.x * m.m[0][2] + n.y * m.m[1][2] + n.z * m.m[2][2]};
}

float Clamp01(float v) { return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f; }

TColorF FromArgbColour(uint32_t c) {
  return {ByteOf(c, 16) / 255.0f, ByteOf(c, 8) / 255.0f, ByteOf(c, 0) / 255.0f, ByteOf(c, 24) / 255.0f};
}

}  // namespace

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
    std::memcpy(pos, p, mTransformed ? 16 : 12);
    p += mTransformed ? 16 : 12;
    float normal[3] = {0, 0, 0};
    if (hasNormal) {
      std::memcpy(normal, p, 12);
      p += 12;
    }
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
      out.valid = out.valid && pos[3] > 0.0f;
      ColourToAttr(diffuse, sv.attr + kRed);
      ColourToAttr(specular, sv.attr + kSpecRed);
      sv.attr[kU] = static_cast<float>(uv[0] * sv.rhw);
      sv.attr[kV] = static_cast<float>(uv[1] * sv.rhw);
      continue;
    }
    const TMatrix4& m = s.worldViewProjection;
    out.x = pos[0] * m.m[0][0] + pos[1] * m.m[1][0] + pos[2] * m.m[2][0] + m.m[3][0];
    out.y = pos[0] * m.m[0][1] + pos[1] * m.m[1][1] + pos[2] * m.m[2][1] + m.m[3][1];
    out.z = pos[0] * m.m[0][2] + pos[1] * m.m[1][2] + pos[2] * m.m[2][2] + m.m[3][2];
    out.w = pos[0] * m.m[0][3] + pos[1] * m.m[1][3] + pos[2] * m.m[2][3] + m.m[3][3];
    out.valid = out.valid && Finite(out.x) && Finite(out.y) && Finite(out.z) && Finite(out.w);
    if (s.lighting) {
      LightVertex(pos, hasNormal ? normal : nullptr, hasDiffuse ? &diffuse : nullptr,
                  hasSpecular ? &specular : nullptr, out);
    } else {
      ColourToAttr(diffuse, out.attr + kRed);
      ColourToAttr(specular, out.attr + kSpecRed);
    }
  }
}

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
      if (d > 0.0f) toLight /= d;
      const float denom = light.attenuation0 + light.attenuation1 * d + light.attenuation2 * d * d;
      atten = denom > 0.0f ? 1.0f / denom : 1.0f;
      if (light.type == LightType::SPOT) {
        TVec3 dir = light.direction;
        dir.Normalize();
        const float rho = -toLight.Dot(dir);
        const float cosTheta = std::cos(light.theta * 0.5f), cosPhi = std::cos(light.phi * 0.5f);
        if (rho <= cosPhi) continue;
        if (rho < cosTheta) {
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
        const float power = nh > 0.0f ? std::pow(nh, s.material.power) : 0.0f;
        sr += atten * ms.r * light.specular.r * power;
        sg += atten * ms.g * light.specular.g * power;
        sb += atten * ms.b * light.specular.b * power;
      }
    }
  }
  auto byte = [](float v) { return std::isfinite(v) ? Clamp01(v) * 255.0f : 0.0f; };
  out.attr[kRed] = byte(dr);
  out.attr[kGreen] = byte(dg);
  out.attr[kBlue] = byte(db);
  out.attr[kAlpha] = byte(md.a);
  out.attr[kSpecRed] = byte(sr);
  out.attr[kSpecGreen] = byte(sg);
  out.attr[kSpecBlue] = byte(sb);
  out.attr[kSpecAlpha] = byte(ms.a);
}

// ---------------------------------------------------------------------------
// Clipping and projection

namespace {

// A clip plane as a signed distance: inside when >= 0.
struct ClipPlane {
  double x, y, z, w;
  double Distance(const ClipVertex& v) const { return x * v.x + y * v.y + z * v.z + w * v.w; }
};

ClipVertex Lerp(const ClipVertex& a, const ClipVertex& b, double t) {
  ClipVertex r;
  r.x = a.x + (b.x - a.x) * t;
  r.y = a.y + (b.y - a.y) * t;
  r.z = a.z + (b.z - a.z) * t;
  r.w = a.w + (b.w - a.w) * t;
  for (int i = 0; i < kAttributes; ++i) r.attr[i] = static_cast<float>(a.attr[i] + (b.attr[i] - a.attr[i]) * t);
  return r;
}

ScreenVertex Lerp(const ScreenVertex& a, const ScreenVertex& b, double t) {
  ScreenVertex r;
  r.x = a.x + (b.x - a.x) * t;
  r.y = a.y + (b.y - a.y) * t;
  r.z = a.z + (b.z - a.z) * t;
  r.rhw = a.rhw + (b.rhw - a.rhw) * t;
  for (int i = 0; i < kAttributes; ++i) r.attr[i] = static_cast<float>(a.attr[i] + (b.attr[i] - a.attr[i]) * t);
  return r;
}

// Sutherland-Hodgman against one plane; `in` and `out` may not alias.
template <typename V, typename Dist>
void ClipAgainst(const std::vector<V>& in, std::vector<V>& out, Dist dist) {
  out.clear();
  const size_t n = in.size();
  for (size_t i = 0; i < n; ++i) {
    const V& a = in[i];
    const V& b = in[(i + 1) % n];
    const double da = dist(a), db = dist(b);
    if (da >= 0) out.push_back(a);
    if ((da >= 0) != (db >= 0)) {
      // From the endpoint nearer the plane, so that a far endpoint (a huge
      // coordinate) does not swallow the precision of the crossing.
      out.push_back(std::fabs(da) <= std::fabs(db) ? Lerp(a, b, da / (da - db)) : Lerp(b, a, db / (db - da)));
    }
  }
}

}  // namespace

bool PrimitiveDrawer::ToScreen(const ClipVertex& v, ScreenVertex& out) const {
  const Viewport& vp = mState->viewport;
  const double rhw = 1.0 / v.w;
  out.x = vp.x + (1.0 + v.x * rhw) * vp.width * 0.5;
  out.y = vp.y + (1.0 - v.y * rhw) * vp.height * 0.5;
  out.z = vp.minZ + v.z * rhw * (vp.maxZ - vp.minZ);
  out.rhw = rhw;
  std::copy(v.attr, v.attr + kAttributes, out.attr);
  out.attr[kU] = static_cast<float>(v.attr[kU] * rhw);
  out.attr[kV] = static_cast<float>(v.attr[kV] * rhw);
  return Finite(out.x) && Finite(out.y) && Finite(out.z) && Finite(out.rhw);
}

namespace {

// The clip-space planes: w > 0 (slightly), 0 <= z <= w, and a guard band
// in x and y that keeps screen coordinates inside the fixed-point range.
std::vector<ClipPlane> ClipPlanes(const Viewport& vp) {
  const double gx = 2.0 * kGuardBand / std::max<uint32_t>(vp.width, 1);
  const double gy = 2.0 * kGuardBand / std::max<uint32_t>(vp.height, 1);
  return {{0, 0, 0, 1},  {0, 0, 1, 0},  {0, 0, -1, 1}, {1, 0, 0, gx},
          {-1, 0, 0, gx}, {0, 1, 0, gy}, {0, -1, 0, gy}};
}

constexpr double kMinW = 1e-7;

bool Inside(const ClipVertex& v, const std::vector<ClipPlane>& planes) {
  if (v.w < kMinW) return false;
  for (const ClipPlane& p : planes) {
    if (p.Distance(v) < 0) return false;
  }
  return true;
}

}  // namespace

void PrimitiveDrawer::DrawTriangle(uint32_t a, uint32_t b, uint32_t c) {
  const ClipVertex* cv[3] = {&mClip[a], &mClip[b], &mClip[c]};
  if (!cv[0]->valid || !cv[1]->valid || !cv[2]->valid) return;
  if (mTransformed) {
    const ScreenVertex& flat = mScreen[a];
    const ScreenVertex* sv[3] = {&mScreen[a], &mScreen[b], &mScreen[c]};
    bool inGuard = true;
    for (const ScreenVertex* v : sv) {
      if (!Finite(v->x) || !Finite(v->y) || !Finite(v->z) || !Finite(v->rhw)) return;
      inGuard = inGuard && std::fabs(v->x) < kGuardBand && std::fabs(v->y) < kGuardBand;
    }
    if (inGuard) {
      RasterTriangle(*sv[0], *sv[1], *sv[2], flat);
      return;
    }
    // Huge pre-transformed triangles: clip to the scissor rectangle (one
    // pixel wider) in screen space, where every attribute is linear.
    const TRect& sc = mState->scissor;
    std::vector<ScreenVertex> poly = {*sv[0], *sv[1], *sv[2]}, next;
    const double l = sc.left - 1.0, t = sc.top - 1.0, r = sc.right + 1.0, btm = sc.bottom + 1.0;
    ClipAgainst(poly, next, [&](const ScreenVertex& v) { return v.x - l; });
    ClipAgainst(next, poly, [&](const ScreenVertex& v) { return r - v.x; });
    ClipAgainst(poly, next, [&](const ScreenVertex& v) { return v.y - t; });
    ClipAgainst(next, poly, [&](const ScreenVertex& v) { return btm - v.y; });
    for (size_t i = 1; i + 1 < poly.size(); ++i) RasterTriangle(poly[0], poly[i], poly[i + 1], flat);
    return;
  }
  const std::vector<ClipPlane> planes = ClipPlanes(mState->viewport);
  // The flat-shading colour is the first vertex's, wherever clipping cuts.
  ScreenVertex flat;
  std::copy(mClip[a].attr, mClip[a].attr + kAttributes, flat.attr);
  if (Inside(*cv[0], planes) && Inside(*cv[1], planes) && Inside(*cv[2], planes)) {
    ScreenVertex s0, s1, s2;
    if (ToScreen(*cv[0], s0) && ToScreen(*cv[1], s1) && ToScreen(*cv[2], s2)) RasterTriangle(s0, s1, s2, flat);
    return;
  }
  std::vector<ClipVertex> poly = {*cv[0], *cv[1], *cv[2]}, next;
  ClipAgainst(poly, next, [&](const ClipVertex& v) { return v.w - kMinW; });
  poly.swap(next);
  for (const ClipPlane& p : planes) {
    if (poly.size() < 3) return;
    ClipAgainst(poly, next, [&](const ClipVertex& v) { return p.Distance(v); });
    poly.swap(next);
  }
  if (poly.size() < 3) return;
  std::vector<ScreenVertex> screen(poly.size());
  for (size_t i = 0; i < poly.size(); ++i) {
    if (!ToScreen(poly[i], screen[i])) return;
  }
  for (size_t i = 1; i + 1 < screen.size(); ++i) RasterTriangle(screen[0], screen[i], screen[i + 1], flat);
}

// ---------------------------------------------------------------------------
// Triangle set-up and rows

namespace {

PrimitiveDrawer::TriangleSetup::Plane MakePlane(const double* x, const double* y, const double* f, double det) {
  PrimitiveDrawer::TriangleSetup::Plane p;
  const double f10 = f[1] - f[0], f20 = f[2] - f[0];
  const double x10 = x[1] - x[0], x20 = x[2] - x[0], y10 = y[1] - y[0], y20 = y[2] - y[0];
  p.dx = (f10 * y20 - f20 * y10) / det;
  p.dy = (f20 * x10 - f10 * x20) / det;
  p.c = f[0] - p.dx * x[0] - p.dy * y[0];
  if (!Finite(p.dx) || !Finite(p.dy) || !Finite(p.c)) p = {0, 0, Finite(f[0]) ? f[0] : 0};
  return p;
}

BlendKind ClassifyBlend(const DrawState& s) {
  if (!s.blend || (s.srcBlend == Blend::ONE && s.dstBlend == Blend::ZERO)) return BlendKind::kReplace;
  if (s.srcBlend == Blend::SRCALPHA && s.dstBlend == Blend::INVSRCALPHA) return BlendKind::kNormal;
  if (s.srcBlend == Blend::SRCALPHA && s.dstBlend == Blend::ONE) return BlendKind::kAdditive;
  return BlendKind::kGeneral;
}

}  // namespace

void PrimitiveDrawer::RasterTriangle(const ScreenVertex& v0, const ScreenVertex& v1, const ScreenVertex& v2,
                                     const ScreenVertex& flat) {
  const DrawState& s = *mState;
  const ScreenVertex* v[3] = {&v0, &v1, &v2};
  int64_t X[3], Y[3];
  for (int i = 0; i < 3; ++i) {
    X[i] = std::llround(v[i]->x * kSub);
    Y[i] = std::llround(v[i]->y * kSub);
  }
  int64_t area = (X[1] - X[0]) * (Y[2] - Y[0]) - (X[2] - X[0]) * (Y[1] - Y[0]);
  if (area == 0) return;
  // Positive area: clockwise on the screen (y down).
  if ((s.cull == Cull::CCW && area < 0) || (s.cull == Cull::CW && area > 0)) return;
  if (area < 0) {
    std::swap(v[1], v[2]);
    std::swap(X[1], X[2]);
    std::swap(Y[1], Y[2]);
    area = -area;
  }
  TriangleSetup t;
  const TRect& sc = s.scissor;
  const int64_t minX = std::min({X[0], X[1], X[2]}), maxX = std::max({X[0], X[1], X[2]});
  const int64_t minY = std::min({Y[0], Y[1], Y[2]}), maxY = std::max({Y[0], Y[1], Y[2]});
  t.xmin = static_cast<int32_t>(std::max<int64_t>(sc.left, FloorDiv(minX + (1 << kSubBits) - 1, 1 << kSubBits)));
  t.xmax = static_cast<int32_t>(std::min<int64_t>(sc.right - 1, FloorDiv(maxX, 1 << kSubBits)));
  t.ymin = static_cast<int32_t>(std::max<int64_t>(sc.top, FloorDiv(minY + (1 << kSubBits) - 1, 1 << kSubBits)));
  t.ymax = static_cast<int32_t>(std::min<int64_t>(sc.bottom - 1, FloorDiv(maxY, 1 << kSubBits)));
  if (t.xmin > t.xmax || t.ymin > t.ymax) return;
  for (int e = 0; e < 3; ++e) {
    const int i = e, j = (e + 1) % 3;
    const int64_t dx = X[j] - X[i], dy = Y[j] - Y[i];
    // E = dx (256 Y - Yi) - dy (256 X - Xi)
    t.a[e] = -dy * (1 << kSubBits);
    t.kY[e] = dx * (1 << kSubBits);
    t.k0[e] = -dx * Y[i] + dy * X[i];
    // Top edge: horizontal with the inside below; left edge: going up.
    const bool topLeft = (dy == 0 && dx > 0) || dy < 0;
    t.bias[e] = topLeft ? 0 : 1;
  }
  // Attribute planes over the snapped corners.
  double px[3], py[3];
  for (int i = 0; i < 3; ++i) {
    px[i] = static_cast<double>(X[i]) / kSub;
    py[i] = static_cast<double>(Y[i]) / kSub;
  }
  const double det = (px[1] - px[0]) * (py[2] - py[0]) - (px[2] - px[0]) * (py[1] - py[0]);
  auto plane = [&](auto get) {
    const double f[3] = {get(*v[0]), get(*v[1]), get(*v[2])};
    return MakePlane(px, py, f, det);
  };
  t.z = plane([](const ScreenVertex& q) { return q.z; });
  t.perspective = !(v[0]->rhw == v[1]->rhw && v[1]->rhw == v[2]->rhw);
  if (t.perspective) {
    t.rhw = plane([](const ScreenVertex& q) { return q.rhw; });
    t.u = plane([](const ScreenVertex& q) { return static_cast<double>(q.attr[kU]); });
    t.v = plane([](const ScreenVertex& q) { return static_cast<double>(q.attr[kV]); });
  } else {
    const double w = 1.0 / v[0]->rhw;
    t.u = plane([w](const ScreenVertex& q) { return q.attr[kU] * w; });
    t.v = plane([w](const ScreenVertex& q) { return q.attr[kV] * w; });
  }
  bool same = true;
  for (int i = 0; i < 8; ++i) same = same && v[0]->attr[i] == v[1]->attr[i] && v[1]->attr[i] == v[2]->attr[i];
  t.gouraud = s.shade != Shade::FLAT && !same;
  const ScreenVertex& f = s.shade == Shade::FLAT ? flat : *v[0];
  t.flatDiffuse = Pack(ClampByte(f.attr[kAlpha]), ClampByte(f.attr[kRed]), ClampByte(f.attr[kGreen]),
                       ClampByte(f.attr[kBlue]));
  t.flatSpecular = Pack(ClampByte(f.attr[kSpecAlpha]), ClampByte(f.attr[kSpecRed]), ClampByte(f.attr[kSpecGreen]),
                        ClampByte(f.attr[kSpecBlue]));
  if (t.gouraud) {
    for (int i = 0; i < 8; ++i) t.colour[i] = plane([i](const ScreenVertex& q) { return q.attr[i]; });
  }
  t.combine = ClassifyCombine(s);
  t.blend = ClassifyBlend(s);
  // Filtering: the minification filter where a pixel spans more than one
  // texel, the magnification filter elsewhere.
  t.sampler = s.sampler;
  {
    double texelsPerPixel;
    if (t.perspective) {
      const double q = 1.0 / v[0]->rhw;
      texelsPerPixel = std::max({std::fabs(t.u.dx * q) * t.sampler.width, std::fabs(t.u.dy * q) * t.sampler.width,
                                 std::fabs(t.v.dx * q) * t.sampler.height, std::fabs(t.v.dy * q) * t.sampler.height});
    } else {
      texelsPerPixel = std::max({std::fabs(t.u.dx) * t.sampler.width, std::fabs(t.u.dy) * t.sampler.width,
                                 std::fabs(t.v.dx) * t.sampler.height, std::fabs(t.v.dy) * t.sampler.height});
    }
    t.sampler.bilinear = texelsPerPixel > 1.0 ? s.linearMinify : s.linearMagnify;
  }

  auto rows = [this, &t](int32_t y0, int32_t y1) {
    for (int32_t y = y0; y <= y1; ++y) {
      int64_t lo = t.xmin, hi = t.xmax;
      for (int e = 0; e < 3 && lo <= hi; ++e) {
        const int64_t k = t.k0[e] + t.kY[e] * y;
        const int64_t need = t.bias[e] - k;  // a X >= need
        if (t.a[e] > 0) {
          lo = std::max(lo, -FloorDiv(-need, t.a[e]));
        } else if (t.a[e] < 0) {
          hi = std::min(hi, FloorDiv(-need, -t.a[e]));
        } else if (need > 0) {
          hi = lo - 1;
        }
      }
      if (lo <= hi) ShadePixelRun(t, y, static_cast<int32_t>(lo), static_cast<int32_t>(hi) + 1);
    }
  };
  const int64_t pixels = static_cast<int64_t>(t.xmax - t.xmin + 1) * (t.ymax - t.ymin + 1);
  if (mWorkers && pixels >= kParallelPixels) {
    mWorkers->Run(t.ymin, t.ymax, rows);
  } else {
    rows(t.ymin, t.ymax);
  }
}

// ---------------------------------------------------------------------------
// The pixel pipeline over one run of a row

// The common 2-D case: an affine textured run on a 32-bit target without
// depth, specular or per-pixel colour, blended with one of the usual modes.
// Computes exactly what the general pipeline computes: the texels are
// fetched (point, or bilinear with the same weights) and BlendSpan does the
// alpha test and the blend with the same arithmetic.
bool PrimitiveDrawer::ShadeSimpleRun(const TriangleSetup& t, int32_t y, int32_t x0, int32_t n) const {
  const DrawState& s = *mState;
  const TextureSampler& sampler = t.sampler;
  if (s.depth != nullptr || s.specular || t.gouraud || t.perspective || !s.usesTexture || sampler.texels == nullptr ||
      BytesPerPixel(s.target->Format()) != 4) {
    return false;
  }
  SpanBlend blend;
  switch (t.blend) {
    case BlendKind::kReplace: blend = SpanBlend::kReplace; break;
    case BlendKind::kNormal: blend = SpanBlend::kNormal; break;
    case BlendKind::kAdditive: blend = SpanBlend::kAdditive; break;
    default: return false;
  }
  uint32_t tint;
  // The constant alpha of every source pixel, when the stage takes it from
  // the texture factor instead of the texel.
  std::optional<uint32_t> factorAlpha;
  switch (t.combine) {
    case CombineKind::kTexture: tint = 0xFFFFFFFFu; break;
    case CombineKind::kModulate: tint = t.flatDiffuse; break;
    case CombineKind::kModulateColourFactorAlpha:
      tint = t.flatDiffuse | 0xFF000000u;
      factorAlpha = s.textureFactor & 0xFF000000u;
      break;
    default: return false;
  }
  const double fx0 = x0, fy = y;
  const int64_t u0 = sampler.ToFixed(t.u.At(fx0, fy), sampler.width);
  const int64_t v0 = sampler.ToFixed(t.v.At(fx0, fy), sampler.height);
  const int64_t du = std::llround(std::clamp(t.u.dx * sampler.width * 4294967296.0, -1e14, 1e14));
  const int64_t dv = std::llround(std::clamp(t.v.dx * sampler.height * 4294967296.0, -1e14, 1e14));
  constexpr int kBits = TextureSampler::kFractionBits;
  constexpr int64_t kFraction = (int64_t{1} << kBits) - 1;
  const int64_t uLast = u0 + du * (n - 1), vLast = v0 + dv * (n - 1);
  const int64_t xa = std::min(u0, uLast) >> kBits, xb = std::max(u0, uLast) >> kBits;
  const int64_t ya = std::min(v0, vLast) >> kBits, yb = std::max(v0, vLast) >> kBits;
  const bool exact = !sampler.bilinear ||
                     ((u0 & kFraction) == 0 && (v0 & kFraction) == 0 && (du & kFraction) == 0 && dv == 0);
  const bool inside = xa >= 0 && xb < sampler.width && ya >= 0 && yb < sampler.height;
  const bool clamped = sampler.addressU == TextureAddress::CLAMP && sampler.addressV == TextureAddress::CLAMP;
  if (!(exact ? inside : clamped || (inside && xb < sampler.width - 1 && yb < sampler.height - 1))) return false;

  const uint32_t forceAlpha = HasAlpha(s.target->Format()) ? 0u : 0xFF000000u;
  uint32_t* d = reinterpret_cast<uint32_t*>(s.target->Row(y)) + x0;
  const uint32_t orMask = sampler.orMask;
  const uint32_t* texels = sampler.texels;
  const int64_t pitch = sampler.pitch;
  bool alphaTest = s.alphaTest;
  // A texture without alpha under an opaque tint always has alpha 255, and
  // a factor's alpha is the same for every pixel.
  if (alphaTest && ((orMask != 0 && (tint >> 24) == 255u) || factorAlpha)) {
    if (!Passes(s.alphaFunc, factorAlpha ? *factorAlpha >> 24 : 255u, s.alphaRef)) return true;
    alphaTest = false;
  }
  // An opaque factor alpha is the texel's alpha forced to 255.
  const uint32_t rowOr = factorAlpha == 0xFF000000u ? orMask | 0xFF000000u : orMask;
  if (exact && dv == 0 && du == (int64_t{1} << kBits) && tint == 0xFFFFFFFFu &&
      (!factorAlpha || *factorAlpha == 0xFF000000u)) {
    // One texel per pixel along a texture row: blend the row itself.
    const uint32_t* row = texels + (v0 >> kBits) * pitch + (u0 >> kBits);
    BlendSpan(blend, d, row, n, rowOr, alphaTest, s.alphaFunc, s.alphaRef, forceAlpha);
    return true;
  }
  thread_local std::vector<uint32_t> fetched;
  if (fetched.size() < static_cast<size_t>(n)) fetched.resize(static_cast<size_t>(n));
  uint32_t* src = fetched.data();
  if (exact) {
    for (int32_t i = 0; i < n; ++i) {
      src[i] = texels[((v0 + dv * i) >> kBits) * pitch + ((u0 + du * i) >> kBits)] | orMask;
    }
  } else {
    const int64_t maxX = sampler.width - 1, maxY = sampler.height - 1;
    int64_t u = u0, v = v0;
#if defined(__SSE2__)
    // Four at a time where the first and the last of the four (so, the
    // coordinates being linear, all four) have both neighbours inside.
    auto interior = [&](int64_t uu, int64_t vv) {
      return static_cast<uint64_t>(uu >> kBits) < static_cast<uint64_t>(maxX) &&
             static_cast<uint64_t>(vv >> kBits) < static_cast<uint64_t>(maxY);
    };
#endif
    for (int32_t i = 0; i < n; ++i, u += du, v += dv) {
#if defined(__SSE2__)
      if (i + 4 <= n && interior(u, v) && interior(u + 3 * du, v + 3 * dv)) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(src + i),
                         TextureSampler::BilinearFour(texels, pitch, orMask, u, v, du, dv));
        i += 3;
        u += 3 * du;
        v += 3 * dv;
        continue;
      }
#endif
      const int64_t x = u >> kBits, yy = v >> kBits;
      const uint32_t wx = static_cast<uint32_t>(u >> (kBits - 8)) & 0xFFu;
      const uint32_t wy = static_cast<uint32_t>(v >> (kBits - 8)) & 0xFFu;
      if (static_cast<uint64_t>(x) < static_cast<uint64_t>(maxX) && static_cast<uint64_t>(yy) < static_cast<uint64_t>(maxY)) {
        const uint32_t* p = texels + yy * pitch + x;
        src[i] = TextureSampler::BilinearWide(p[0] | orMask, p[1] | orMask, p[pitch] | orMask, p[pitch + 1] | orMask,
                                              wx, wy);
        continue;
      }
      // Clamped neighbours at the edges.
      const int64_t xl = std::clamp<int64_t>(x, 0, maxX), xr = std::clamp<int64_t>(x + 1, 0, maxX);
      const int64_t yt = std::clamp<int64_t>(yy, 0, maxY), ybt = std::clamp<int64_t>(yy + 1, 0, maxY);
      const uint32_t* top = texels + yt * pitch;
      const uint32_t* bottom = texels + ybt * pitch;
      src[i] = TextureSampler::Bilinear(top[xl] | orMask, top[xr] | orMask, bottom[xl] | orMask, bottom[xr] | orMask,
                                        wx, wy);
    }
  }
  if (tint != 0xFFFFFFFFu) {
    for (int32_t i = 0; i < n; ++i) src[i] = Modulate(src[i], tint);
  }
  if (factorAlpha) {
    for (int32_t i = 0; i < n; ++i) src[i] = (src[i] & 0x00FFFFFFu) | *factorAlpha;
  }
  BlendSpan(blend, d, src, n, 0, alphaTest, s.alphaFunc, s.alphaRef, forceAlpha);
  return true;
}

void PrimitiveDrawer::ShadePixelRun(const TriangleSetup& t, int32_t y, int32_t x0, int32_t x1) const {
  if (ShadeSimpleRun(t, y, x0, x1 - x0)) return;
  const DrawState& s = *mState;
  const int32_t n = x1 - x0;
  if (n <= 0) return;
  thread_local Scratch scratch;
  scratch.Reserve(static_cast<size_t>(n));
  uint32_t* src = scratch.src.data();
  uint8_t* mask = scratch.mask.data();
  const double fy = y, fx0 = x0;
  bool anyMasked = false;

  // Depth values and the depth test.
  const bool depth = s.depth != nullptr && (s.depthTest || s.depthWrite);
  uint32_t* zv = scratch.depth.data();
  const bool depth16 = depth && BytesPerPixel(s.depth->Format()) == 2;
  std::fill(mask, mask + n, uint8_t{1});
  if (depth) {
    const double scale = depth16 ? 65535.0 : 4294967295.0;
    double z = t.z.At(fx0, fy);
    for (int32_t i = 0; i < n; ++i, z += t.z.dx) {
      const double c = z > 0.0 ? (z < 1.0 ? z : 1.0) : 0.0;
      zv[i] = static_cast<uint32_t>(c * scale + 0.5);
    }
    if (s.depthTest) {
      const uint8_t* row = s.depth->Row(y);
      for (int32_t i = 0; i < n; ++i) {
        uint32_t stored;
        if (depth16) {
          uint16_t d16;
          std::memcpy(&d16, row + 2 * (x0 + i), 2);
          stored = d16;
        } else {
          std::memcpy(&stored, row + 4 * (x0 + i), 4);
        }
        if (!Passes(s.depthFunc, zv[i], stored)) {
          mask[i] = 0;
          anyMasked = true;
        }
      }
    }
  }

  // Diffuse and specular colours.
  uint32_t* diffuse = scratch.diffuse.data();
  uint32_t* specular = scratch.specular.data();
  if (t.gouraud) {
    int64_t acc[8], step[8];
    for (int c = 0; c < 8; ++c) {
      const double v0 = t.colour[c].At(fx0, fy), d = t.colour[c].dx;
      acc[c] = static_cast<int64_t>(std::clamp(v0, -1e6, 1e6) * 65536.0 + 32768.0);
      step[c] = static_cast<int64_t>(std::clamp(d, -1e6, 1e6) * 65536.0);
    }
    auto byte = [](int64_t v) { return static_cast<uint32_t>(std::clamp<int64_t>(v >> 16, 0, 255)); };
    for (int32_t i = 0; i < n; ++i) {
      diffuse[i] = Pack(byte(acc[kAlpha]), byte(acc[kRed]), byte(acc[kGreen]), byte(acc[kBlue]));
      specular[i] = Pack(byte(acc[kSpecAlpha]), byte(acc[kSpecRed]), byte(acc[kSpecGreen]), byte(acc[kSpecBlue]));
      for (int c = 0; c < 8; ++c) acc[c] += step[c];
    }
  } else {
    std::fill(diffuse, diffuse + n, t.flatDiffuse);
    std::fill(specular, specular + n, t.flatSpecular);
  }

  // Texture samples (into src).
  const TextureSampler& sampler = t.sampler;
  if (s.usesTexture && sampler.texels != nullptr) {
    if (!t.perspective) {
      int64_t u = sampler.ToFixed(t.u.At(fx0, fy), sampler.width);
      int64_t v = sampler.ToFixed(t.v.At(fx0, fy), sampler.height);
      // Steps rounded to the nearest; the range keeps a run of any length
      // inside 64 bits.
      const int64_t du = std::llround(std::clamp(t.u.dx * sampler.width * 4294967296.0, -1e14, 1e14));
      const int64_t dv = std::llround(std::clamp(t.v.dx * sampler.height * 4294967296.0, -1e14, 1e14));
      constexpr int64_t kFraction = (int64_t{1} << TextureSampler::kFractionBits) - 1;
      if (sampler.bilinear && (u & kFraction) == 0 && (v & kFraction) == 0 && (du & kFraction) == 0 && dv == 0) {
        // Every sample falls on a texel centre: filtering changes nothing.
        TextureSampler point = sampler;
        point.bilinear = false;
        for (int32_t i = 0; i < n; ++i, u += du) src[i] = point.Sample(u, v);
      } else {
        for (int32_t i = 0; i < n; ++i, u += du, v += dv) src[i] = sampler.Sample(u, v);
      }
    } else {
      double q = t.rhw.At(fx0, fy), uq = t.u.At(fx0, fy), vq = t.v.At(fx0, fy);
      for (int32_t i = 0; i < n; ++i, q += t.rhw.dx, uq += t.u.dx, vq += t.v.dx) {
        const double w = q != 0.0 ? 1.0 / q : 0.0;
        src[i] = sampler.Sample(sampler.ToFixed(uq * w, sampler.width), sampler.ToFixed(vq * w, sampler.height));
      }
    }
  } else {
    std::fill(src, src + n, 0xFFFFFFFFu);
  }

  // Stage 0.
  switch (t.combine) {
    case CombineKind::kTexture:
      break;
    case CombineKind::kModulate:
      if (t.gouraud || t.flatDiffuse != 0xFFFFFFFFu) {
        for (int32_t i = 0; i < n; ++i) src[i] = Modulate(src[i], diffuse[i]);
      }
      break;
    case CombineKind::kModulateColourTextureAlpha:
      if (t.gouraud || (t.flatDiffuse & 0xFFFFFFu) != 0xFFFFFFu) {
        for (int32_t i = 0; i < n; ++i) {
          src[i] = (Modulate(src[i], diffuse[i] | 0xFF000000u) & 0x00FFFFFFu) | (src[i] & 0xFF000000u);
        }
      }
      break;
    case CombineKind::kModulateColourFactorAlpha:
      for (int32_t i = 0; i < n; ++i) {
        src[i] = (Modulate(src[i], diffuse[i] | 0xFF000000u) & 0x00FFFFFFu) | (s.textureFactor & 0xFF000000u);
      }
      break;
    case CombineKind::kDiffuse:
      std::copy(diffuse, diffuse + n, src);
      break;
    case CombineKind::kGeneral:
      for (int32_t i = 0; i < n; ++i) src[i] = CombineStage(s, diffuse[i], src[i], specular[i]);
      break;
  }
  if (s.specular) {
    for (int32_t i = 0; i < n; ++i) src[i] = AddColour(src[i], specular[i]);
  }

  // Alpha test.
  if (s.alphaTest) {
    for (int32_t i = 0; i < n; ++i) {
      if (!Passes(s.alphaFunc, src[i] >> 24, s.alphaRef)) {
        mask[i] = 0;
        anyMasked = true;
      }
    }
  }

  // Depth write.
  if (depth && s.depthWrite) {
    uint8_t* row = s.depth->Row(y);
    for (int32_t i = 0; i < n; ++i) {
      if (!mask[i]) continue;
      if (depth16) {
        const uint16_t d16 = static_cast<uint16_t>(zv[i]);
        std::memcpy(row + 2 * (x0 + i), &d16, 2);
      } else {
        std::memcpy(row + 4 * (x0 + i), &zv[i], 4);
      }
    }
  }

  // Blend and write.
  Surface& target = *s.target;
  const PixelFormat format = target.Format();
  const bool direct = BytesPerPixel(format) == 4;
  const uint32_t forceAlpha = HasAlpha(format) ? 0u : 0xFF000000u;
  uint32_t* dst = direct ? reinterpret_cast<uint32_t*>(target.Row(y)) + x0 : scratch.dst.data();
  if (!direct) RowToArgb(format, target.Row(y) + static_cast<size_t>(x0) * 2, dst, n);
  switch (t.blend) {
    case BlendKind::kReplace:
      for (int32_t i = 0; i < n; ++i) {
        if (!anyMasked || mask[i]) dst[i] = src[i] | forceAlpha;
      }
      break;
    case BlendKind::kNormal:
      for (int32_t i = 0; i < n; ++i) {
        if (!anyMasked || mask[i]) dst[i] = BlendNormal(src[i], dst[i] | forceAlpha) | forceAlpha;
      }
      break;
    case BlendKind::kAdditive:
      for (int32_t i = 0; i < n; ++i) {
        if (!anyMasked || mask[i]) dst[i] = BlendAdditive(src[i], dst[i] | forceAlpha) | forceAlpha;
      }
      break;
    case BlendKind::kGeneral:
      for (int32_t i = 0; i < n; ++i) {
        if (!anyMasked || mask[i]) dst[i] = BlendGeneral(s.srcBlend, s.dstBlend, src[i], dst[i] | forceAlpha) | forceAlpha;
      }
      break;
  }
  if (!direct) RowFromArgb(format, dst, target.Row(y) + static_cast<size_t>(x0) * 2, n);
}

// ---------------------------------------------------------------------------
// Lines and points

namespace {

// A set-up whose planes are constant: the values of one vertex.
void ConstantSetup(PrimitiveDrawer::TriangleSetup& t, const ScreenVertex& v, const DrawState& s) {
  t.z = {0, 0, v.z};
  t.perspective = false;
  const double w = v.rhw != 0 ? 1.0 / v.rhw : 1.0;
  t.u = {0, 0, v.attr[kU] * w};
  t.v = {0, 0, v.attr[kV] * w};
  t.gouraud = false;
  t.flatDiffuse = Pack(ClampByte(v.attr[kAlpha]), ClampByte(v.attr[kRed]), ClampByte(v.attr[kGreen]),
                       ClampByte(v.attr[kBlue]));
  t.flatSpecular = Pack(ClampByte(v.attr[kSpecAlpha]), ClampByte(v.attr[kSpecRed]), ClampByte(v.attr[kSpecGreen]),
                        ClampByte(v.attr[kSpecBlue]));
  t.combine = ClassifyCombine(s);
  t.blend = ClassifyBlend(s);
  t.sampler = s.sampler;
  t.sampler.bilinear = false;
}

}  // namespace

void PrimitiveDrawer::DrawPoint(uint32_t a) {
  if (!mClip[a].valid) return;
  ScreenVertex v;
  if (mTransformed) {
    v = mScreen[a];
  } else {
    const ClipVertex& c = mClip[a];
    if (!Inside(c, ClipPlanes(mState->viewport)) || !ToScreen(c, v)) return;
  }
  if (!Finite(v.x) || !Finite(v.y) || std::fabs(v.x) > kGuardBand || std::fabs(v.y) > kGuardBand) return;
  const int32_t x = static_cast<int32_t>(std::floor(v.x + 0.5)), y = static_cast<int32_t>(std::floor(v.y + 0.5));
  const TRect& sc = mState->scissor;
  if (x < sc.left || x >= sc.right || y < sc.top || y >= sc.bottom) return;
  TriangleSetup t;
  ConstantSetup(t, v, *mState);
  ShadePixelRun(t, y, x, x + 1);
}

void PrimitiveDrawer::DrawLine(uint32_t a, uint32_t b) {
  if (!mClip[a].valid || !mClip[b].valid) return;
  ScreenVertex sa, sb;
  if (mTransformed) {
    sa = mScreen[a];
    sb = mScreen[b];
  } else {
    std::vector<ClipVertex> seg = {mClip[a], mClip[b]};
    for (const ClipPlane& p : ClipPlanes(mState->viewport)) {
      const double da = p.Distance(seg[0]), db = p.Distance(seg[1]);
      if (da < 0 && db < 0) return;
      if (da < 0) seg[0] = Lerp(seg[0], seg[1], da / (da - db));
      if (db < 0) seg[1] = Lerp(seg[0], seg[1], da / (da - db));
    }
    if (seg[0].w < kMinW || seg[1].w < kMinW) return;
    if (!ToScreen(seg[0], sa) || !ToScreen(seg[1], sb)) return;
  }
  RasterLine(sa, sb);
}

void PrimitiveDrawer::RasterLine(const ScreenVertex& a, const ScreenVertex& b) {
  for (const ScreenVertex* v : {&a, &b}) {
    if (!Finite(v->x) || !Finite(v->y) || std::fabs(v->x) > kGuardBand || std::fabs(v->y) > kGuardBand) return;
  }
  const TRect& sc = mState->scissor;
  const double dx = b.x - a.x, dy = b.y - a.y;
  const int64_t steps = static_cast<int64_t>(std::ceil(std::max(std::fabs(dx), std::fabs(dy))));
  if (steps <= 0) return;
  // The last pixel is left out, so that strips do not draw joints twice.
  for (int64_t k = 0; k < steps; ++k) {
    const double f = static_cast<double>(k) / static_cast<double>(steps);
    const int32_t x = static_cast<int32_t>(std::floor(a.x + dx * f + 0.5));
    const int32_t y = static_cast<int32_t>(std::floor(a.y + dy * f + 0.5));
    if (x < sc.left || x >= sc.right || y < sc.top || y >= sc.bottom) continue;
    const ScreenVertex v = Lerp(a, b, f);
    TriangleSetup t;
    ConstantSetup(t, v, *mState);
    if (mState->shade == Shade::FLAT) {
      ConstantSetup(t, a, *mState);
      t.z = {0, 0, v.z};
      const double w = v.rhw != 0 ? 1.0 / v.rhw : 1.0;
      t.u = {0, 0, v.attr[kU] * w};
      t.v = {0, 0, v.attr[kV] * w};
    }
    ShadePixelRun(t, y, x, x + 1);
  }
}

}  // namespace host::display::raster
