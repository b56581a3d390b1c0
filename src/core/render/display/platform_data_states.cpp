// The display object's render states: blend modes with their texture-stage
// states (and the alpha pass's own), filtering, addressing, culling,
// shading, depth, lighting, transforms, the projection and the render hints.
#include <cmath>

#include "core/platform/log/log.h"
#include "core/render/display/platform_data.h"
#include "host/display/raster/render_states.h"

using host::display::raster::Blend;
using host::display::raster::RenderState;
using host::display::raster::TextureStageState;
using host::display::raster::TransformType;
namespace texture_arg = host::display::raster::texture_arg;

namespace {

constexpr const char* kRenderStatesSource = "dxrenderstates";

uint32_t Value(Blend blend) { return static_cast<uint32_t>(blend); }
uint32_t Value(host::display::raster::TextureOp op) { return static_cast<uint32_t>(op); }

// Every byte is full, so a stage argument that reads the texture factor gets white with alpha 1.
constexpr uint32_t kOpaqueWhiteFactor = 0xFFFFFFFFu;
// ANTIALIAS values: sort-independent anti-aliasing, and none.
constexpr uint32_t kAntialiasSortIndependent = 2;
constexpr uint32_t kAntialiasNone = 0;

// The blend factors and blending switch of a mode, outside and inside the
// alpha pass (which draws the source alpha as grey into the colour channels).
struct BlendRule {
  TBlendMode mode;
  // When false, SetBlendMode only switches blending off and does not send the factors.
  bool blending;
  // The device computes source colour times the first factor plus frame colour times the second.
  // Normal blending at alpha 0.25 gives a quarter of the source and three quarters of the frame;
  // subtractive keeps the frame times one minus the source, so 0.8 under 0.25 becomes 0.6.
  Blend source, destination;            // outside the alpha pass
  // Source alpha is forced to 1 in this pass, so SRCALPHA acts as 1 and INVSRCALPHA as 0. Normal
  // blending therefore adds grey levels, 0.25 and 0.5 making 0.75, while the table's subtractive
  // entry replaces the level already there.
  Blend alphaSource, alphaDestination;  // in the alpha pass
};

//   mode, blending, factors outside, factors in the alpha pass
// Subtractive in the alpha pass depends on "new_subtractive" (see below).
constexpr BlendRule kBlendRules[] = {
    {TBlendMode::kBlendNormal, true, Blend::SRCALPHA, Blend::INVSRCALPHA, Blend::SRCALPHA, Blend::ONE},
    {TBlendMode::kBlendOpaque, false, Blend::ONE, Blend::ZERO, Blend::ONE, Blend::ZERO},
    {TBlendMode::kBlendAdditiveAlpha, true, Blend::SRCALPHA, Blend::ONE, Blend::SRCALPHA, Blend::ONE},
    {TBlendMode::kBlendSubtractive, true, Blend::ZERO, Blend::INVSRCCOLOR, Blend::SRCALPHA, Blend::INVSRCALPHA},
    {TBlendMode::kBlendMultiplicative, true, Blend::ZERO, Blend::SRCCOLOR, Blend::ZERO, Blend::SRCCOLOR},
};

// Gives a pointer into the constant table, or null for a mode without a rule.
const BlendRule* FindBlendRule(TBlendMode mode) {
  for (const BlendRule& rule : kBlendRules) {
    if (rule.mode == mode) {
      return &rule;
    }
  }
  return nullptr;
}

// A hint is on for numbers above zero; "0" and negative numbers turn it off.
bool HintOn(const TString& value) { return value.ToInt() > 0; }

}  // namespace

TMatrix4 TPlatformData::IdentityMatrix() {
  TMatrix4 identity;
  identity.SetIdentity();
  return identity;
}

// The caller passes its own line number, so a recorded error points at the state that failed and
// not at this helper. Without a device the call does nothing.
void TPlatformData::SetRenderState(RenderState state, uint32_t value, int line) {
  if (auto* device = mContext->GetDevice()) {
    mErrors.Check(device->SetRenderState(state, value), kRenderStatesSource, line);
  }
}

// Works on texture stage 0 alone, the stage SelectTextureSurface puts its texture on.
void TPlatformData::SetStageState(TextureStageState state, uint32_t value, int line) {
  if (auto* device = mContext->GetDevice()) {
    mErrors.Check(device->SetTextureStageState(0, state, value), kRenderStatesSource, line);
  }
}

bool TPlatformData::InAlphaPass() const {
  return InRenderTarget() && mRenderTargetMode == TRenderTargetMode::kAlphaPass;
}

// The mode is remembered first, even one without a rule, because SelectTextureSurface applies its
// stage states again later. A mode without a rule leaves the device's factors and blending switch
// as they were. The pass and the hints are read at the moment of the call, so after either changes
// the mode must be set again for new factors to reach the device.
void TPlatformData::SetBlendMode(TBlendMode mode) {
  mBlendMode = mode;
  if (const BlendRule* rule = FindBlendRule(mode)) {
    if (rule->blending) {
      const bool alphaPass = InAlphaPass();
      Blend source = alphaPass ? rule->alphaSource : rule->source;
      Blend destination = alphaPass ? rule->alphaDestination : rule->destination;
      // With "new_subtractive" on, ApplyBlendStates picks the white texture factor as the drawn
      // colour. Adding white at full weight brings any grey level up to 1, so the covered pixels
      // end up fully opaque in the alpha pass.
      if (alphaPass && mode == TBlendMode::kBlendSubtractive && mNewSubtractive) {
        source = Blend::ONE;
        destination = Blend::ONE;
      }
      SetRenderState(RenderState::SRCBLEND, Value(source), __LINE__);
      SetRenderState(RenderState::DESTBLEND, Value(destination), __LINE__);
    }
    SetRenderState(RenderState::ALPHABLENDENABLE, rule->blending ? 1 : 0, __LINE__);
  }
  ApplyBlendStates(mode);
}

// Sets how stage 0 combines texture, vertex colour and the constant factor. It is called both when
// the mode changes and when the texture does, and leaves the blend factors to SetBlendMode.
void TPlatformData::ApplyBlendStates(TBlendMode mode) {
  using host::display::raster::TextureOp;
  SetRenderState(RenderState::TEXTUREFACTOR, kOpaqueWhiteFactor, __LINE__);
  const bool subtractiveFactor = mode == TBlendMode::kBlendSubtractive && mNewSubtractive;
  if (!InAlphaPass()) {
    SetStageState(TextureStageState::COLORARG1, texture_arg::kTexture, __LINE__);
    // The alpha pass may have pointed the second argument at replicated diffuse alpha, so it has
    // to be set back here. At stage 0 the current colour is the diffuse one, which makes the
    // result texture times vertex colour.
    if (mNewRenderBlend) {
      SetStageState(TextureStageState::COLORARG2, texture_arg::kCurrent, __LINE__);
    }
    SetStageState(TextureStageState::COLOROP, Value(TextureOp::MODULATE), __LINE__);
    // Opaque drawing ignores the texture's alpha, and new subtractive drawing does the same; in
    // the remaining modes texture alpha is multiplied by the second alpha argument.
    if (mode == TBlendMode::kBlendOpaque || subtractiveFactor) {
      // The drawn alpha is 1.
      SetStageState(TextureStageState::ALPHAARG1, texture_arg::kTFactor, __LINE__);
      SetStageState(TextureStageState::ALPHAOP, Value(TextureOp::SELECTARG1), __LINE__);
    } else {
      SetStageState(TextureStageState::ALPHAARG1, texture_arg::kTexture, __LINE__);
      SetStageState(TextureStageState::ALPHAOP, Value(TextureOp::MODULATE), __LINE__);
    }
    return;
  }
  // The alpha pass draws the source alpha as a grey level, with alpha 1.
  if (subtractiveFactor) {
    SetStageState(TextureStageState::COLORARG1, texture_arg::kTFactor, __LINE__);
  } else if (TextureSelected()) {
    // Alpha replication copies the alpha into red, green and blue. With texture alpha 0.5 and
    // vertex alpha 0.5, the new render blend multiplies them and draws grey 0.25; without it the
    // texture alpha alone gives 0.5.
    SetStageState(TextureStageState::COLORARG1, texture_arg::kTexture | texture_arg::kAlphaReplicate, __LINE__);
    if (mNewRenderBlend) {
      SetStageState(TextureStageState::COLORARG2, texture_arg::kDiffuse | texture_arg::kAlphaReplicate, __LINE__);
      SetStageState(TextureStageState::COLOROP, Value(TextureOp::MODULATE), __LINE__);
    }
  } else {
    // With no texture the vertex alpha is the only source of the grey level.
    SetStageState(TextureStageState::COLORARG1, texture_arg::kDiffuse | texture_arg::kAlphaReplicate, __LINE__);
    if (mNewRenderBlend) {
      SetStageState(TextureStageState::COLOROP, Value(TextureOp::SELECTARG1), __LINE__);
    }
  }
  // Without the new render blend the first argument is taken alone, whichever case above chose it.
  if (!mNewRenderBlend) {
    SetStageState(TextureStageState::COLOROP, Value(TextureOp::SELECTARG1), __LINE__);
  }
  // Alpha 1 is what lets the SRCALPHA factors in the alpha-pass columns of the table weigh the
  // grey level fully; real alpha here would be applied twice.
  SetStageState(TextureStageState::ALPHAARG1, texture_arg::kTFactor, __LINE__);
  SetStageState(TextureStageState::ALPHAOP, Value(TextureOp::SELECTARG1), __LINE__);
}

void TPlatformData::SetTextureFilter(TTextureFilter filter) {
  using host::display::raster::MipFilter;
  using host::display::raster::TextureFilter;
  // Any other filter is ignored and the previous sampling stays in force.
  if (filter != TTextureFilter::kPoint && filter != TTextureFilter::kLinear) {
    return;
  }
  const bool linear = filter == TTextureFilter::kLinear;
  const auto sampling = static_cast<uint32_t>(linear ? TextureFilter::LINEAR : TextureFilter::POINT);
  SetStageState(TextureStageState::MINFILTER, sampling, __LINE__);
  SetStageState(TextureStageState::MAGFILTER, sampling, __LINE__);
  // Mip filtering has its own enumeration, so the value computed for the other two filters cannot
  // be reused.
  SetStageState(TextureStageState::MIPFILTER, static_cast<uint32_t>(linear ? MipFilter::LINEAR : MipFilter::POINT),
                __LINE__);
}

namespace {

// Modes other than wrap and mirror fall back to clamping.
host::display::raster::TextureAddress ToD3DAddressMode(TAddressMode mode) {
  using host::display::raster::TextureAddress;
  switch (mode) {
    case TAddressMode::kWrap:
      return TextureAddress::WRAP;
    case TAddressMode::kMirror:
      return TextureAddress::MIRROR;
    default:
      return TextureAddress::CLAMP;
  }
}

}  // namespace

void TPlatformData::SetTextureAddressMode(TAddressMode u, TAddressMode v) {
  SetStageState(TextureStageState::ADDRESSU, static_cast<uint32_t>(ToD3DAddressMode(u)), __LINE__);
  SetStageState(TextureStageState::ADDRESSV, static_cast<uint32_t>(ToD3DAddressMode(v)), __LINE__);
}

// A mode that is neither clockwise nor counter-clockwise switches culling off. The named winding
// is the one discarded, so Begin3d, passing counter-clockwise, shows the clockwise faces.
void TPlatformData::SetCullMode(TCullMode mode) {
  using host::display::raster::Cull;
  Cull cull = Cull::NONE;
  if (mode == TCullMode::kClockwise) {
    cull = Cull::CW;
  } else if (mode == TCullMode::kCounterClockwise) {
    cull = Cull::CCW;
  }
  SetRenderState(RenderState::CULLMODE, static_cast<uint32_t>(cull), __LINE__);
}

// Anything but Gouraud is drawn flat.
void TPlatformData::SetShadeMode(TShadeMode mode) {
  using host::display::raster::Shade;
  SetRenderState(RenderState::SHADEMODE,
                 static_cast<uint32_t>(mode == TShadeMode::kGouraud ? Shade::GOURAUD : Shade::FLAT), __LINE__);
}

// The member is updated even when there is no device to take the state; SetZWrite does the same.
void TPlatformData::SetZBuffer(bool on) {
  mZBuffer = on;
  SetRenderState(RenderState::ZENABLE, on ? 1 : 0, __LINE__);
}

void TPlatformData::SetZWrite(bool on) {
  mZWrite = on;
  SetRenderState(RenderState::ZWRITEENABLE, on ? 1 : 0, __LINE__);
}

void TPlatformData::SetAmbientLight(const TColorF& colour) {
  SetRenderState(RenderState::AMBIENT, colour.ToColor().Value(), __LINE__);
}

void TPlatformData::SetMaterial(const host::display::raster::Material& material) {
  if (auto* device = mContext->GetDevice()) {
    mErrors.Check(device->SetMaterial(material), kRenderStatesSource, __LINE__);
  }
}

// A null light switches the slot off. Otherwise the slot is enabled first and then filled, and a
// refused description switches it off again, so that a failed call does not leave it lit with
// other values.
void TPlatformData::SetLight(uint32_t index, const TLightDesc* light) {
  using host::display::raster::LightType;
  auto* device = mContext->GetDevice();
  if (!device) {
    return;
  }
  if (!light) {
    mErrors.Check(device->LightEnable(index, false), kRenderStatesSource, __LINE__);
    return;
  }
  if (!mErrors.Check(device->LightEnable(index, true), kRenderStatesSource, __LINE__)) {
    return;
  }
  host::display::raster::Light record;
  // A kind the device does not know stays 0, which the device refuses.
  record.type = static_cast<LightType>(0);
  // An unlisted kind leaves the type at 0, so SetLight fails and the slot ends up disabled.
  switch (static_cast<TLightType>(light->type)) {
    case TLightType::kDirectional:
      record.type = LightType::DIRECTIONAL;
      break;
    case TLightType::kPointSource:
      record.type = LightType::POINT;
      break;
    case TLightType::kSpotLight:
      record.type = LightType::SPOT;
      break;
  }
  record.diffuse = light->diffuse;
  record.specular = light->specular;
  record.ambient = light->ambient;
  record.position = light->position;
  record.direction = light->direction;
  record.range = light->range;
  record.attenuation0 = light->attenuation0;
  record.attenuation1 = light->attenuation1;
  record.attenuation2 = light->attenuation2;
  record.theta = light->theta;
  record.phi = light->phi;
  // The falloff is not taken from the description; 1 makes a spot light fade evenly between its
  // inner and outer cones.
  record.falloff = 1.0f;
  if (!mErrors.Check(device->SetLight(index, record), kRenderStatesSource, __LINE__)) {
    mErrors.Check(device->LightEnable(index, false), kRenderStatesSource, __LINE__);
  }
}

void TPlatformData::SetWorldTransform(const TMatrix4& matrix) {
  if (auto* device = mContext->GetDevice()) {
    device->SetTransform(TransformType::WORLD, matrix);
  }
}

void TPlatformData::SetViewTransform(const TMatrix4& matrix) {
  if (auto* device = mContext->GetDevice()) {
    mErrors.Check(device->SetTransform(TransformType::VIEW, matrix), kRenderStatesSource, __LINE__);
  }
}

// mProjection follows what was last sent, including the pixel projection of a 2-D draw, and stays
// unchanged without a device.
void TPlatformData::SetProjectionTransform(const TMatrix4& matrix) {
  if (auto* device = mContext->GetDevice()) {
    mErrors.Check(device->SetTransform(TransformType::PROJECTION, matrix), kRenderStatesSource,
                  __LINE__);
    mProjection = matrix;
  }
}

// The matrix is read back from the device. Without one, the caller's matrix is left as it was
// passed in, so it should hold a usable value beforehand; the view and projection getters behave
// alike.
void TPlatformData::GetWorldTransform(TMatrix4& out) {
  if (auto* device = mContext->GetDevice()) {
    mErrors.Check(device->GetTransform(TransformType::WORLD, out), kRenderStatesSource, __LINE__);
  }
}

void TPlatformData::GetViewTransform(TMatrix4& out) {
  if (auto* device = mContext->GetDevice()) {
    mErrors.Check(device->GetTransform(TransformType::VIEW, out), kRenderStatesSource, __LINE__);
  }
}

void TPlatformData::GetProjectionTransform(TMatrix4& out) {
  if (auto* device = mContext->GetDevice()) {
    mErrors.Check(device->GetTransform(TransformType::PROJECTION, out), kRenderStatesSource,
                  __LINE__);
  }
}

// Builds the perspective for the visible part of the screen rectangle only, so that a partly
// covered or clipped view shows the same picture as the matching piece of the whole.
void TPlatformData::SetProjection(float nearPlane, float farPlane, float fieldOfView, float aspect) {
  auto* device = mContext->GetDevice();
  if (!device) {
    return;
  }
  mNearPlane = nearPlane;
  // Nothing shows: there is no visible part to project onto, and nothing
  // is drawn until a viewport with room comes.
  if (mClippedAway) {
    return;
  }
  mFarPlane = farPlane;
  TRect visible;
  visible.Intersect(mScreenRect, mDisplayRect);
  visible.Intersect(visible, mViewport);
  const auto visibleWidth = static_cast<float>(visible.Width());
  const auto visibleHeight = static_cast<float>(visible.Height());
  const auto screenWidth = static_cast<float>(mScreenRect.Width());
  const auto screenHeight = static_cast<float>(mScreenRect.Height());
  // Zero asks for the aspect to be derived, as height over width: 640 by 480 gives 0.75. The
  // return for a clipped-away view comes before these divisions.
  if (aspect == 0.0f) {
    aspect = visibleHeight / visibleWidth;
  }
  // The share of the screen's height that is visible. With 240 of 480 rows it is 0.5, and a field
  // of view of 90 degrees shrinks to 2 * atan(0.5), about 53 degrees. Angles are in radians in the
  // code.
  const float k = visibleHeight / screenHeight;
  if (k != 1.0f) {
    // The visible part keeps the angular size it has in the whole screen.
    fieldOfView = 2.0f * std::atan(std::tan(fieldOfView * 0.5f) * k);
  }
  // Adding the shifts of both edges gives twice the distance between the centres, so the result is
  // in half screen sizes. A screen 0 to 640 with 0 to 320 visible gives -320 / 640 = -0.5; a
  // centred or full view gives 0.
  const TVec2 centre(static_cast<float>((visible.right - mScreenRect.right) + (visible.left - mScreenRect.left)) /
                         screenWidth,
                     static_cast<float>((visible.bottom - mScreenRect.bottom) + (visible.top - mScreenRect.top)) /
                         screenHeight);
  mProjection = TMatrix4::Perspective(nearPlane, farPlane, fieldOfView, aspect, centre);
  mErrors.Check(device->SetTransform(TransformType::PROJECTION, mProjection), kRenderStatesSource,
                __LINE__);
}

// Only "antialias" reaches the device at once. The subtractive and render blend hints are just
// stored and show when blend states are next applied. An unknown name is ignored.
void TPlatformData::SetRenderHint(const TString& name, const TString& value) {
  if (name == "antialias") {
    mAntialias = HintOn(value);
    if (auto* device = mContext->GetDevice()) {
      device->SetRenderState(RenderState::ANTIALIAS, mAntialias ? kAntialiasSortIndependent : kAntialiasNone);
    }
  } else if (name == "hint_antialias") {
    mHintAntialias = HintOn(value);
  } else if (name == "new_subtractive") {
    mNewSubtractive = HintOn(value);
  } else if (name == "new_render_blend") {
    mNewRenderBlend = HintOn(value);
  }
}

// Flags come back as "1" or "0", and a name not handled here gives an empty string.
TString TPlatformData::GetRenderHint(const TString& name) const {
  auto flag = [](bool on) { return TString(on ? "1" : "0"); };
  if (name == "antialias") {
    return flag(mAntialias);
  }
  if (name == "hint_antialias") {
    return flag(mHintAntialias);
  }
  if (name == "new_subtractive") {
    return flag(mNewSubtractive);
  }
  // This one is worked out from the display and cannot be set through SetRenderHint. A 15-bit
  // display counts as 16-bit, and low video memory turns it on at any depth.
  if (name == "16bitmode") {
    return flag(mLowMemoryVideo || mDisplayBitDepth == 16 || mDisplayBitDepth == 15);
  }
  return {};
}

void TPlatformData::SetVSync(bool on) { mContext->SetVSync(on); }
