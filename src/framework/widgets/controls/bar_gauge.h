#pragma once

#include <memory>

#include "framework/scene/nodes/draw_state.h"
#include "framework/widgets/controls/sprite_gauge.h"

class TTexture;
class VSprite;

// A gauge drawn as a bar ("BarGauge"): a meter image stretched (nine-sliced)
// along one axis inside margins, growing to the right, left, up or down with
// the value, and an optional "marker" child that stands at the meter's
// moving end. The gauge's own image is its frame, nine-sliced to its size.
class VBarGauge : public VSpriteGauge {
 public:
  static constexpr const char* kTypeName = "BarGauge";

  struct Margins {
    float left = 0.0f;
    float top = 0.0f;
    float right = 0.0f;
    float bottom = 0.0f;
  };

  VBarGauge();
  ~VBarGauge() override;

  static VSceneNode* Create();
  DECLARE_KIND_MADE_BY(VBarGauge, VUISprite, Create)
  static std::shared_ptr<VBarGauge> CastFrom(const NodePtr& node);

  void ReadDescription(const VLuaTable& table) override;
  // Finds the marker and shows the current value.
  void OnAddedToScene(const VLuaTable& table) override;
  void RegisterLuaMethods(VLuaMethodTable& methods) override;
  // The frame, then the meter at the live value.
  void OnDraw(const VDrawSpec& state) override;
  // Moves the marker to the meter's end.
  void ApplyValue(float value) override;

  virtual void SetBarDirection(bool horizontal, bool reverse);
  virtual void SetBarMargins(float left, float top, float right, float bottom);

  // The meter's rectangle in the gauge's space at value v (left, top, width,
  // height), as drawn.
  void MeterRect(float v, float& x, float& y, float& width, float& height) const;
  bool IsHorizontal() const { return mHorizontal; }
  bool IsReversed() const { return mReverse; }
  const Margins& GetMargins() const { return mMargins; }
  const std::shared_ptr<VSprite>& GetMarker() const { return mMarker; }
  const std::shared_ptr<TTexture>& GetMeterTexture() const { return mMeterTexture; }

 private:
  void ReadMeter(const VLuaTable& meter);

  bool mHorizontal = true;
  bool mReverse = false;
  Margins mMargins;
  std::shared_ptr<VSprite> mMarker;
  std::shared_ptr<TTexture> mMeterTexture;
  VDrawSpec mMeterState;
  std::unique_ptr<VSplit9Expander> mMeter;
};
