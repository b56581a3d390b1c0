// The transform tracks of VSceneTransform: makers, the Lua form, evaluation
// and the draw state built from a track set.
#include <algorithm>
#include <cmath>
#include <optional>

#include "framework/core/binding/lua_table.h"
#include "framework/scene/effects/scene_transform.h"
#include "framework/scene/effects/table_numbers.h"
#include "framework/scene/nodes/script_place.h"
#include "lua/lua.h"

namespace {

constexpr float kTwoPi = VDrawSpec::kTwoPi;

// Takes at most kMaxValues values, since the copy has no bound check of its own. A shorter list
// leaves the remaining values at 0, and count tells how many are used. The track stays constant
// until SetEasing is called on it.
VTrackPtr MakeTrack(TransformType type, float start, float end, std::initializer_list<float> values) {
  auto track = std::make_unique<VTransformTrack>();
  track->type = type;
  track->start = start;
  track->end = end;
  track->count = static_cast<int32_t>(values.size());
  std::copy(values.begin(), values.end(), track->values.begin());
  return track;
}

float NumberAt(const VLuaTable& table, int index, float defaultValue) {
  return TableNumberAt(table, index, defaultValue);
}

// Drops the fraction toward zero: 2.9 gives 2 and -0.5 gives 0. The comparison is negated so that
// NaN, which fails it, also gives 0; the bound keeps the cast within the range of int32_t.
int32_t Truncate(float value) {
  if (!(std::fabs(value) < 2147483648.0f)) return 0;
  return static_cast<int32_t>(value);
}

// A track table whose kind (element 1) is no kind of TRANSFORM_TYPE makes
// no track: most often a misspelt name (TRANSFORM_TYPE.kTranslat is nil) or
// a word. Named where the script wrote it, since the node then stands still
// without a word.
void SayNoTrackKind(const VLuaTable& table) {
  TString kind("nil");
  if (lua_State* L = table.PushElement(1)) {
    if (lua_type(L, -1) == LUA_TSTRING) {
      kind = TString::Format("the text \"%s\"", lua_tostring(L, -1));
    } else if (lua_type(L, -1) == LUA_TNUMBER) {
      kind = TString::Format("%g", lua_tonumber(L, -1));
    } else {
      kind = TString::Format("a %s", lua_typename(L, lua_type(L, -1)));
    }
    lua_pop(L, 1);
  }
  WarnAtScriptPlace(
      table.GetState(),
      TString::Format("a transform track moves nothing: its kind (element 1) is %s, no "
                      "kind of TRANSFORM_TYPE (kScale 0 to kGlow 7, defined by "
                      "package.load(\"transform\"); a misspelt name reads as nil)",
                      kind.CStr()));
}

}  // namespace

// The values are offsets from the unscaled size, because BuildMatrix adds 1 to each sum; three
// zeros would change nothing, hence no track.
VTrackPtr VSceneTransform::MakeScaleTrack(float start, float end, const TVec3& v) {
  if (v.x == 0.0f && v.y == 0.0f && v.z == 0.0f) return nullptr;
  return MakeTrack(TransformType::kScale, start, end, {v.x, v.y, v.z});
}

VTrackPtr VSceneTransform::MakeRotateTrack(float start, float end, const TVec3& v) {
  if (v.x == 0.0f && v.y == 0.0f && v.z == 0.0f) return nullptr;
  return MakeTrack(TransformType::kRotate, start, end, {v.x, v.y, v.z});
}

VTrackPtr VSceneTransform::MakeTranslateTrack(float start, float end, const TVec3& v) {
  if (v.x == 0.0f && v.y == 0.0f && v.z == 0.0f) return nullptr;
  return MakeTrack(TransformType::kTranslate, start, end, {v.x, v.y, v.z});
}

// Unlike the other makers, this one gives a track even when its values are all 0.
VTrackPtr VSceneTransform::MakeRadialTrack(float start, float end, const TVec2& v, float third) {
  return MakeTrack(TransformType::kRadialTranslate, start, end, {v.x, v.y, third});
}

VTrackPtr VSceneTransform::MakeAlphaTrack(float start, float end, float alpha) {
  if (alpha == 0.0f) return nullptr;
  return MakeTrack(TransformType::kAlpha, start, end, {alpha});
}

VTrackPtr VSceneTransform::MakeTintTrack(float start, float end, float r, float g, float b) {
  if (r == 0.0f && g == 0.0f && b == 0.0f) return nullptr;
  return MakeTrack(TransformType::kTint, start, end, {r, g, b});
}

// Here -1 stands for no blend; 0 is a real value and makes a track.
VTrackPtr VSceneTransform::MakeBlendTrack(float start, float end, float blend) {
  if (blend == -1.0f) return nullptr;
  return MakeTrack(TransformType::kBlend, start, end, {blend});
}

// Equal levels give no track, even when both are non-zero: the two values are a start and an end
// level, not components of a vector.
VTrackPtr VSceneTransform::MakeGlowTrack(float start, float end, float atStart, float atEnd) {
  if (atStart == atEnd) return nullptr;
  return MakeTrack(TransformType::kGlow, start, end, {atStart, atEnd});
}

// Picks the maker by the truncated element 1, then sets the easing from the interp table, if there
// is one. A null for an unknown kind comes with a warning; a null from a maker whose values carry
// nothing comes without one.
VTrackPtr VSceneTransform::ReadInterpolation(const VLuaTable& table) {
  const std::optional<float> typeNumber = TableNumberAt(table, 1);
  if (!typeNumber) {
    SayNoTrackKind(table);
    return nullptr;
  }
  const int32_t type = Truncate(*typeNumber);
  const float start = NumberAt(table, 2, 0.0f);
  const float end = NumberAt(table, 3, 0.0f);
  const float v1 = NumberAt(table, 4, 0.0f);
  const float v2 = NumberAt(table, 5, 0.0f);
  const float v3 = NumberAt(table, 6, 0.0f);
  VTrackPtr track;
  switch (type) {
    case static_cast<int32_t>(TransformType::kScale): track = MakeScaleTrack(start, end, {v1, v2, v3}); break;
    case static_cast<int32_t>(TransformType::kRotate): track = MakeRotateTrack(start, end, {v1, v2, v3}); break;
    case static_cast<int32_t>(TransformType::kTranslate):
      track = MakeTranslateTrack(start, end, {v1, v2, v3});
      break;
    case static_cast<int32_t>(TransformType::kRadialTranslate):
      track = MakeRadialTrack(start, end, {v1, v2}, v3);
      break;
    case static_cast<int32_t>(TransformType::kAlpha): track = MakeAlphaTrack(start, end, v1); break;
    case static_cast<int32_t>(TransformType::kTint): track = MakeTintTrack(start, end, v1, v2, v3); break;
    case static_cast<int32_t>(TransformType::kBlend):
      // Element 4 is read again with -1 as its default: v1 would turn a missing value into 0,
      // which MakeBlendTrack accepts as a blend.
      track = MakeBlendTrack(start, end, NumberAt(table, 4, -1.0f));
      break;
    case static_cast<int32_t>(TransformType::kGlow): track = MakeGlowTrack(start, end, v1, v2); break;
    default: SayNoTrackKind(table); break;
  }
  if (!track) return nullptr;
  const std::shared_ptr<VLuaTable> interp = table.GetTable("interp", false);
  if (interp && interp->IsTable()) {
    // An interp table without a usable kind means linear (1), whereas a track with no interp table
    // keeps the constant kind it was made with.
    const int32_t kind = Truncate(NumberAt(*interp, 1, 1.0f));
    if (kind == static_cast<int32_t>(InterpType::kInterpFunc)) {
      const TString curve = interp->GetStringAt(2, TString(""));
      WarnOfNoEasingCurve(table.GetState(), "a transform track's curve", curve);
      SetEasing(*track, kind, 1.0f, curve);
    } else {
      SetEasing(*track, kind, NumberAt(*interp, 2, 1.0f), TString(""));
    }
  }
  return track;
}

void VSceneTransform::SetEasing(Track& track, int32_t interp, float param, const TString& curveName) {
  track.param = param;
  track.interp = interp;
  if (interp == static_cast<int32_t>(InterpType::kInterpFunc)) track.easing = CreateInterpolator(curveName, 0.0f, 1.0f);
}

// Maps t to a position u from 0 to 1 within the track and shapes it by the easing. For a linear
// track from 0.2 to 0.6, t = 0.4 gives u = 0.5, while t = 1 is clipped to 0.6 and gives 1. A sine
// track with param 1 ends on a full cycle, so its factor is back at about 0 from the end on.
float VSceneTransform::EvaluateTrack(const Track& track, float t) {
  if (t < track.start) return 0.0f;
  if (track.start > track.end) return 0.0f;
  const float clipped = std::min(t, track.end);
  // A track with equal ends is a step: u is 1 as soon as t reaches it, and a division by zero is
  // avoided.
  const float u = track.end == track.start ? 1.0f : (clipped - track.start) / (track.end - track.start);
  switch (static_cast<InterpType>(track.interp)) {
    case InterpType::kConstant: return 1.0f;
    case InterpType::kLinear: return u;
    case InterpType::kSin: return std::sin(track.param * kTwoPi * u);
    case InterpType::kCos: return std::cos(track.param * kTwoPi * u);
    case InterpType::kInterpFunc: return track.easing ? track.easing->Evaluate(u) : u;
  }
  return u;
}

// Adds to what destination already holds, so the tracks of one type sum up. The destination needs
// room for the largest count in the list; alpha tracks carry one value, which is why BuildMatrix
// can pass a single float for them.
void VSceneTransform::AccumulateTracks(float t, const std::vector<VTrackPtr>& tracks, float* destination) {
  for (const VTrackPtr& track : tracks) {
    const float factor = EvaluateTrack(*track, t);
    for (int32_t i = 0; i < track->count; ++i) destination[i] += track->values[static_cast<size_t>(i)] * factor;
  }
}

// Sums the tracks of each type first and applies each sum once, so the calls on the transform keep
// the order scale, rotation, translation however the tracks were added.
void VSceneTransform::BuildMatrix(VDrawSpec& state, float t, const VTrackSet& tracks) {
  float scale[3] = {0.0f, 0.0f, 0.0f};
  float rotation[3] = {0.0f, 0.0f, 0.0f};
  float translation[3] = {0.0f, 0.0f, 0.0f};
  for (const auto& [type, list] : tracks) {
    switch (type) {
      case TransformType::kScale: AccumulateTracks(t, list, scale); break;
      case TransformType::kRotate: AccumulateTracks(t, list, rotation); break;
      case TransformType::kTranslate: AccumulateTracks(t, list, translation); break;
      case TransformType::kAlpha: AccumulateTracks(t, list, &state.tint.a); break;
      case TransformType::kTint: {
        float tint[3] = {state.tint.r, state.tint.g, state.tint.b};
        AccumulateTracks(t, list, tint);
        state.tint.r = tint[0];
        state.tint.g = tint[1];
        state.tint.b = tint[2];
        break;
      }
      default: break;  // radial, blend and glow tracks do not change the state
    }
  }
  // Clamped only after all sums: from an alpha of 1, tracks of -1.5 and 0.75 at full factor give
  // 0.25, where clamping after each track would give 0.75.
  state.tint.r = std::clamp(state.tint.r, 0.0f, 1.0f);
  state.tint.g = std::clamp(state.tint.g, 0.0f, 1.0f);
  state.tint.b = std::clamp(state.tint.b, 0.0f, 1.0f);
  state.tint.a = std::clamp(state.tint.a, 0.0f, 1.0f);
  if (scale[0] != 0.0f || scale[1] != 0.0f || scale[2] != 0.0f)
    state.transform.Scale(1.0f + scale[0], 1.0f + scale[1], 1.0f + scale[2]);
  // The angles are passed as y, x, z, while the tracks store them as x, y, z.
  if (rotation[0] != 0.0f || rotation[1] != 0.0f || rotation[2] != 0.0f)
    state.transform.RotateEuler(rotation[1], rotation[0], rotation[2]);
  state.transform.Translate(translation[0], translation[1], translation[2]);
}
