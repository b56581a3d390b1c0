/*
 * Multiplies the alpha a node draws with by a level and ends itself once that level has finished
 * moving. ReadDescription prepares the movement but holds it back; Update, run after the delay,
 * hands it to the level. HandleEvent applies the level before drawing and looks for the end
 * afterwards, so the final level is drawn before the fade goes.
 */
#include "framework/scene/effects/scene_fade.h"

#include <algorithm>
#include <cmath>

#include "framework/core/binding/lua_table.h"
#include "framework/scene/effects/table_numbers.h"
#include "framework/scene/nodes/scene_node.h"
#include "framework/scene/nodes/script_place.h"

namespace {

const TString kStartUpdate("start");

}  // namespace

VSceneFade::VSceneFade(const VEffectContext& context)
    : VSceneEffect(context, false), mLevel(VIntegrator::Create(nullptr, 0.0f, 0.0f, 1.0f)) {}

VSceneEffect* VSceneFade::Create(const VEffectContext& context) { return new VSceneFade(context); }

void VSceneFade::ReadDescription(const VLuaTable& table) {
  mLevel->SetValue(TableFiniteFloat(table, "init", 0.0f));
  const TString interp = table.GetString("interp", TString("linear"));
  WarnOfNoEasingCurve(table.GetState(), "the SceneFade's interp", interp);
  const float range = TableFiniteFloat(table, "range", 0.0f);
  // A negative time would never finish; it moves at once like a time of 0.
  const float time = std::max(TableFiniteFloat(table, "time", 0.0f), 0.0f);
  mPendingSwing = VMotorDelta::Create(time, 0.0f, range, interp);
  const int delay = table.GetInt("delay", 0);
  // Also with no delay: the movement starts at the next task pass.
  StartUpdate(kStartUpdate, static_cast<uint32_t>(delay > 0 ? delay : 0), false);
}

void VSceneFade::SetUpdateClock(TClock* clock) {
  VSceneEffect::SetUpdateClock(clock);
  mLevel->SetClock(clock);
}

bool VSceneFade::Update(const TString& name, uint32_t now, uint32_t sinceLast, uint32_t sinceStart) {
  (void)name;
  (void)now;
  (void)sinceLast;
  (void)sinceStart;
  mLevel->ResetTime();
  mLevel->AddDelta(std::move(mPendingSwing));
  // HasStarted tests this pointer, so only an empty one lets HandleEvent end the fade.
  mPendingSwing.reset();
  return false;
}

bool VSceneFade::OnAttach(VSceneNode& node) {
  // The node's own alpha must not scale the level as well: a leftover 0.5 would draw a level of
  // 0.8 as 0.4.
  if (VDrawSpec* own = node.GetDrawSpec()) own->tint.a = 1.0f;
  return VSceneEffect::OnAttach(node);
}

void VSceneFade::OnDetach(VSceneNode& node) {
  // This also runs when the fade is removed early; the node then keeps the alpha reached so far.
  if (VDrawSpec* own = node.GetDrawSpec()) own->tint.a = mLevel->GetValue(true);
  VSceneEffect::OnDetach(node);
}

bool VSceneFade::HandleEvent(const VSceneEvent& event, VDrawSpec& drawState, const std::shared_ptr<VSceneNode>& node,
                             bool& handled) {
  (void)node;
  (void)handled;
  if (event.Is(SceneEventType::kPreRenderAll)) {
    drawState.tint.a *= mLevel->GetValue(true);
    return true;
  }
  // During the delay the level is at rest too, so without HasStarted a delayed fade would end
  // before it moved.
  if (event.Is(SceneEventType::kPostRenderAll) && HasStarted() && !mLevel->IsMoving()) {
    Destroy();
    return false;
  }
  return true;
}
