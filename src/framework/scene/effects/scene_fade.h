#pragma once

#include <memory>

#include "framework/core/events/integrator.h"
#include "framework/scene/effects/scene_effect.h"

// Fades a node and its subtree: while attached, the alpha the node draws
// with is multiplied by a level that starts at "init" and, after "delay",
// moves by "range" over "time" milliseconds. When the movement is over the
// fade ends and the level becomes the node's own alpha. The delay and the
// movement follow the node's clock.
class VSceneFade : public VSceneEffect {
 public:
  explicit VSceneFade(const VEffectContext& context);

  // The type registered as "SceneFade".
  static VSceneEffect* Create(const VEffectContext& context);
  DECLARE_KIND_MADE_BY(VSceneFade, VSceneEffect, Create)

  void ReadDescription(const VLuaTable& table) override;
  void SetUpdateClock(TClock* clock) override;
  bool Update(const TString& name, uint32_t now, uint32_t sinceLast, uint32_t sinceStart) override;
  bool OnAttach(VSceneNode& node) override;
  void OnDetach(VSceneNode& node) override;
  bool HandleEvent(const VSceneEvent& event, VDrawSpec& drawState, const std::shared_ptr<VSceneNode>& node,
                   bool& handled) override;

  // The level now, in 0 to 1.
  float GetLevel() { return mLevel->GetValue(true); }
  bool HasStarted() const { return !mPendingSwing; }

 private:
  std::shared_ptr<VIntegrator> mLevel;
  std::shared_ptr<IDelta> mPendingSwing;
};
