#pragma once

#include <memory>

#include "framework/core/events/integrator.h"
#include "framework/scene/effects/scene_effect.h"

// The ways a glow is driven.
enum class GlowMode : int32_t {
  kNormal = 0,      // a steady glow switched on and off; ends when off and at rest
  kPulse = 1,       // rises and falls a number of times (or forever)
  kHover = 2,       // glows while the mouse is over the watched node
  kHoverPulse = 3,  // pulses while the mouse is over the watched node
};

// Makes a node, and by default its whole subtree, glow: after each node has
// drawn itself it is drawn again as many times as the glow level says. The
// level eases between 0 and the intensity, a full swing taking "time"; it
// runs on platform time (pausing a scene does not stop a glow).
class VSceneGlow : public VSceneEffect {
 public:
  VSceneGlow(const VEffectContext& context, float intensity, uint32_t timeMs, const TString& interp);

  // Intensity 0.25, 500 ms, linear; the type registered as "SceneGlow".
  static VSceneEffect* Create(const VEffectContext& context);
  DECLARE_KIND_MADE_BY(VSceneGlow, VSceneEffect, Create)
  static std::shared_ptr<VSceneGlow> CreateForNode(const VEffectContext& context, float intensity,
                                                   uint32_t timeMs, const TString& interp);

  void ReadDescription(const VLuaTable& table) override;
  bool OnAttach(VSceneNode& node) override;
  bool HandleEvent(const VSceneEvent& event, VDrawSpec& drawState, const std::shared_ptr<VSceneNode>& node,
                   bool& handled) override;

  // Heads the level for the intensity (on) or for 0 at the same pace.
  void SetOn(bool on);
  void SetNormalGlow();
  void SetHoverGlow(const std::shared_ptr<VSceneNode>& node, bool pulse);
  void SetPulseGlow(int32_t count);

  GlowMode GetMode() const { return mMode; }
  int32_t GetPulseCount() const { return mPulseCount; }
  bool IsOn() const { return mOn; }
  float GetLevel() { return mLevel->GetValue(true); }
  std::shared_ptr<VSceneNode> GetWatched() const { return mWatch.lock(); }

  // The Lua side (wrap_scene_glow.cpp).
  void RegisterLuaMethods(VLuaMethodTable& methods) override;

 private:
  // Where the level stands in its range, 0 to 1 (0 for an empty range).
  float NormalizedLevel();

  bool mOn = false;
  GlowMode mMode = GlowMode::kNormal;
  int32_t mPulseCount = -1;
  float mTime;
  TString mInterp;
  float mIntensity;
  std::weak_ptr<VSceneNode> mWatch;
  std::shared_ptr<VIntegrator> mLevel;
};
