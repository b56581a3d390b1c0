#pragma once

#include <memory>

#include "base/math/vec2.h"
#include "base/math/vec3.h"
#include "framework/scene/effects/scene_effect.h"
#include "framework/scene/effects/transform_track.h"
#include "framework/scene/nodes/scene_node.h"

class VLuaTable;

// Moves, turns, scales, tints or fades one node, or makes it glow, over a
// set time by a set of transform tracks. While it runs the node itself is
// unchanged: each drawing pass draws the node and its subtree through the
// effect's state combined with the node's. When it ends (progress 1, or
// removed early) a permanent effect folds the state it reached into the node.
// Its timed updates are "start" (the delay) and "update" (every frame).
class VSceneTransform : public VSceneEffect {
 public:
  using Track = VTransformTrack;

  VSceneTransform(const VEffectContext& context, float timeMs, bool permanent);

  // Time 1 ms, permanent; the type registered as "SceneTransform".
  static VSceneEffect* Create(const VEffectContext& context);
  DECLARE_KIND_MADE_BY(VSceneTransform, VSceneEffect, Create)
  // A transform whose per-frame update already runs; the caller adds tracks
  // and attaches it.
  static std::shared_ptr<VSceneTransform> CreateForNode(const VEffectContext& context, float timeMs,
                                                        bool permanent);

  void ReadDescription(const VLuaTable& table) override;
  bool Update(const TString& name, uint32_t now, uint32_t sinceLast, uint32_t sinceStart) override;
  bool HandleEvent(const VSceneEvent& event, VDrawSpec& drawState, const std::shared_ptr<VSceneNode>& node,
                   bool& handled) override;
  void OnDetach(VSceneNode& node) override;

  // Appends the track to the list of its type; null is ignored.
  void AddTransformTrack(VTrackPtr track);
  // Draws `state` through the effect's current state: in the node's own
  // frame, before the node's transform; centre, source and flags are kept.
  void ApplyToSpec(VDrawSpec& state, SceneSpace spaceMask) const;

  float GetProgress() const { return mProgress; }
  const VDrawSpec& GetState() const { return mState; }
  bool IsLooping() const { return mLoop; }
  bool IsPermanent() const { return mPermanent; }
  float GetTime() const { return mTime; }

  // Tracks (transform_tracks.cpp). Makers answer null when the values
  // carry nothing.
  static VTrackPtr MakeScaleTrack(float start, float end, const TVec3& v);
  static VTrackPtr MakeRotateTrack(float start, float end, const TVec3& v);
  static VTrackPtr MakeTranslateTrack(float start, float end, const TVec3& v);
  static VTrackPtr MakeRadialTrack(float start, float end, const TVec2& v, float third);
  static VTrackPtr MakeAlphaTrack(float start, float end, float alpha);
  static VTrackPtr MakeTintTrack(float start, float end, float r, float g, float b);
  static VTrackPtr MakeBlendTrack(float start, float end, float blend);
  static VTrackPtr MakeGlowTrack(float start, float end, float atStart, float atEnd);
  // A track from its Lua form {type, start, end, v1, v2, v3, interp = {...}};
  // null when the table describes none.
  static VTrackPtr ReadInterpolation(const VLuaTable& table);
  static void SetEasing(Track& track, int32_t interp, float param, const TString& curveName);
  // The track's factor at normalised time t: 0 before its start, its full
  // shape from its end on.
  static float EvaluateTrack(const Track& track, float t);
  static bool IsTrackActive(const Track& track, float t) { return track.start <= t && t <= track.end; }
  static void AccumulateTracks(float t, const std::vector<VTrackPtr>& tracks, float* destination);
  // Adds the scale, rotation, translation, alpha and tint of the set at t to
  // `state` (usually a default state).
  static void BuildMatrix(VDrawSpec& state, float t, const VTrackSet& tracks);
  // The factory of the Lua package "transform": defines TRANSFORM_TYPE and
  // INTERP_TYPE; 0 results.
  static int RegisterConstants(lua_State* L);

 private:
  void StartFrameUpdates();

  VTrackSet mTracks;
  float mTime;
  float mProgress = 0.0f;
  VDrawSpec mState;
  bool mLoop = false;
  bool mPermanent;
};
