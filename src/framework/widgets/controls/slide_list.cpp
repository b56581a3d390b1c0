/*
 * Lays the active children out in a row or column and moves them by changing one scroll value,
 * which is 0 at the start and falls by the spacing for each item scrolled past. ScrollToIndex sets
 * the target top item at once and either jumps there or starts a slide; the move update then
 * repositions the items until the slide rests. Changes to the children just mark the count as
 * stale and ask for a recalc update. The listener turns arrow events into scroll steps and fades
 * items at the window's edges while they draw.
 */
#include "framework/widgets/controls/slide_list.h"

#include <cmath>

#include "framework/core/binding/lua_table.h"
#include "framework/core/events/integrator.h"
#include "framework/core/events/motion_delta.h"
#include "framework/core/services/hadex.h"
#include "framework/scene/manager/scene_modal.h"
#include "framework/scene/nodes/script_place.h"
#include "framework/scene/nodes/v2d_node.h"
#include "framework/widgets/description_keys.h"

namespace {

// The highest event type, inclusive, that HandleEvent passes on to HandleArrow.
constexpr int32_t kSlideListLastMouseEvent = 49;

}  // namespace

VSlideList::VSlideList() : mScroll(VIntegrator::Create(nullptr, 0.0f)) {}

VSlideList::~VSlideList() {
  // Arrows and items may still share ownership of the listener, so it is told to end before this
  // reference is dropped.
  if (mListener) mListener->Destroy();
  mListener.reset();
  mScroll.reset();
  mEasing = TString();
}

VSceneNode* VSlideList::Create() { return new VSlideList(); }

std::shared_ptr<VSlideList> VSlideList::CastFrom(const NodePtr& node) {
  if (!node || !node->IsKindOf(TypeId())) return {};
  return std::static_pointer_cast<VSlideList>(node);
}

// Has to agree with the layer test in RepositionSprites: if one counted a child that the other
// skipped, the last valid top would no longer match the slots laid out.
bool VSlideList::IsActiveItem(const NodePtr& child) {
  return child && child->GetSortKey() >= 0.0f && V2DNode::CastFrom(child) != nullptr;
}

void VSlideList::ReadDescription(const VLuaTable& table) {
  VUISprite::ReadDescription(table);
  const VDescriptionKeys keys(table);
  mHorizontal = keys.Bool("horizontal", mHorizontal);
  mSpacing = keys.Float("spacing", mSpacing);
  mVisible = keys.Int("numvisible", mVisible);
  mTime = keys.Float("time", mTime);
  mEasing = keys.String("func", mEasing.IsEmpty() ? TString("linear") : mEasing);
  WarnOfNoEasingCurve(table.GetState(), "the SlideList's func", mEasing);
}

void VSlideList::OnAddedToScene(const VLuaTable& table) {
  VUISprite::OnAddedToScene(table);
  const VDescriptionKeys keys(table);
  // A table run on the list later (a script adding rows with RunTable) comes
  // through here again: the keys it leaves out keep their values, and the
  // listener the arrows and the items already hold stays theirs.
  const TString backName = keys.String("back_button", mBackName);
  const TString forwardName = keys.String("forward_button", mForwardName);
  mRepeatStart = keys.Int("tick_start", mRepeatStart);
  mRepeatInterval = keys.Int("tick_interval", mRepeatInterval);
  if (!mListener) {
    // Both arrows start as null; FindButtons fills them in below or at a later recalc.
    mListener = VSlideListener::CreateShared(std::static_pointer_cast<VSlideList>(SelfPtr()),
                                             nullptr, nullptr, static_cast<uint32_t>(mRepeatStart),
                                             static_cast<uint32_t>(mRepeatInterval));
  } else {
    mListener->SetRepeatTimes(static_cast<uint32_t>(mRepeatStart),
                              static_cast<uint32_t>(mRepeatInterval));
    // Arrows named anew replace the old ones.
    if (!(backName == mBackName)) {
      // The listener is taken off the old arrow while it can still be reached through
      // GetBackButton. Clearing the entry afterwards is what makes FindButtons search for the new
      // name.
      if (const NodePtr old = mListener->GetBackButton()) old->RemoveSceneListener(mListener);
      mListener->SetBackButton(nullptr);
    }
    if (!(forwardName == mForwardName)) {
      if (const NodePtr old = mListener->GetForwardButton()) old->RemoveSceneListener(mListener);
      mListener->SetForwardButton(nullptr);
    }
  }
  // Stored after the comparisons above, which need the old names, and before FindButtons, which
  // reads the new ones.
  mBackName = backName;
  mForwardName = forwardName;
  FindButtons();
  StartUpdate(kRecalcUpdate, 0, false);
}

void VSlideList::FindButtons() {
  if (!mListener) return;
  // An arrow is wanted while it has a name and no living button. The listener holds its arrows
  // weakly, so one that was destroyed is looked for again at the next recalc.
  const bool wantBack = !mBackName.IsEmpty() && !mListener->GetBackButton();
  const bool wantForward = !mForwardName.IsEmpty() && !mListener->GetForwardButton();
  if (!wantBack && !wantForward) return;
  const NodePtr modal = FindParentOfKind(VSceneModal::TypeId(), "");
  if (!modal) return;
  if (wantBack) {
    if (const NodePtr back = modal->FindChildByName(mBackName.CStr(), -1)) {
      mListener->SetBackButton(back);
      back->AddSceneListener(mListener);
    }
  }
  if (wantForward) {
    if (const NodePtr forward = modal->FindChildByName(mForwardName.CStr(), -1)) {
      mListener->SetForwardButton(forward);
      forward->AddSceneListener(mListener);
    }
  }
}

void VSlideList::AddChild(const NodePtr& child) {
  VUISprite::AddChild(child);
  // The parent is checked after the base call, so a child that did not end up in this list gets no
  // listener.
  if (mListener && child && child->GetParent().get() == this) child->AddSceneListener(mListener);
  mRecount = true;
  StartUpdate(kRecalcUpdate, 0, false);
}

bool VSlideList::RemoveChild(const NodePtr& child) {
  StartUpdate(kRecalcUpdate, 0, false);
  // Marked rather than counted here, because the child is still in the list until the base call
  // below.
  mRecount = true;
  if (mListener && child) child->RemoveSceneListener(mListener);
  return VUISprite::RemoveChild(child);
}

void VSlideList::RemoveAllChildren() {
  if (mListener) {
    for (const NodePtr& child : GetChildren()) child->RemoveSceneListener(mListener);
  }
  VUISprite::RemoveAllChildren();
  mTop = 0;
  mActive = 0;
  // Back to the top: a list refilled later starts with its first item in
  // the first slot rather than from where the old items stood.
  mScroll->SetValue(0.0f);
}

void VSlideList::MarkResort() {
  VUISprite::MarkResort();
  // The sort key decides whether a child is active, so a new order can mean a new count.
  mRecount = true;
  StartUpdate(kRecalcUpdate, 0, false);
}

void VSlideList::OnUpdateClockSet(TClock* clock) {
  VUISprite::OnUpdateClockSet(clock);
  if (mScroll) mScroll->SetClock(clock);
}

bool VSlideList::Update(const TString& name, uint32_t now, uint32_t sinceLast,
                        uint32_t sinceStart) {
  if (name == kMoveUpdate) {
    // Placed before the test for movement, so the last pass puts the items at their resting
    // position before the event goes out.
    RepositionSprites();
    if (mScroll->IsMoving()) return true;
    FireEvent("onindexchanged", "%m%i", static_cast<ILuaMappable*>(this), mTop);
    return false;
  }
  if (name == kRecalcUpdate) {
    FindButtons();
    RepositionSprites();
    return false;
  }
  return VUISprite::Update(name, now, sinceLast, sinceStart);
}

void VSlideList::RecountActive() {
  mRecount = false;
  mActive = 0;
  for (const NodePtr& child : GetChildren()) {
    if (IsActiveItem(child)) ++mActive;
  }
}

int32_t VSlideList::GetNumActive() {
  if (mRecount) RecountActive();
  return mActive;
}

float VSlideList::GetScrollValue() const { return mScroll->GetValue(false); }

bool VSlideList::CanScrollBack() { return mTop - 1 >= 0; }

// With 10 active items and 4 slots the last valid top is 6: from top 5 a step is allowed (6 <= 6),
// from 6 it is not.
bool VSlideList::CanScrollForward() { return mTop + 1 <= GetNumActive() - mVisible; }

void VSlideList::ScrollBack(bool animate) {
  if (CanScrollBack()) ScrollToIndex(mTop - 1, animate);
}

void VSlideList::ScrollForward(bool animate) {
  if (CanScrollForward()) ScrollToIndex(mTop + 1, animate);
}

void VSlideList::ScrollToEnd(bool animate) { ScrollToIndex(GetNumActive() - mVisible, animate); }

void VSlideList::ScrollToStart(bool animate) { ScrollToIndex(0, animate); }

void VSlideList::ScrollToIndex(int32_t index, bool animate) {
  if (mRecount) RecountActive();
  const int32_t last = mActive - mVisible;
  if (index > last) {
    index = last;
  } else if (index < 0) {
    index = 0;
  }
  // Already the target, even if the slide towards it is still under way: nothing moves and no
  // event is started.
  if (index == mTop) return;
  if (animate) {
    // Relative to the target top, not to what is on screen, so quick steps add up. With spacing
    // 50, going from top 2 to 5 adds -150, which takes the scroll value from -100 to -250.
    const float distance = -static_cast<float>(index - mTop) * mSpacing;
    mScroll->AddDelta(VMotorDelta::Create(mTime, 0.0f, distance, mEasing));
    mScroll->ResetTime();
    StartUpdate(kMoveUpdate, kMoveInterval, true);
  } else {
    mScroll->Settle();
    mScroll->SetValue(-mSpacing * static_cast<float>(index));
  }
  mTop = index;
  // Also corrects the top: with fewer items than slots the last top is negative, and this call
  // sets it back to 0.
  RepositionSprites();
}

void VSlideList::ScrollToChild(const std::string& name, bool animate) {
  // Sorted first, so that places are counted in the order RepositionSprites uses. Inactive
  // children do not advance the index; an unknown name scrolls nowhere.
  ResortChildren();
  int32_t index = 0;
  for (const NodePtr& child : GetChildren()) {
    if (child->GetName() == name) {
      ScrollToIndex(index, animate);
      return;
    }
    if (IsActiveItem(child)) ++index;
  }
}

void VSlideList::RepositionSprites() {
  if (mRecount) RecountActive();
  if (mActive <= mVisible) {
    mTop = 0;
    mScroll->Settle();
    mScroll->SetValue(0.0f);
  } else if (mTop > mActive - mVisible) {
    // Items went away below the window: with 4 slots, top 5 and 5 items left, the top becomes 1.
    mTop = mActive - mVisible;
    mScroll->Settle();
    mScroll->SetValue(-mSpacing * static_cast<float>(mTop));
  }
  ResortChildren();
  const TRect r = GetLocalRect();
  int32_t i = 0;
  // A copy, so the loop stays valid if a call below changes the list of children.
  const std::list<NodePtr> children = GetChildren();
  for (const NodePtr& child : children) {
    const std::shared_ptr<V2DNode> item = V2DNode::CastFrom(child);
    if (!item) continue;
    if (item->GetLayer() < 0.0f) {
      item->SetVisible(false);
      continue;
    }
    const float p = mScroll->GetValue(false) + static_cast<float>(i) * mSpacing;
    if (mHorizontal) {
      item->SetPositionXY(static_cast<float>(r.left) + p, 0.0f);
    } else {
      item->SetPositionXY(0.0f, static_cast<float>(r.top) + p);
    }
    // Both bounds are strict. With spacing 50, 3 slots and scroll -100, item 1 stands at -50 and
    // is hidden, items 2 to 4 stand at 0 to 100 and show, and item 5 at 150 is hidden.
    item->SetVisible(-mSpacing < p && p < static_cast<float>(mVisible) * mSpacing);
    ++i;
  }
  // Items may have moved under a resting pointer, so a mouse move is simulated.
  const std::shared_ptr<VSceneContext> context = GetSceneContext();
  if (context && context->core) context->core->FakeMouseMove();
}

// The listener.

bool VSlideList::VSlideListener::HandleEvent(const VSceneEvent& event, VDrawSpec& parentState,
                                             const std::shared_ptr<VSceneNode>& node,
                                             bool& handled) {
  (void)handled;
  const std::shared_ptr<VSlideList> list = mList.lock();
  if (!list) return false;
  const NodePtr back = mBack.lock();
  const NodePtr forward = mForward.lock();
  // The null test matters: an arrow that is not set locks to null and would otherwise equal a null
  // node.
  if (node && (node == back || node == forward)) {
    if (event.type >= 1 && event.type <= kSlideListLastMouseEvent)
      HandleArrow(event, *list, node == back);
    return true;
  }
  if (event.Is(SceneEventType::kPreRender) || event.Is(SceneEventType::kPostRender)) {
    const std::shared_ptr<V2DNode> item = V2DNode::CastFrom(node);
    if (!item) return true;
    if (event.Is(SceneEventType::kPostRender)) {
      item->SetAlpha(mSavedAlpha);
      return true;
    }
    // One field serves all the items, so an item's post-render has to come before the next item's
    // pre-render, or the wrong alpha is restored.
    mSavedAlpha = item->GetAlpha();
    const TRect r = list->GetLocalRect();
    const float d = list->IsHorizontal() ? item->GetPosition().x - static_cast<float>(r.left)
                                         : item->GetPosition().y - static_cast<float>(r.top);
    const float spacing = list->GetSpacing();
    const float lastSlot = static_cast<float>(list->GetNumVisible() - 1) * spacing;
    float factor = 1.0f;
    if (d < 0.0f) {
      // The factor is the share of the slot still inside the window. With spacing 50 and 3 slots
      // the last slot is at 100: an item at -20 gets 0.6, one at 130 gets 0.4.
      factor = d / spacing + 1.0f;
    } else if (d > lastSlot) {
      factor = 1.0f - std::fabs(d - lastSlot) / spacing;
    }
    item->SetAlpha(factor * mSavedAlpha);
    // The item's drawing state was combined before this event: fade it too,
    // so the item and the children drawn over it show the lowered alpha.
    parentState.tint.a *= factor;
  }
  return true;
}

void VSlideList::VSlideListener::HandleArrow(const VSceneEvent& event, VSlideList& list,
                                             bool back) {
  bool step = false;
  switch (static_cast<SceneEventType>(event.type)) {
    // Zero means that this press has not stepped yet, which is why a release steps after a short
    // click but not after a hold that has already repeated.
    case SceneEventType::kMouseDown: mLastStep = 0; break;
    case SceneEventType::kMouseUp: step = mLastStep == 0; break;
    case SceneEventType::kMouseDownTick: {
      // For a tick, flags is read as the time held. With start 500 and interval 100, a tick at 510
      // steps, one at 600 does not (90 since the last step), and one at 620 does.
      const uint32_t held = event.flags;
      step = (mLastStep == 0 && held > mRepeatStart) ||
             (mLastStep > 0 && held - mLastStep > mRepeatInterval);
      break;
    }
    default: break;
  }
  if (!step) return;
  if (back) {
    list.ScrollBack(true);
  } else {
    list.ScrollForward(true);
  }
  // Recorded even when the list could not scroll further, so a press held at the end keeps the
  // same rhythm.
  mLastStep = event.flags;
}
