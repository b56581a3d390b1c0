/*
 * Redraws nodes on top of themselves by a level that swings between 0 and the intensity. SetOn
 * starts every swing; the hover and pulse setters only store a mode and leave the first swing to
 * HandleEvent. After a node has drawn, HandleEvent adds the extra passes and, once the level
 * rests, lets the mode decide whether to swing again, stay or end. All nodes of a recursive glow
 * share this one level and mode.
 */
#include "framework/scene/effects/scene_glow.h"

#include <algorithm>
#include <cmath>

#include "framework/core/binding/lua_table.h"
#include "framework/scene/effects/table_numbers.h"
#include "framework/scene/nodes/scene_node.h"
#include "framework/scene/nodes/script_place.h"

VSceneGlow::VSceneGlow(const VEffectContext& context, float intensity, uint32_t timeMs, const TString& interp)
    : VSceneEffect(context, true),
      mTime(static_cast<float>(timeMs)),
      mInterp(interp),
      mIntensity(intensity),
      mLevel(VIntegrator::Create(nullptr, 0.0f, 0.0f, intensity)) {}

VSceneEffect* VSceneGlow::Create(const VEffectContext& context) {
  return new VSceneGlow(context, 0.25f, 500, TString("linear"));
}

// The new glow is off, in normal mode and at level 0. It has to be switched on or given another
// mode before its node next draws, or HandleEvent ends it there.
std::shared_ptr<VSceneGlow> VSceneGlow::CreateForNode(const VEffectContext& context, float intensity,
                                                      uint32_t timeMs, const TString& interp) {
  return std::make_shared<VSceneGlow>(context, intensity, timeMs, interp);
}

float VSceneGlow::NormalizedLevel() {
  if (mLevel->GetMaximum() == mLevel->GetMinimum()) return 0.0f;
  const float n = mLevel->GetNormalizedValue(true);
  return std::isfinite(n) ? std::clamp(n, 0.0f, 1.0f) : 0.0f;
}

void VSceneGlow::SetOn(bool on) {
  if (on == mOn || IsDestroyed()) return;
  mOn = on;
  mLevel->Settle();
  const float n = NormalizedLevel();
  // Time and distance shrink together, so a swing reversed halfway keeps its pace. With intensity
  // 0.25, time 500 and a level of 0.1, n is 0.4: switching on moves up 0.15 in 300 ms, switching
  // off moves down 0.1 in 200 ms.
  if (on) {
    mLevel->AddDelta(VMotorDelta::Create((1.0f - n) * mTime, 0.0f, mIntensity * (1.0f - n), mInterp));
  } else {
    mLevel->AddDelta(VMotorDelta::Create(n * mTime, 0.0f, -(mIntensity * n), mInterp));
  }
}

void VSceneGlow::SetNormalGlow() {
  mWatch.reset();
  mPulseCount = -1;
  mMode = GlowMode::kNormal;
  SetOn(true);
}

void VSceneGlow::SetHoverGlow(const std::shared_ptr<VSceneNode>& node, bool pulse) {
  mWatch = node;
  mMode = pulse ? GlowMode::kHoverPulse : GlowMode::kHover;
}

void VSceneGlow::SetPulseGlow(int32_t count) {
  mPulseCount = count;
  mMode = GlowMode::kPulse;
}

void VSceneGlow::ReadDescription(const VLuaTable& table) {
  SetRecursive(true);
  VSceneEffect::ReadDescription(table);
  mIntensity = TableFiniteFloat(table, "intensity", 0.0f);
  mLevel->SetRange(0.0f, mIntensity);
  mLevel->SetValue(0.0f);
  mTime = std::max(TableFiniteFloat(table, "time", mTime), 0.0f);
  mInterp = table.GetString("interp", mInterp);
  WarnOfNoEasingCurve(table.GetState(), "the SceneGlow's interp", mInterp);
  if (table.GetBool("hoverpulse", false)) {
    mMode = GlowMode::kHoverPulse;
  } else if (table.GetBool("hover", false)) {
    mMode = GlowMode::kHover;
  } else if (table.HasField("pulsecount")) {
    SetPulseGlow(table.GetInt("pulsecount", mPulseCount));
  } else {
    SetOn(table.GetBool("on", true));
  }
}

bool VSceneGlow::OnAttach(VSceneNode& node) {
  // The watched node is set before the base class spreads the effect over the subtree. The
  // descendants then find it taken, so the node the glow was put on stays the watched one.
  if (mWatch.expired()) mWatch = node.weak_from_this();
  return VSceneEffect::OnAttach(node);
}

bool VSceneGlow::HandleEvent(const VSceneEvent& event, VDrawSpec& drawState, const std::shared_ptr<VSceneNode>& node,
                             bool& handled) {
  (void)handled;
  const bool watched = node && mWatch.lock() == node;
  const bool hoverMode = mMode == GlowMode::kHover || mMode == GlowMode::kHoverPulse;
  if (event.Is(SceneEventType::kMouseEnter)) {
    if (hoverMode && watched) SetOn(true);
    return true;
  }
  if (event.Is(SceneEventType::kMouseLeave)) {
    if (hoverMode && watched) SetOn(false);
    return true;
  }
  if (!event.Is(SceneEventType::kPostRender) || !node) return true;
  const float g = mLevel->GetValue(true);
  if (g > 0.0f) DrawGlowPasses(*node, drawState, g, event.renderer);
  if (mLevel->IsMoving()) return true;
  switch (mMode) {
    case GlowMode::kNormal:
      if (g == 0.0f) {
        Destroy();
        return false;
      }
      break;
    case GlowMode::kPulse:
      // The count drops as a rise begins, not as it ends. With a count of 1 the first rest at 0
      // starts the rise and leaves 0, the rest at the top starts the fall, and the next rest at 0
      // ends the glow. A negative count is never lowered, so it pulses on.
      if (mPulseCount == 0) {
        SetOn(false);
        if (g == 0.0f) {
          Destroy();
          return false;
        }
        break;
      }
      SetOn(g == 0.0f);
      if (mPulseCount > 0 && g == 0.0f) --mPulseCount;
      break;
    case GlowMode::kHoverPulse:
      if (watched) SetOn(g == 0.0f);
      break;
    case GlowMode::kHover:
      break;
  }
  return true;
}
