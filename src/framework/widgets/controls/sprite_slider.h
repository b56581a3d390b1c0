#pragma once

#include <cstdint>
#include <memory>

#include "base/math/vec2.h"
#include "framework/widgets/drawing/ui_sprite.h"

class VSpriteButton;

// A value between 0 and 1 shown as the position of a knob along a track
// ("SpriteSlider"): a plain slider whose knob is dragged or whose track is
// pressed, or, in scrollbar mode, a scrollbar whose knob length shows the
// visible fraction (the page) and whose track steps by pages. Optional "up"
// and "down" buttons step by a page when clicked and by a tick, repeating,
// while held. Every change the user makes fires "onsliderchanged".
//
// The knob and the buttons are child nodes found by name ("knob", "up",
// "down"); a listener watches their pointer events. The slider's origin is
// its top-left corner, and positions along the track are measured from its
// left (horizontal) or top (vertical) edge. Main thread only.
class VSpriteSlider : public VUISprite {
 public:
  static constexpr const char* kTypeName = "SpriteSlider";
  static constexpr float kMinPage = 0.1f;

  class VSpriteSliderListener;

  VSpriteSlider();
  ~VSpriteSlider() override;

  static VSceneNode* Create();
  DECLARE_KIND_MADE_BY(VSpriteSlider, VUISprite, Create)
  static std::shared_ptr<VSpriteSlider> CastFrom(const NodePtr& node);

  void ReadDescription(const VLuaTable& table) override;
  // The parts and the listener, then "value" (without an event).
  void OnAddedToScene(const VLuaTable& table) override;
  void RegisterLuaMethods(VLuaMethodTable& methods) override;
  // A press on the track: a page towards the pointer (scrollbar) or the
  // value at the pointer (plain).
  void OnMouseDown(TVec2& pos, uint32_t buttons) override;
  void OnMouseDrag(TVec2& pos, uint32_t held) override;

  // Finds the knob and buttons (making a knob from the state block "knob"
  // when none is declared) and attaches the listener to them.
  virtual void InitParts(const VLuaTable& table);
  // Clamps to [0, 1] (no number: 0), places the knob, and fires
  // "onsliderchanged" when asked and the value changed.
  virtual void SetValue(float value, bool notify);
  virtual float GetValue() const { return mValue; }
  // Sets the value that puts the knob at a point of the slider's space.
  virtual void SetValueFromKnob(const TVec2& point);
  // Clamps the page to [0.1, 1] and places the knob again (no event).
  virtual void SetPageSize(float page);
  virtual void PageUp() { SetValue(mValue + mPage, true); }
  virtual void PageDown() { SetValue(mValue - mPage, true); }
  virtual void TickUp() { SetValue(mValue + mTick, true); }
  virtual void TickDown() { SetValue(mValue - mTick, true); }

  float GetPage() const { return mPage; }
  float GetTick() const { return mTick; }
  bool IsHorizontal() const { return mHorizontal; }
  bool IsScrollbar() const { return mScrollbar; }
  TVec2 GetMargins() const { return mMargins; }
  int32_t GetTickInterval() const { return mTickInterval; }
  int32_t GetTickDelay() const { return mTickDelay; }
  const std::shared_ptr<VUISprite>& GetKnob() const { return mKnob; }
  const std::shared_ptr<VSpriteButton>& GetUpButton() const { return mUp; }
  const std::shared_ptr<VSpriteButton>& GetDownButton() const { return mDown; }

 private:
  // The length of the track and the slider's thickness across it.
  float Length() const;
  float Thickness() const;
  float Track() const { return Length() - mMargins.x - mMargins.y; }
  float KnobLength() const { return mPage * Track(); }
  // The value at a point along the track (the knob's centre in scrollbar
  // mode). A track with no travel (no width, or a page of 1) answers 1 past
  // its start and 0 otherwise, without dividing.
  float ValueAt(float along) const;
  float Along(const TVec2& p) const { return mHorizontal ? p.x : p.y; }

  std::shared_ptr<VSpriteButton> mDown;
  std::shared_ptr<VSpriteButton> mUp;
  std::shared_ptr<VUISprite> mKnob;
  std::shared_ptr<VSpriteSliderListener> mListener;
  float mValue = 0.0f;
  float mTick = 0.05f;
  float mPage = 1.0f;
  TVec2 mMargins;
  TVec2 mKnobOffset;
  int32_t mTickInterval = 80;
  int32_t mTickDelay = 500;
  bool mHorizontal = true;
  bool mScrollbar = false;
};

// Watches the knob and the step buttons of a slider: knob drags move the
// value with the pointer (keeping the point where the knob was grabbed),
// button clicks step a page, and holding a button steps a tick every tick
// interval once the tick delay has passed (the click that ends such a hold
// adds no page). It never marks an event handled, and asks to be detached
// once its slider is gone.
class VSpriteSlider::VSpriteSliderListener : public VSceneListener {
 public:
  explicit VSpriteSliderListener(const std::shared_ptr<VSpriteSlider>& slider) : mSlider(slider) {}

  DECLARE_KIND_NAMED(VSpriteSliderListener, VSceneListener, "VSpriteSlider::VSpriteSliderListener")
  bool HandleEvent(const VSceneEvent& event, VDrawSpec& parentState,
                   const std::shared_ptr<VSceneNode>& node, bool& handled) override;

 private:
  std::weak_ptr<VSpriteSlider> mSlider;
  uint32_t mLastRepeat = 0;
  TVec2 mGrab;
  bool mRepeating = false;
};
