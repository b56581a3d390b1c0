#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include "core/platform/text/string.h"
#include "framework/widgets/drawing/ui_sprite.h"

class VIntegrator;
class VLuaFunction;

// The common part of the gauges: a value, nominally 0 to 1, that moves to a
// target over a time along an easing curve, can follow a number of the value
// store or the result of a Lua function (the monitor), and raises
// "ongaugetrigger" when it reaches or passes a named trigger value and
// "ongaugecomplete" when a movement ends. How the value shows is the
// subclass's ApplyValue. Abstract: it has no node type of its own, and its
// kind is that of the UI sprite. Main thread only.
class VSpriteGauge : public VUISprite {
 public:
  static constexpr const char* kMotionUpdate = "setpos";
  static constexpr const char* kMonitorUpdate = "monitor";
  static constexpr uint32_t kMotionInterval = 16;
  static constexpr uint32_t kDefaultMonitorDelay = 100;

  VSpriteGauge();
  ~VSpriteGauge() override;

  void ReadDescription(const VLuaTable& table) override;
  // "set" (with "time") moves the gauge once it is in its scene.
  void OnAddedToScene(const VLuaTable& table) override;
  void RegisterLuaMethods(VLuaMethodTable& methods) override;
  void OnUpdateClockSet(TClock* clock) override;
  bool Update(const TString& name, uint32_t now, uint32_t sinceLast, uint32_t sinceStart) override;

  // Follows the store's number `name`: every `intervalMs` the gauge moves to
  // it over `duration` ms with `easing`. A monitor function, when there is
  // one, still takes precedence.
  virtual void StartMonitor(const TString& name, int32_t intervalMs, float duration,
                            const TString& easing);
  // Stops following and forgets the value name.
  virtual void StopMonitor();
  // Shows a value on the widget.
  virtual void ApplyValue(float value) = 0;
  // Called right after each "ongaugecomplete".
  virtual void OnGaugeComplete() {}
  // The current value, unclamped (a motion may overshoot).
  virtual float GetPos();
  // Moves to `value` over `ms` milliseconds along `easing` (empty: the
  // default curve); a time of 0 or less sets it at once, unclamped. A motion
  // still running counts as complete first.
  virtual void SetPos(float value, float ms, const TString& easing);
  // Raises "ongaugetrigger" for every trigger between the value seen by the
  // previous check and the current one, both ends included.
  virtual void CheckTriggers();

  const TString& GetDefaultEasing() const { return mDefaultEasing; }
  const TString& GetMonitoredName() const { return mMonitorName; }
  bool IsMoving() const;
  const std::map<float, TString>& GetTriggers() const { return mTriggers; }

 private:
  void FireComplete();

  std::shared_ptr<VIntegrator> mValue;
  TString mDefaultEasing{"linear"};
  std::shared_ptr<VLuaFunction> mMonitorFunction;
  TString mMonitorName;
  float mMonitorDuration = 0.0f;
  TString mMonitorEasing{"linear"};
  std::map<float, TString> mTriggers;
  float mPrevious = 0.0f;
};
