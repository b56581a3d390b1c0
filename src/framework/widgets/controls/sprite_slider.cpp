/*
 * Turns a value from 0 to 1 into a knob position and pointer positions back into a value. SetValue
 * is where the value is clamped, the knob placed and the event fired; dragging, pressing, paging
 * and ticking all end there. ValueAt is the inverse of its placement formula, so the two must
 * change together. The listener on the knob and buttons translates their pointer events into calls
 * on the slider, while presses on the track arrive through OnMouseDown and OnMouseDrag.
 */
#include "framework/widgets/controls/sprite_slider.h"

#include <algorithm>
#include <cmath>

#include "base/math/matrix4.h"
#include "framework/core/binding/lua_table.h"
#include "framework/widgets/controls/sprite_button.h"
#include "framework/widgets/description_keys.h"

namespace {

// Event types from 1 up to this one are treated as carrying a pointer position in HandleEvent.
constexpr int32_t kLastMouseEvent = 49;

std::shared_ptr<VUISprite> AsUISprite(const VSceneNode::NodePtr& node) {
  if (!node || !node->IsKindOf(VUISprite::TypeId())) return {};
  return std::static_pointer_cast<VUISprite>(node);
}

}  // namespace

VSpriteSlider::VSpriteSlider() {
  SetHitTest(true, true);
  // The track image is stretched to the slider's size, from its top-left.
  SetDoSplit9(true);
  SetRegPosition(true, 0.0f, 0.0f);
}

VSpriteSlider::~VSpriteSlider() = default;

VSceneNode* VSpriteSlider::Create() { return new VSpriteSlider(); }

std::shared_ptr<VSpriteSlider> VSpriteSlider::CastFrom(const NodePtr& node) {
  if (!node || !node->IsKindOf(TypeId())) return {};
  return std::static_pointer_cast<VSpriteSlider>(node);
}

// Missing keys keep the current settings. A "margin" key sets both ends of the track and makes
// "margin1" and "margin2" ignored.
void VSpriteSlider::ReadDescription(const VLuaTable& table) {
  VUISprite::ReadDescription(table);
  const VDescriptionKeys keys(table);
  mHorizontal = keys.Bool("horizontal", mHorizontal);
  if (keys.Has("margin")) {
    const float margin = keys.Float("margin", 0.0f);
    mMargins = TVec2(margin, margin);
  } else {
    mMargins = TVec2(keys.Float("margin1", mMargins.x), keys.Float("margin2", mMargins.y));
  }
  // Stored as given: only SetPageSize clamps.
  mPage = keys.Float("page", mPage);
  mTick = keys.Float("tick", mTick);
  mTickInterval = keys.Int("tick_interval", mTickInterval);
  mTickDelay = keys.Int("tick_delay", mTickDelay);
  mScrollbar = keys.Bool("scrollbar", mScrollbar);
}

void VSpriteSlider::OnAddedToScene(const VLuaTable& table) {
  VUISprite::OnAddedToScene(table);
  // The parts come first: SetValue can only place a knob that has been found or made.
  InitParts(table);
  SetValue(VDescriptionKeys(table).Float("value", mValue), false);
}

void VSpriteSlider::InitParts(const VLuaTable& table) {
  mUp = VSpriteButton::CastFrom(FindChildByName("up", -1));
  mDown = VSpriteButton::CastFrom(FindChildByName("down", -1));
  mKnob = AsUISprite(FindChildByName("knob", -1));
  const VDescriptionKeys keys(table);
  mKnobOffset = TVec2(keys.Float("knobx", 0.0f), keys.Float("knoby", 0.0f));
  if (!mKnob && HasBlock("knob")) {
    const std::shared_ptr<VSpriteButton> knob = VSpriteButton::CreateShared();
    knob->SetName("knob");
    knob->ReadStateBlocks(GetBlock("knob"));
    AddChild(knob);
    knob->ApplyBlock("knob", "default", "default");
    mKnob = knob;
  }
  // One listener serves all three parts and tells them apart by node. It holds the slider weakly,
  // since the slider owns it and a strong pointer back would keep both alive for good.
  if (!mListener) {
    mListener =
        std::make_shared<VSpriteSliderListener>(std::static_pointer_cast<VSpriteSlider>(SelfPtr()));
  }
  for (const NodePtr& part : {NodePtr(mUp), NodePtr(mDown), NodePtr(mKnob)}) {
    if (part) part->AddSceneListener(mListener);
  }
  if (mScrollbar && mKnob) {
    mKnob->SetDoSplit9(true);
    mKnob->SetRegPosition(false, 0.0f, 0.0f);
  }
}

float VSpriteSlider::Length() const {
  return static_cast<float>(mHorizontal ? GetWidth() : GetHeight());
}

float VSpriteSlider::Thickness() const {
  return static_cast<float>(mHorizontal ? GetHeight() : GetWidth());
}

void VSpriteSlider::SetValue(float value, bool notify) {
  const float old = mValue;
  // NaN is tested apart because std::clamp would pass it through, and it would then spread into
  // the knob's position.
  mValue = std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, 1.0f);
  if (mKnob) {
    const float track = Track();
    const float across = Thickness() / 2.0f;
    float along = 0.0f;
    float crossways = across;
    if (mScrollbar) {
      const float length = KnobLength();
      const auto knobLength = static_cast<int32_t>(length);
      const auto thickness = static_cast<int32_t>(Thickness());
      if (mHorizontal) {
        mKnob->SetSize(knobLength, thickness);
      } else {
        mKnob->SetSize(thickness, knobLength);
      }
      // Places the knob's centre, so half its length is added. With a margin of 10, a track of 200
      // and a page of 0.25 the knob is 50 long, and its centre runs from 35 at value 0 to 185 at
      // value 1, which keeps both ends on the track.
      along = mMargins.x + length / 2.0f + mValue * track * (1.0f - mPage);
    } else {
      along = mValue * track + mMargins.x + Along(mKnobOffset);
      crossways += mHorizontal ? mKnobOffset.y : mKnobOffset.x;
    }
    if (mHorizontal) {
      mKnob->SetPositionXY(along, crossways);
    } else {
      mKnob->SetPositionXY(crossways, along);
    }
  }
  // Compares the clamped value, so pushing further at either end of the track fires nothing. The
  // knob has already moved when the event goes out.
  if (notify && mValue != old)
    FireEvent("onsliderchanged", "%m%f", static_cast<ILuaMappable*>(this), mValue);
}

// Undoes the placement in SetValue. With a margin of 10, a track of 200 and a page of 0.25, a
// point at 110 lies 75 past the first centre at 35, and 75 / 150 gives 0.5. The result may fall
// outside 0 to 1; SetValue clamps it.
float VSpriteSlider::ValueAt(float along) const {
  const float track = Track();
  float fromStart = along - mMargins.x;
  float travel = track;
  if (mScrollbar) {
    fromStart -= KnobLength() / 2.0f;
    travel = track * (1.0f - mPage);
  }
  if (!(travel > 0.0f)) return fromStart > 0.0f ? 1.0f : 0.0f;
  return fromStart / travel;
}

void VSpriteSlider::SetValueFromKnob(const TVec2& point) {
  // The knob is drawn at its offset from the value's point; taking the
  // offset off again keeps a dragged knob under the pointer.
  const float along = mScrollbar ? Along(point) : Along(point) - Along(mKnobOffset);
  SetValue(ValueAt(along), true);
}

void VSpriteSlider::SetPageSize(float page) {
  // Written as a negated comparison so that NaN also ends at the minimum.
  mPage = !(page >= kMinPage) ? kMinPage : std::min(page, 1.0f);
  SetValue(mValue, false);
}

void VSpriteSlider::OnMouseDown(TVec2& pos, uint32_t buttons) {
  (void)buttons;
  if (mScrollbar) {
    // Without a knob there is nothing to step towards.
    if (!mKnob) return;
    // In scrollbar mode the knob's position is its centre, so a press beyond the centre pages up
    // and one at or before it pages down.
    if (Along(pos) > Along(mKnob->GetPosition())) {
      PageUp();
    } else {
      PageDown();
    }
    return;
  }
  SetValue(ValueAt(Along(pos)), true);
}

void VSpriteSlider::OnMouseDrag(TVec2& pos, uint32_t held) {
  (void)held;
  if (!mScrollbar) SetValue(ValueAt(Along(pos)), true);
}

// The listener.


bool VSpriteSlider::VSpriteSliderListener::HandleEvent(const VSceneEvent& event,
                                                       VDrawSpec& parentState,
                                                       const std::shared_ptr<VSceneNode>& node,
                                                       bool& handled) {
  (void)handled;
  const std::shared_ptr<VSpriteSlider> slider = mSlider.lock();
  if (!slider) return false;
  TVec2 rel;
  if (event.type >= 1 && event.type <= kLastMouseEvent) {
    // The pointer is measured from the origin of the state handed in, so the grab point and later
    // drag points are in the same space and can be subtracted.
    const TVec3 origin = TMatrix4::TransformPoint(TVec3(0.0f, 0.0f, 0.0f), parentState.transform);
    rel = TVec2(static_cast<float>(event.x) - origin.x, static_cast<float>(event.y) - origin.y);
  }
  const bool onKnob = node && node == slider->mKnob;
  const bool onDown = node && node == slider->mDown;
  const bool onUp = node && node == slider->mUp;
  switch (static_cast<SceneEventType>(event.type)) {
    case SceneEventType::kMouseDown:
      if (onKnob) mGrab = rel;
      break;
    case SceneEventType::kMouseUp: mLastRepeat = 0; break;
    case SceneEventType::kMouseClick:
      // The click that ends a repeating hold is used up here to clear the flag; otherwise letting
      // go would add a page to the ticks.
      if (mRepeating) {
        mRepeating = false;
      } else if (onDown) {
        slider->PageDown();
      } else if (onUp) {
        slider->PageUp();
      }
      break;
    case SceneEventType::kMouseDrag:
      // Moves the knob by how far the pointer has left the grab point: a knob at 40, grabbed at 3
      // and now dragged at 13, goes to 50.
      if (onKnob) slider->SetValueFromKnob(slider->mKnob->GetPosition() + rel - mGrab);
      break;
    case SceneEventType::kMouseDownTick: {
      const uint32_t held = event.flags;
      if (onDown || onUp) {
        // With a delay of 500 and an interval of 80, the first tick comes once the held time
        // exceeds 500, say at 501, and the next once it exceeds 581. After the first, mRepeating
        // bypasses the delay and only the interval counts.
        if (held - mLastRepeat > static_cast<uint32_t>(slider->mTickDelay) || mRepeating) {
          mRepeating = true;
          if (held - mLastRepeat > static_cast<uint32_t>(slider->mTickInterval)) {
            mLastRepeat = held;
            if (onDown) {
              slider->TickDown();
            } else {
              slider->TickUp();
            }
          }
        }
      } else {
        // Away from the buttons the reference time follows the held time, so the delay is counted
        // from here and not from the press.
        mLastRepeat = held;
      }
      break;
    }
    default: break;
  }
  return true;
}
