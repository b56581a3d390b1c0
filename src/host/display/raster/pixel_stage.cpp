// The pixel stage over one run of a row: depth, colours, texture samples,
// the texture stage, the alpha test and the blend into the target.
#include "host/display/raster/primitive_drawer.h"

#include <cstring>
#include <optional>

#include "host/display/raster/pixel_ops.h"
#include "host/display/raster/primitive_stages.h"
#include "host/display/raster/span_blend.h"
#include "host/display/surface.h"

namespace host::display::raster {

using namespace stages;

namespace {

// Picks one operand of the texture stage as a whole 0xAARRGGBB word, then applies its modifiers.
// The complement comes before the alpha replicate, so an argument with both gives the inverted
// alpha in all four channels: alpha 0x40 becomes 0xBF and the result is 0xBFBFBFBF.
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
  // Works on single channel values in 0..255, so DISABLE returns the diffuse value of the channel
  // being computed, not the packed colour. An operation outside the listed ones falls through to
  // the first argument.
  switch (op) {
    case TextureOp::DISABLE: return diffuse;
    case TextureOp::SELECTARG1: return a1;
    case TextureOp::SELECTARG2: return a2;
    case TextureOp::MODULATE: return Mul8(a1, a2);
    // The product is rounded before it is scaled: 100 and 200 give Mul8 = 78, hence 156. Scaling
    // first would round differently.
    case TextureOp::MODULATE2X: return std::min<uint32_t>(255u, Mul8(a1, a2) * 2);
    case TextureOp::MODULATE4X: return std::min<uint32_t>(255u, Mul8(a1, a2) * 4);
    case TextureOp::ADD: return std::min<uint32_t>(255u, a1 + a2);
    case TextureOp::ADDSIGNED: {
      // 128 stands for zero here, so the sum can go below zero and has to be signed before the
      // clamp: 200 + 100 gives 172, while 20 + 30 gives -78 and ends at 0.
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

// Runs the stage for one pixel by resolving the four arguments and then applying the colour
// operation to red, green and blue and the alpha operation to alpha. The blend-by-alpha operations
// take their weight from the unmodified diffuse, texture and factor words, so a complement on an
// argument does not change the weight.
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

// Gives the blend factor for one channel in 0..255, where 255 means one. `source` tells which side
// of the equation is asking; it matters just for the two "both" factors, whose value on the
// destination side is the complement of the one on the source side.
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
    // The alpha channel gets a factor of one; the colours get the smaller of the source alpha and
    // what is left of the destination alpha. With 200 and 100 that is min(200, 155) = 155, and
    // over an opaque destination it is 0.
    case Blend::SRCALPHASAT: return shift == 24 ? 255u : std::min(as, 255u - ad);
    case Blend::BOTHSRCALPHA: return source ? as : 255u - as;
    case Blend::BOTHINVSRCALPHA: return source ? 255u - as : as;
  }
  return 0;
}

// Evaluates source × factor + destination × factor channel by channel, for blend pairs without a
// dedicated kind. The sum needs the limit because the factors need not add up to one: ONE with ONE
// on 200 and 100 reaches 300, which would spill into the next channel once shifted.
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


// The texture stage over a run (stage 0), then the specular colour added.
void CombineRun(const TriangleSetup& t, const DrawState& s, uint32_t* src, const uint32_t* diffuse,
                const uint32_t* specular, int32_t n) {
  // `src` holds the texels on entry and the combined colours on exit. Each specialised case must
  // give what CombineStage gives for the states ClassifyCombine maps to it.
  switch (t.combine) {
    case CombineKind::kTexture:
      break;
    case CombineKind::kModulate:
      // Multiplying by white changes nothing, so the loop is skipped for it. `flatDiffuse`
      // describes the run just when it is not gouraud, hence the order of the test.
      if (t.gouraud || t.flatDiffuse != 0xFFFFFFFFu) {
        for (int32_t i = 0; i < n; ++i) src[i] = Modulate(src[i], diffuse[i]);
      }
      break;
    case CombineKind::kModulateColourTextureAlpha:
      // The diffuse alpha is masked out of this test because the alpha here comes from the texel;
      // a white colour with any alpha leaves the run unchanged.
      if (t.gouraud || (t.flatDiffuse & 0xFFFFFFu) != 0xFFFFFFu) {
        for (int32_t i = 0; i < n; ++i) {
          src[i] = (Modulate(src[i], diffuse[i] | 0xFF000000u) & 0x00FFFFFFu) | (src[i] & 0xFF000000u);
        }
      }
      break;
    case CombineKind::kModulateColourFactorAlpha:
      // There is no shortcut for white here: the alpha of each pixel still has to be replaced by
      // that of the factor.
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
  // The specular colour is added after the stage and leaves alpha as it is, so the alpha test and
  // the blend see the stage's alpha.
  if (s.specular) {
    for (int32_t i = 0; i < n; ++i) src[i] = AddColour(src[i], specular[i]);
  }
}

// Blends a run of source colours (`source(i)` for the i-th pixel) into row
// `y` of the target from `x0`, pixels whose `mask` entry is 0 left alone (no
// mask: every pixel). A 16-bit target is converted through `scratch`.
template <typename Source>
void BlendIntoTarget(const TriangleSetup& t, const DrawState& s, int32_t y, int32_t x0, int32_t n, Source source,
                     const uint8_t* mask, std::vector<uint32_t>& scratch) {
  Surface& target = *s.target;
  const PixelFormat format = target.Format();
  const bool direct = BytesPerPixel(format) == 4;
  // A format without alpha is treated as opaque. The bits go into the destination before the
  // blend, so destination-alpha factors read 255, and into the result, since a blend may lower it:
  // source alpha 128 over 255 gives 64 + 127 = 191.
  const uint32_t forceAlpha = HasAlpha(format) ? 0u : 0xFF000000u;
  // Four-byte pixels are blended in place. Other formats are handled as two bytes per pixel: the
  // run is expanded into `scratch`, blended there and converted back at the end, masked pixels
  // included, which are written back from their converted value.
  if (!direct && scratch.size() < static_cast<size_t>(n)) scratch.resize(static_cast<size_t>(n));
  uint32_t* dst = direct ? reinterpret_cast<uint32_t*>(target.Row(y)) + x0 : scratch.data();
  if (!direct) RowToArgb(format, target.Row(y) + static_cast<size_t>(x0) * 2, dst, n);
  switch (t.blend) {
    case BlendKind::kReplace:
      for (int32_t i = 0; i < n; ++i) {
        if (!mask || mask[i]) dst[i] = source(i) | forceAlpha;
      }
      break;
    case BlendKind::kNormal:
      for (int32_t i = 0; i < n; ++i) {
        if (!mask || mask[i]) dst[i] = BlendNormal(source(i), dst[i] | forceAlpha) | forceAlpha;
      }
      break;
    case BlendKind::kAdditive:
      for (int32_t i = 0; i < n; ++i) {
        if (!mask || mask[i]) dst[i] = BlendAdditive(source(i), dst[i] | forceAlpha) | forceAlpha;
      }
      break;
    case BlendKind::kGeneral:
      for (int32_t i = 0; i < n; ++i) {
        if (!mask || mask[i]) dst[i] = BlendGeneral(s.srcBlend, s.dstBlend, source(i), dst[i] | forceAlpha) | forceAlpha;
      }
      break;
  }
  if (!direct) RowFromArgb(format, dst, target.Row(y) + static_cast<size_t>(x0) * 2, n);
}

// `buffer` with room for `n` values at least.
uint32_t* GrownTo(std::vector<uint32_t>& buffer, size_t n) {
  // The buffer grows but does not shrink, so later runs reuse the storage. Growing may move it,
  // which invalidates pointers taken earlier, and values from a previous run stay in it until they
  // are overwritten.
  if (buffer.size() < n) buffer.resize(n);
  return buffer.data();
}

}  // namespace

// Sizes all the buffers in one go before ShadePixelRun takes pointers into them, so that no later
// step of the run has to move one.
void PrimitiveDrawer::RunBuffers::Reserve(size_t n) {
  for (std::vector<uint32_t>* v : {&src, &diffuse, &specular, &dst, &depth}) GrownTo(*v, n);
  if (mask.size() < n) mask.resize(n);
}

namespace stages {

namespace {

// The comparison covers the whole argument, modifier bits included. A complemented or
// alpha-replicated argument therefore matches nothing here and sends the state to the general
// path.
bool IsArg(uint32_t arg, uint32_t want) { return arg == want; }
bool IsDiffuseArg(uint32_t arg) { return arg == texture_arg::kDiffuse || arg == texture_arg::kCurrent; }

}  // namespace

// Maps the stage state to a loop of CombineRun. The match is deliberately narrow: an equivalent
// state written another way, such as SELECTARG2 of the texture, ends up as kGeneral, which is
// slower but evaluates the state as it stands. A new kind needs a matching case in CombineRun.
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
  // DISABLE counts as diffuse because StageOp passes the diffuse channel through for it.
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

}  // namespace stages

// The common 2-D case: an affine textured run on a 32-bit target without
// depth, specular or per-pixel colour, blended with one of the usual modes.
// Computes exactly what the general pipeline computes: the texels are
// fetched (point, or bilinear with the same weights) and BlendSpan does the
// alpha test and the blend with the same arithmetic.
bool PrimitiveDrawer::ShadeSimpleRun(const TriangleSetup& t, int32_t y, int32_t x0, int32_t n) const {
  // Only the starting point is converted here; `t.du` and `t.dv` are already steps in the
  // sampler's fixed point. A false result means that nothing was drawn and the caller must shade
  // the run another way.
  const TextureSampler& sampler = t.sampler;
  const double fx0 = x0, fy = y;
  const int64_t u0 = sampler.ToFixed(t.u.At(fx0, fy), sampler.width);
  const int64_t v0 = sampler.ToFixed(t.v.At(fx0, fy), sampler.height);
  return ShadeAffineRun(t, y, x0, n, u0, v0, t.du, t.dv);
}

// The simple run with its texture coordinates already in the sampler's
// fixed point: (u0, v0) at the first pixel, (du, dv) from one pixel to the
// next.
bool PrimitiveDrawer::AffineRunApplies(const TriangleSetup& t) const {
  const DrawState& s = *mState;
  // An attached depth surface rules the run out even when neither test nor write is on, which is
  // stricter than the check in ShadeFlatRun.
  if (s.depth != nullptr || s.specular || t.gouraud || t.perspective || !s.usesTexture ||
      t.sampler.texels == nullptr || !mTargetWords) {
    return false;
  }
  const bool blend = t.blend == BlendKind::kReplace || t.blend == BlendKind::kNormal || t.blend == BlendKind::kAdditive;
  // These are the combinations that reduce to one tint for the run plus, at most, one constant
  // alpha. kModulateColourTextureAlpha is not among them and goes through the general pipeline.
  const bool combine = t.combine == CombineKind::kTexture || t.combine == CombineKind::kModulate ||
                       t.combine == CombineKind::kModulateColourFactorAlpha;
  return blend && combine;
}

// Draws the run and returns true, or returns false before touching the target. True also covers a
// run that the alpha test rejects as a whole, so it means "dealt with", not "pixels written".
bool PrimitiveDrawer::ShadeAffineRun(const TriangleSetup& t, int32_t y, int32_t x0, int32_t n, int64_t u0, int64_t v0,
                                     int64_t du, int64_t dv) const {
  if (!AffineRunApplies(t)) return false;
  const DrawState& s = *mState;
  const TextureSampler& sampler = t.sampler;
  SpanBlend blend = SpanBlend::kReplace;
  if (t.blend == BlendKind::kNormal) blend = SpanBlend::kNormal;
  if (t.blend == BlendKind::kAdditive) blend = SpanBlend::kAdditive;
  uint32_t tint = 0xFFFFFFFFu;
  // The constant alpha of every source pixel, when the stage takes it from
  // the texture factor instead of the texel.
  std::optional<uint32_t> factorAlpha;
  if (t.combine == CombineKind::kModulate) tint = t.flatDiffuse;
  if (t.combine == CombineKind::kModulateColourFactorAlpha) {
    // The diffuse alpha plays no part in this combination. Forcing it to 255 lets a white diffuse
    // colour of any alpha compare equal to the neutral tint below.
    tint = t.flatDiffuse | 0xFF000000u;
    factorAlpha = s.textureFactor & 0xFF000000u;
  }
  constexpr int kBits = TextureSampler::kFractionBits;
  constexpr int64_t kFraction = (int64_t{1} << kBits) - 1;
  // The coordinates are linear along the run, so their extremes lie at its two ends, and checking
  // those bounds every pixel between them.
  const int64_t uLast = u0 + du * (n - 1), vLast = v0 + dv * (n - 1);
  const int64_t xa = std::min(u0, uLast) >> kBits, xb = std::max(u0, uLast) >> kBits;
  const int64_t ya = std::min(v0, vLast) >> kBits, yb = std::max(v0, vLast) >> kBits;
  // Bilinear weights are all zero when the start and the step are whole texels, so the plain fetch
  // gives the same colour.
  const bool exact = !sampler.bilinear ||
                     ((u0 & kFraction) == 0 && (v0 & kFraction) == 0 && (du & kFraction) == 0 && dv == 0);
  const bool inside = xa >= 0 && xb < sampler.width && ya >= 0 && yb < sampler.height;
  const bool clamped = sampler.addressU == TextureAddress::CLAMP && sampler.addressV == TextureAddress::CLAMP;
  // The plain fetch applies no address mode and so needs every texel inside. Bilinear also reads
  // the right and lower neighbours: in a texture 64 wide, x may reach 62. Beyond that, only
  // clamping on both axes is handled below; other modes are left to the general sampler.
  if (!(exact ? inside : clamped || (inside && xb < sampler.width - 1 && yb < sampler.height - 1))) return false;

  const uint32_t forceAlpha = mForceAlpha;
  uint32_t* d = reinterpret_cast<uint32_t*>(s.target->Row(y)) + x0;
  const uint32_t orMask = sampler.orMask;
  const uint32_t* texels = sampler.texels;
  const int64_t pitch = sampler.pitch;
  bool alphaTest = s.alphaTest;
  // A texture without alpha under an opaque tint always has alpha 255, and
  // a factor's alpha is the same for every pixel.
  if (alphaTest && ((orMask != 0 && (tint >> 24) == 255u) || factorAlpha)) {
    // One comparison decides for the whole run. On failure the run is finished with nothing drawn;
    // on success the test is switched off for the span blender.
    if (!Passes(s.alphaFunc, factorAlpha ? *factorAlpha >> 24 : 255u, s.alphaRef)) return true;
    alphaTest = false;
  }
  // An opaque factor alpha is the texel's alpha forced to 255.
  const uint32_t rowOr = factorAlpha == 0xFF000000u ? orMask | 0xFF000000u : orMask;
  // Sampling can be skipped when the texels need no change that an OR cannot make. A factor alpha
  // other than 255 has to replace the texel's bits, so it takes the copying path.
  if (exact && dv == 0 && du == (int64_t{1} << kBits) && tint == 0xFFFFFFFFu &&
      (!factorAlpha || *factorAlpha == 0xFF000000u)) {
    // One texel per pixel along a texture row: blend the row itself.
    const uint32_t* row = texels + (v0 >> kBits) * pitch + (u0 >> kBits);
    BlendSpan(blend, d, row, n, rowOr, alphaTest, s.alphaFunc, s.alphaRef, forceAlpha);
    return true;
  }
  uint32_t* src = GrownTo(mRuns.src, static_cast<size_t>(n));
  if (exact) {
    for (int32_t i = 0; i < n; ++i) {
      src[i] = texels[((v0 + dv * i) >> kBits) * pitch + ((u0 + du * i) >> kBits)] | orMask;
    }
  } else {
    const int64_t maxX = sampler.width - 1, maxY = sampler.height - 1;
    // The unsigned comparison rejects negative coordinates too, since they turn into huge values.
    // The limit is the last texel, exclusive, so that x + 1 and y + 1 still exist.
    auto interior = [&](int32_t i) {
      return static_cast<uint64_t>((u0 + du * i) >> kBits) < static_cast<uint64_t>(maxX) &&
             static_cast<uint64_t>((v0 + dv * i) >> kBits) < static_cast<uint64_t>(maxY);
    };
    // The pixels with both neighbours inside form one stretch of the run
    // (the coordinates are linear); it is sampled several at a time.
    int32_t first = 0, last = n;
    while (first < n && !interior(first)) ++first;
    while (last > first && !interior(last - 1)) --last;
    // When no pixel qualifies, `first` has run up to `n` and `inner` is 0; the loop below then
    // samples the whole run with clamped neighbours.
    const int32_t inner = last - first;
    TextureSampler::BilinearInterior(texels, pitch, orMask, u0 + du * first, v0 + dv * first, du, dv, inner,
                                     src + first);
    int64_t u = u0, v = v0;
    for (int32_t i = 0; i < n; ++i, u += du, v += dv) {
      // Jumps over the stretch already sampled. The loop's own increment supplies the last step:
      // with `first` 2 and `inner` 5, `i` becomes 6 and then 7, and `u` and `v` advance by five
      // steps in total.
      if (i == first && inner > 0) {
        i += inner - 1;
        u += du * (inner - 1);
        v += dv * (inner - 1);
        continue;
      }
      const int64_t x = u >> kBits, yy = v >> kBits;
      // The weights are the top 8 bits of the fraction, 0..255.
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
  // The OR mask is 0 because the samples already contain it; passing `orMask` again would
  // overwrite an alpha changed by the tint or the factor.
  BlendSpan(blend, d, src, n, 0, alphaTest, s.alphaFunc, s.alphaRef, forceAlpha);
  return true;
}

// A run whose pixels all have one source colour: no depth, no colour that
// changes along the run and no texture (a filled rectangle, a flat
// triangle). The colour is worked out once, as the general pipeline works it
// out for each pixel, tested once, and blended along the run.
bool PrimitiveDrawer::ShadeFlatRun(const TriangleSetup& t, int32_t y, int32_t x0, int32_t n) const {
  const DrawState& s = *mState;
  // A depth surface matters just when it is tested or written; otherwise the run can still have a
  // single colour.
  const bool depth = s.depth != nullptr && (s.depthTest || s.depthWrite);
  if (depth || t.gouraud || (s.usesTexture && t.sampler.texels != nullptr)) return false;
  if (n <= 0) return true;
  // White is what ShadePixelRun uses as the texel when there is no texture, so CombineRun starts
  // from the same input and gives the same colour.
  uint32_t colour = 0xFFFFFFFFu;
  CombineRun(t, s, &colour, &t.flatDiffuse, &t.flatSpecular, 1);
  if (s.alphaTest && !Passes(s.alphaFunc, colour >> 24, s.alphaRef)) return true;
  if (mTargetWords && t.blend != BlendKind::kGeneral) {
    // The span blender does several pixels at a time, with the same results.
    uint32_t* run = GrownTo(mRuns.src, static_cast<size_t>(n));
    std::fill(run, run + n, colour);
    // kGeneral was excluded above, so what remains after the first two kinds is additive.
    const SpanBlend blend = t.blend == BlendKind::kReplace  ? SpanBlend::kReplace
                            : t.blend == BlendKind::kNormal ? SpanBlend::kNormal
                                                            : SpanBlend::kAdditive;
    // The alpha test is passed as off because the single colour has already been tested.
    BlendSpan(blend, reinterpret_cast<uint32_t*>(s.target->Row(y)) + x0, run, n, 0, false, s.alphaFunc,
              s.alphaRef, mForceAlpha);
    return true;
  }
  BlendIntoTarget(t, s, y, x0, n, [colour](int32_t) { return colour; }, nullptr, mRuns.dst);
  return true;
}

// Shades pixels x0 to x1 - 1 of row `y`. Nothing here clips, so the caller must keep the run
// inside the target. The two shortcuts come first and decline before drawing anything; the rest
// works in whole-run passes over the shared buffers, with `mask` collecting the pixels that fail a
// test.
void PrimitiveDrawer::ShadePixelRun(const TriangleSetup& t, int32_t y, int32_t x0, int32_t x1) const {
  if (ShadeSimpleRun(t, y, x0, x1 - x0) || ShadeFlatRun(t, y, x0, x1 - x0)) return;
  const DrawState& s = *mState;
  const int32_t n = x1 - x0;
  if (n <= 0) return;
  RunBuffers& scratch = mRuns;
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
    // The scale is the largest value of the depth format. Double precision matters: 4294967295.5
    // is represented exactly and truncates to the 32-bit maximum, where a float would round up
    // past it.
    const double scale = depth16 ? 65535.0 : 4294967295.0;
    double z = t.z.At(fx0, fy);
    for (int32_t i = 0; i < n; ++i, z += t.z.dx) {
      // Written so that a NaN fails the first comparison and becomes 0, because converting it to
      // an integer would be undefined.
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
        // The new depth is the value and the stored one the reference, so LESS keeps pixels with a
        // smaller depth than the surface holds.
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
      // Colours step in 16.16 fixed point. The added 32768 is one half, so the later shift rounds
      // to nearest: 127.6 becomes 128. The clamp keeps the conversion to 64 bits in range for
      // steep planes.
      acc[c] = static_cast<int64_t>(std::clamp(v0, -1e6, 1e6) * 65536.0 + 32768.0);
      step[c] = static_cast<int64_t>(std::clamp(d, -1e6, 1e6) * 65536.0);
    }
    // Clamped per pixel, since a plane evaluated along the run can leave 0..255 and would
    // otherwise spill into the neighbouring channel.
    auto byte = [](int64_t v) { return static_cast<uint32_t>(std::clamp<int64_t>(v >> 16, 0, 255)); };
    for (int32_t i = 0; i < n; ++i) {
      diffuse[i] = Pack(byte(acc[kAlpha]), byte(acc[kRed]), byte(acc[kGreen]), byte(acc[kBlue]));
      specular[i] = Pack(byte(acc[kSpecularAlpha]), byte(acc[kSpecularRed]), byte(acc[kSpecularGreen]), byte(acc[kSpecularBlue]));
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
      const int64_t du = t.du, dv = t.dv;
      constexpr int64_t kFraction = (int64_t{1} << TextureSampler::kFractionBits) - 1;
      if (sampler.bilinear && (u & kFraction) == 0 && (v & kFraction) == 0 && (du & kFraction) == 0 && dv == 0) {
        // Every sample falls on a texel centre: filtering changes nothing.
        TextureSampler point = sampler;
        point.bilinear = false;
        // `v` is not advanced because `dv` is known to be 0 here.
        for (int32_t i = 0; i < n; ++i, u += du) src[i] = point.Sample(u, v);
      } else {
        for (int32_t i = 0; i < n; ++i, u += du, v += dv) src[i] = sampler.Sample(u, v);
      }
    } else {
      // With perspective, the planes hold u and v multiplied by rhw, which are linear on the
      // screen while u and v are not. Each pixel divides by its own rhw: 0.25 with rhw 0.5 gives u
      // = 0.5. A zero rhw yields coordinate 0 instead of a division by zero.
      double q = t.rhw.At(fx0, fy), uq = t.u.At(fx0, fy), vq = t.v.At(fx0, fy);
      for (int32_t i = 0; i < n; ++i, q += t.rhw.dx, uq += t.u.dx, vq += t.v.dx) {
        const double w = q != 0.0 ? 1.0 / q : 0.0;
        src[i] = sampler.Sample(sampler.ToFixed(uq * w, sampler.width), sampler.ToFixed(vq * w, sampler.height));
      }
    }
  } else {
    std::fill(src, src + n, 0xFFFFFFFFu);
  }

  CombineRun(t, s, src, diffuse, specular, n);

  // Alpha test.
  if (s.alphaTest) {
    // This clears mask entries and never sets them, so a pixel rejected by the depth test stays
    // rejected.
    for (int32_t i = 0; i < n; ++i) {
      if (!Passes(s.alphaFunc, src[i] >> 24, s.alphaRef)) {
        mask[i] = 0;
        anyMasked = true;
      }
    }
  }

  // Depth write.
  if (depth && s.depthWrite) {
    // Depth is stored after the alpha test so that a discarded pixel leaves no depth behind to
    // hide later drawing. With the depth test off, the mask reflects the alpha test alone.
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
  BlendIntoTarget(t, s, y, x0, n, [src](int32_t i) { return src[i]; }, anyMasked ? mask : nullptr, scratch.dst);
}

}  // namespace host::display::raster
