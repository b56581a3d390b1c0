/*
 * Plays tracks of transform, colour and glow changes on a node as progress runs to 1.
 * ReadDescription or AddTransformTrack fills the tracks by type, and timed updates advance the
 * progress and rebuild one cached draw state from them. HandleEvent applies that cached state
 * before drawing, so drawing itself never moves the time on. Once progress is 1, the end of a
 * drawing pass destroys the effect, and OnDetach writes the result into the node if the transform
 * is permanent.
 */
#include "framework/scene/effects/scene_transform.h"

#include <cmath>

#include "framework/core/binding/lua_table.h"
#include "framework/scene/effects/table_numbers.h"
#include "framework/scene/nodes/script_place.h"
#include "framework/scene/nodes/v2d_node.h"
#include "lua/lua.h"

namespace {

const TString kTransformStartUpdate("start");
const TString kFrameUpdate("update");
constexpr uint32_t kFrameIntervalMs = 16;

}  // namespace

VSceneTransform::VSceneTransform(const VEffectContext& context, float timeMs, bool permanent)
    : VSceneEffect(context, false), mTime(timeMs), mPermanent(permanent) {}

VSceneEffect* VSceneTransform::Create(const VEffectContext& context) {
  return new VSceneTransform(context, 1.0f, true);
}

std::shared_ptr<VSceneTransform> VSceneTransform::CreateForNode(const VEffectContext& context, float timeMs,
                                                                bool permanent) {
  auto effect = std::make_shared<VSceneTransform>(context, timeMs, permanent);
  // Updates start here at once, without a delay. Tracks added afterwards enter the cached state
  // when an update next changes the progress.
  effect->StartFrameUpdates();
  return effect;
}

void VSceneTransform::StartFrameUpdates() { StartUpdate(kFrameUpdate, kFrameIntervalMs, true); }

void VSceneTransform::AddTransformTrack(VTrackPtr track) {
  if (!track) return;
  // The type is copied out before the pointer is moved into its list. Each list keeps the order of
  // adding, which matters for glow tracks, where the first active one wins.
  const TransformType type = track->type;
  mTracks[type].push_back(std::move(track));
}

void VSceneTransform::ReadDescription(const VLuaTable& table) {
  mTime = TableFiniteFloat(table, "time", mTime);
  mPermanent = table.GetBool("permanent", mPermanent);
  mLoop = table.GetBool("loop", mLoop);

  // Offset keys: constant tracks over the whole run.
  const float z = TableFiniteFloat(table, "z", 0.0f);
  const float y = TableFiniteFloat(table, "y", 0.0f);
  const float x = TableFiniteFloat(table, "x", 0.0f);
  AddTransformTrack(MakeTranslateTrack(0.0f, 1.0f, {x, y, z}));
  const float sz = TableFiniteFloat(table, "scalez", 0.0f);
  const float sy = TableFiniteFloat(table, "scaley", 0.0f);
  const float sx = TableFiniteFloat(table, "scalex", 0.0f);
  AddTransformTrack(MakeScaleTrack(0.0f, 1.0f, {sx, sy, sz}));
  // A "rot" key turns about z alone and makes "rotx", "roty" and "rotz" ignored.
  if (table.HasField("rot")) {
    AddTransformTrack(MakeRotateTrack(0.0f, 1.0f, {0.0f, 0.0f, TableFiniteFloat(table, "rot", 0.0f)}));
  } else {
    const float rz = TableFiniteFloat(table, "rotz", 0.0f);
    const float ry = TableFiniteFloat(table, "roty", 0.0f);
    const float rx = TableFiniteFloat(table, "rotx", 0.0f);
    AddTransformTrack(MakeRotateTrack(0.0f, 1.0f, {rx, ry, rz}));
  }
  const TLuaColor tint = table.GetColor("tint", TLuaColor{});
  if (std::isfinite(tint.r) && std::isfinite(tint.g) && std::isfinite(tint.b))
    AddTransformTrack(MakeTintTrack(0.0f, 1.0f, tint.r, tint.g, tint.b));
  AddTransformTrack(MakeAlphaTrack(0.0f, 1.0f, TableFiniteFloat(table, "alpha", 0.0f)));
  AddTransformTrack(MakeBlendTrack(0.0f, 1.0f, TableFiniteFloat(table, "blend", -1.0f)));

  // Track tables under number keys, in the order of the table walk.
  std::shared_ptr<VLuaWrapper> key;
  std::shared_ptr<VLuaWrapper> value;
  bool saidLeftOut = false;
  while (table.Next(&key, &value)) {
    // The named keys read above turn up in this walk as well and are passed over here, as their
    // keys are not numbers.
    if (!key || !key->IsNumber() || !value) continue;
    if (!value->IsTable()) {
      // A number here is most often a track written without its braces
      // (SceneTransform{ TRANSFORM_TYPE.kTranslate, 0, 1, 400 }).
      if (!saidLeftOut)
        WarnAtScriptPlace(
            table.GetState(),
            TString::Format("the SceneTransform holds a %s at [%g] where a track table "
                            "belongs ({ kind, start, end, values..., interp = { way } }): "
                            "it is left out",
                            lua_typename(table.GetState(), value->GetType()), key->ToNumber()));
      // One warning is enough for a description: a track written without braces would otherwise
      // warn for each of its numbers.
      saidLeftOut = true;
      continue;
    }
    if (const auto track = std::dynamic_pointer_cast<VLuaTable>(value)) AddTransformTrack(ReadInterpolation(*track));
  }

  // Update rebuilds the state only when the progress changes, so it is built once here. Without
  // this, a node drawn during the delay would not show the starting pose. A fresh spec keeps
  // anything from an earlier build out of the result.
  mState = VDrawSpec();
  BuildMatrix(mState, mProgress, mTracks);

  // A negative delay is taken as none rather than as a wait of weeks.
  const int delay = table.GetInt("delay", 0);
  if (delay > 0) {
    StartUpdate(kTransformStartUpdate, static_cast<uint32_t>(delay), false);
  } else {
    StartFrameUpdates();
  }
}

bool VSceneTransform::Update(const TString& name, uint32_t now, uint32_t sinceLast, uint32_t sinceStart) {
  (void)now;
  (void)sinceStart;
  // Both timed updates arrive here and are told apart by name. The delay's update only starts the
  // frame updates and then finishes.
  if (name == kTransformStartUpdate) {
    StartFrameUpdates();
    return false;
  }
  // A run of no duration ends at its first update.
  float p = mTime > 0.0f ? mProgress + static_cast<float>(sinceLast) / mTime : 1.0f;
  // A loop carries its overshoot into the next round, so 1.02 becomes about 0.02. Its progress
  // thus stays below 1, and neither the updates nor HandleEvent end it. Without a loop the
  // progress stops at exactly 1.
  if (p >= 1.0f) p = mLoop && mTime > 0.0f ? std::fmod(p, 1.0f) : 1.0f;
  if (p != mProgress) {
    mProgress = p;
    mState = VDrawSpec();
    BuildMatrix(mState, mProgress, mTracks);
  }
  return mProgress < 1.0f;
}

bool VSceneTransform::HandleEvent(const VSceneEvent& event, VDrawSpec& drawState,
                                  const std::shared_ptr<VSceneNode>& node, bool& handled) {
  (void)handled;
  if (event.Is(SceneEventType::kPreRenderAll)) {
    ApplyToSpec(drawState, node ? node->GetSpaceMask() : SceneSpace::kNone);
    return true;
  }
  if (event.Is(SceneEventType::kPostRenderAll)) {
    // The check comes after drawing, so the final state is shown at least once before the effect
    // is destroyed.
    if (mProgress < 1.0f) return true;
    Destroy();
    return false;
  }
  if (event.Is(SceneEventType::kPostRender) && node) {
    const auto glows = mTracks.find(TransformType::kGlow);
    if (glows == mTracks.end()) return true;
    for (const VTrackPtr& track : glows->second) {
      if (!IsTrackActive(*track, mProgress)) continue;
      const float g0 = track->values[0];
      const float g1 = track->values[1];
      // The amount runs from the track's first value to its second: from 0 to 2 with an evaluated
      // 0.25 gives 0.5. Only the first active glow track draws; later ones are not added to it.
      DrawGlowPasses(*node, drawState, g0 + (g1 - g0) * EvaluateTrack(*track, mProgress),
                     event.renderer);
      break;
    }
  }
  return true;
}

void VSceneTransform::ApplyToSpec(VDrawSpec& state, SceneSpace spaceMask) const {
  // Centre, source and flags are put back afterwards, so the transform leaves these three as the
  // incoming state had them.
  const TVec3 centre = state.centre;
  const TRect source = state.source;
  const uint32_t flags = state.flags;
  state = spaceMask == SceneSpace::k2D ? mState.Combine(state) : mState.Apply(state);
  state.centre = centre;
  state.source = source;
  state.flags = flags;
}

void VSceneTransform::OnDetach(VSceneNode& node) {
  // Detaching early also lands here, so a permanent transform leaves the node at the state reached
  // so far, not at its end state.
  if (mPermanent) {
    if (VDrawSpec* own = node.GetDrawSpec()) {
      ApplyToSpec(*own, node.GetSpaceMask());
      if (auto* node2d = dynamic_cast<V2DNode*>(&node)) node2d->SyncFromDrawSpec();
    }
  }
  VSceneEffect::OnDetach(node);
}
