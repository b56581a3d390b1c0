/*
 * Moves a value to a target over time and reports its progress to Lua. SetPos either sets the
 * value at once or gives the integrator a delta and starts the motion update, which then shows the
 * value through ApplyValue on each step until the motion ends. The monitor is a second, repeating
 * update that polls a Lua function or a stored number and feeds the result back into SetPos. Both
 * paths end in CheckTriggers, which compares the value with the one last checked.
 */
#include "framework/widgets/controls/sprite_gauge.h"

#include <algorithm>
#include <cmath>

#include "framework/core/binding/lua_table.h"
#include "framework/core/events/integrator.h"
#include "framework/core/events/motion_delta.h"
#include "framework/core/services/hadex.h"
#include "framework/core/values/value_manager.h"
#include "framework/scene/nodes/script_place.h"
#include "framework/widgets/description_keys.h"

VSpriteGauge::VSpriteGauge() : mValue(VIntegrator::Create(nullptr, 0.0f, 0.0f, 1.0f)) {}

VSpriteGauge::~VSpriteGauge() {
  // The updates call back into this object: stop them before its parts go.
  StopUpdate({});
  mTriggers.clear();
  mMonitorFunction.reset();
  mValue.reset();
}

void VSpriteGauge::ReadDescription(const VLuaTable& table) {
  VUISprite::ReadDescription(table);
  mValue->SetClock(GetUpdateClock());
  const VDescriptionKeys keys(table);

  // A description without "value" keeps the current one, limited to 0 to 1, so 1.2 becomes 1; a
  // value that is given is taken as it is. mPrevious follows, so this jump passes no triggers.
  const float value = keys.Float("value", std::clamp(mValue->GetValue(false), 0.0f, 1.0f));
  mValue->SetValue(value);
  mPrevious = value;

  mDefaultEasing = keys.String("interpfunc", mDefaultEasing);
  WarnOfNoEasingCurve(table.GetState(), "the gauge's interpfunc", mDefaultEasing);
  // "monitor" holds either a function or a value name. Reading again without a function drops the
  // old one, while the name is kept.
  mMonitorFunction = keys.Function("monitor");
  if (!mMonitorFunction || !mMonitorFunction->IsValid()) {
    mMonitorFunction.reset();
    mMonitorName = keys.String("monitor", mMonitorName);
  }
  if (mMonitorFunction || !mMonitorName.IsEmpty()) {
    mMonitorDuration = keys.Float("delta", mMonitorDuration);
    mMonitorEasing = keys.String("interp", mMonitorEasing);
    WarnOfNoEasingCurve(table.GetState(), "the gauge's interp", mMonitorEasing);
    const int32_t delay = keys.Int("delay", static_cast<int32_t>(kDefaultMonitorDelay));
    // The limit at 0 must come before the cast: as an unsigned number, a delay of -1 would be
    // 4294967295 ms.
    StartUpdate(kMonitorUpdate, static_cast<uint32_t>(std::max(delay, 0)), false);
  }

  if (const std::shared_ptr<VLuaTable> triggers = keys.Table("triggers")) {
    mTriggers.clear();
    std::shared_ptr<VLuaWrapper> key;
    std::shared_ptr<VLuaWrapper> entry;
    while (triggers->Next(&key, &entry)) {
      if (!key->IsString() || !entry->IsNumber()) continue;
      // The Lua table maps name to value and this map turns it round, so of two names at the same
      // value only the one visited last remains.
      mTriggers[static_cast<float>(entry->ToNumber())] = key->ToString();
    }
  }
}

void VSpriteGauge::OnAddedToScene(const VLuaTable& table) {
  VUISprite::OnAddedToScene(table);
  const VDescriptionKeys keys(table);
  if (keys.Has("set")) SetPos(keys.Float("set", 0.0f), keys.Float("time", 0.0f), mDefaultEasing);
}

void VSpriteGauge::OnUpdateClockSet(TClock* clock) {
  VUISprite::OnUpdateClockSet(clock);
  if (mValue) mValue->SetClock(clock);
}

bool VSpriteGauge::IsMoving() const { return mValue->IsMoving(); }

float VSpriteGauge::GetPos() { return mValue->GetValue(false); }

void VSpriteGauge::FireComplete() {
  FireEvent("ongaugecomplete", "%m", static_cast<ILuaMappable*>(this));
  OnGaugeComplete();
}

void VSpriteGauge::SetPos(float value, float ms, const TString& easing) {
  if (mValue->IsMoving()) FireComplete();
  mValue->Settle();
  if (ms > 0.0f) {
    const TString& curve = easing.IsEmpty() ? mDefaultEasing : easing;
    // The integrator takes a distance, not a target: going from 0.25 to 0.75 adds 0.5, and going
    // back adds -0.5.
    const float amount = value - mValue->GetValue(true);
    mValue->AddDelta(VMotorDelta::Create(ms, 0.0f, amount, curve));
    StartUpdate(kMotionUpdate, kMotionInterval, true);
    return;
  }
  mValue->SetValue(value);
  ApplyValue(GetPos());
  FireComplete();
  CheckTriggers();
}

void VSpriteGauge::CheckTriggers() {
  if (mTriggers.empty()) return;
  const float current = GetPos();
  if (current == mPrevious) return;
  const float low = std::min(current, mPrevious);
  const float high = std::max(current, mPrevious);
  // Copied: a handler may change the triggers while they are walked.
  const std::map<float, TString> triggers = mTriggers;
  for (const auto& [at, name] : triggers) {
    if (at < low || at > high) continue;
    // The kind compares the trigger with where the gauge is now. With a trigger at 0.5, a step
    // from 0.4 to 0.6 is an "overshoot", one from 0.6 to 0.4 an "undershoot", and landing on 0.5 a
    // "match". Stepping on from 0.5 raises it again, since both ends count.
    const char* kind = at == current ? "match" : (at < current ? "overshoot" : "undershoot");
    FireEvent("ongaugetrigger", "%m%s%f%s", static_cast<ILuaMappable*>(this), name.CStr(),
              static_cast<double>(at), kind);
  }
  mPrevious = current;
}

void VSpriteGauge::StartMonitor(const TString& name, int32_t intervalMs, float duration,
                                const TString& easing) {
  mMonitorName = name;
  mMonitorDuration = duration;
  mMonitorEasing = easing;
  StartUpdate(kMonitorUpdate, static_cast<uint32_t>(std::max(intervalMs, 0)), false);
}

void VSpriteGauge::StopMonitor() {
  // A monitor function is not forgotten here, so a later StartMonitor polls it again in preference
  // to its name.
  StopUpdate(kMonitorUpdate);
  mMonitorName = TString();
}

bool VSpriteGauge::Update(const TString& name, uint32_t now, uint32_t sinceLast,
                          uint32_t sinceStart) {
  if (name == kMonitorUpdate) {
    if (mMonitorFunction && mMonitorFunction->IsValid()) {
      // A failed call or a result that is not a number sends the gauge to 0.
      float polled = 0.0f;
      if (lua_State* L = mMonitorFunction->Call(0, 1)) {
        if (lua_type(L, -1) == LUA_TNUMBER) polled = static_cast<float>(lua_tonumber(L, -1));
        lua_pop(L, 1);
      }
      SetPos(polled, mMonitorDuration, mMonitorEasing);
      return true;
    }
    const std::shared_ptr<VSceneContext> context = GetSceneContext();
    VValueManager* values = context && context->core ? context->core->GetValueManager() : nullptr;
    if (!mMonitorName.IsEmpty() && values) {
      SetPos(values->GetReal(mMonitorName, 0.0f, false), mMonitorDuration, mMonitorEasing);
      return true;
    }
    return false;
  }
  if (name == kMotionUpdate) {
    ApplyValue(GetPos());
    const bool moving = mValue->IsMoving();
    if (!moving) FireComplete();
    CheckTriggers();
    return moving;
  }
  return VUISprite::Update(name, now, sinceLast, sinceStart);
}
