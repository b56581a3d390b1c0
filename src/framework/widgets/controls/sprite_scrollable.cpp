/*
 * Scrolls a content by moving one container node inside a clipped window. Ordinary children go
 * into the container, excepted names stay on the widget itself. A scroll ratio becomes a container
 * position through Travel and Placement, and GetScrollPosition turns the position back into a
 * ratio, so no ratio is stored. All of that rests on mContent, which UpdateScrollableArea
 * measures. Adding or removing scrolled children only starts the "container" update, and Update
 * does the measuring later.
 */
#include "framework/widgets/controls/sprite_scrollable.h"

#include <algorithm>

#include "framework/core/binding/lua_table.h"
#include "framework/scene/sprites/sprite.h"
#include "framework/widgets/description_keys.h"

VSpriteScrollable::VSpriteScrollable() { SetClipping(true); }

VSpriteScrollable::~VSpriteScrollable() {
  mExcept.clear();
  mContainer.reset();
}

VSceneNode* VSpriteScrollable::Create() { return new VSpriteScrollable(); }

std::shared_ptr<VSpriteScrollable> VSpriteScrollable::CastFrom(const NodePtr& node) {
  if (!node || !node->IsKindOf(TypeId())) return {};
  return std::static_pointer_cast<VSpriteScrollable>(node);
}

// The container is made once, so reading a second description keeps the one that already holds
// children. Names under "except" add to those read before; only entries with a number key and a
// string value count.
void VSpriteScrollable::ReadDescription(const VLuaTable& table) {
  VUISprite::ReadDescription(table);
  if (!mContainer) {
    mContainer = VSprite::CreateShared();
    // Straight onto the scrollable: the container never goes into itself.
    VUISprite::AddChild(mContainer);
  }
  if (const std::shared_ptr<VLuaTable> except = VDescriptionKeys(table).Table("except")) {
    std::shared_ptr<VLuaWrapper> key;
    std::shared_ptr<VLuaWrapper> value;
    while (except->Next(&key, &value)) {
      if (key->IsNumber() && value->IsString()) mExcept.insert(value->ToString());
    }
  }
}

void VSpriteScrollable::OnAddedToScene(const VLuaTable& table) {
  VUISprite::OnAddedToScene(table);
  if (mContainer) {
    // Declared children were added before they had names: the excepted ones
    // are lifted out now.
    const auto self = std::static_pointer_cast<VSpriteScrollable>(SelfPtr());
    const std::shared_ptr<VRemoveFromInterior> spider = VRemoveFromInterior::CreateShared(self);
    mContainer->ForEachDescendant(*spider, -1);
    // The walk only collects, and the nodes move after it has ended, so the tree does not change
    // while it is being visited. AddChild now sees the excepted name and puts the node on the
    // scrollable.
    for (const NodePtr& node : spider->Collected()) {
      RemoveChild(node);
      AddChild(node);
    }
  }
  UpdateScrollableArea();
  SetHScrollPosition(0.0f);
  SetVScrollPosition(0.0f);
}

bool VSpriteScrollable::VRemoveFromInterior::Visit(const std::shared_ptr<VSceneNode>& node) {
  if (node && mScrollable->IsExcluded(node->GetName())) mCollected.push_back(node);
  return true;
}

// A node without a name is never excepted, so it scrolls with the rest.
bool VSpriteScrollable::IsExcluded(const std::string& name) const {
  return !name.empty() && mExcept.count(TString(name.c_str())) != 0;
}

void VSpriteScrollable::AddChild(const NodePtr& child) {
  if (mContainer && child && !IsExcluded(child->GetName())) {
    mContainer->AddChild(child);
    StartUpdate(kContainerUpdate, 0, false);
    return;
  }
  VUISprite::AddChild(child);
}

// Tries the container first and falls back to the widget's own children, where the excepted ones
// live.
bool VSpriteScrollable::RemoveChild(const NodePtr& child) {
  if (mContainer && mContainer->RemoveChild(child)) {
    StartUpdate(kContainerUpdate, 0, false);
    return true;
  }
  return VUISprite::RemoveChild(child);
}

void VSpriteScrollable::RemoveAllChildren() {
  if (!mContainer) {
    VUISprite::RemoveAllChildren();
    return;
  }
  mContainer->RemoveAllChildren();
  StartUpdate(kContainerUpdate, 0, false);
}

void VSpriteScrollable::SetSize(int32_t width, int32_t height) {
  // The ratio must be read before the resize, because the travel depends on the widget's size.
  // Content 300 wide at ratio 0.5 stands 100 along in a window of 100; widened to 150, the travel
  // is 150 and it stands 75 along.
  const TVec2 position = GetScrollPosition();
  VUISprite::SetSize(width, height);
  SetScrollPosition(position.x, position.y);
}

bool VSpriteScrollable::Update(const TString& name, uint32_t now, uint32_t sinceLast,
                               uint32_t sinceStart) {
  if (name == kContainerUpdate) UpdateScrollableArea();
  return VUISprite::Update(name, now, sinceLast, sinceStart);
}

void VSpriteScrollable::UpdateScrollableArea() {
  const TRect old = mContent;
  if (mContainer) {
    // Measured where the container stands at scroll position 0 (its own
    // origin joined in), so the bounds do not depend on how far it has
    // scrolled; then the container keeps its place, pulled back into the
    // new travel when the content shrank.
    VDrawSpec unscrolled;
    unscrolled.SetTranslation(TVec2(0.0f, 0.0f) - mContainer->GetPosition());
    mContent = mContainer->GetAbsRect(unscrolled, -1);
    // The old position is read against the new bounds. With a window of 100 and the container
    // moved by 200, content shrinking from 300 to 200 leaves a travel of 100: the ratio clamps to
    // 1 and the move becomes 100.
    const TVec2 position = GetScrollPosition();
    SetScrollPosition(position.x, position.y);
  } else {
    mContent = TRect();
  }
  // Fired last, so a handler already reads the new bounds and position.
  if (!(mContent == old)) FireEvent("onscrollareachanged", "%m", static_cast<ILuaMappable*>(this));
}

TVec2 VSpriteScrollable::Travel() const {
  // Worked wide: sizes set by scripts may lie at either end of the range.
  const int64_t w = (int64_t{mContent.right} - mContent.left) - GetWidth();
  const int64_t h = (int64_t{mContent.bottom} - mContent.top) - GetHeight();
  return TVec2(static_cast<float>(std::max<int64_t>(w, 0)),
               static_cast<float>(std::max<int64_t>(h, 0)));
}

// Ratio 0 puts the content's start on the window's start, and larger ratios move the container
// backwards. Content from -20 to 280 in a window from 0 to 100 has a travel of 200: ratio 0 gives
// 20, ratio 1 gives -180.
TVec2 VSpriteScrollable::Placement(float x, float y) const {
  const TRect r = GetLocalRect();
  const TVec2 travel = Travel();
  const float cx = std::clamp(x, 0.0f, 1.0f);
  const float cy = std::clamp(y, 0.0f, 1.0f);
  return TVec2(static_cast<float>(int64_t{r.left} - mContent.left) - travel.x * cx,
               static_cast<float>(int64_t{r.top} - mContent.top) - travel.y * cy);
}

void VSpriteScrollable::SetScrollPosition(float x, float y) {
  if (mContainer) mContainer->SetPositionVec(Placement(x, y));
}

void VSpriteScrollable::SetHScrollPosition(float x) {
  if (mContainer) mContainer->SetPositionXY(Placement(x, 0.0f).x, mContainer->GetPosition().y);
}

void VSpriteScrollable::SetVScrollPosition(float y) {
  if (mContainer) mContainer->SetPositionXY(mContainer->GetPosition().x, Placement(0.0f, y).y);
}

TVec2 VSpriteScrollable::GetScrollPosition() const {
  if (!mContainer) return {};
  const TVec2 start = Placement(0.0f, 0.0f);
  const TVec2 travel = Travel();
  const TVec2 position = mContainer->GetPosition();
  const auto ratio = [](float moved, float span) {
    return span > 0.0f ? std::clamp(moved / span, 0.0f, 1.0f) : 0.0f;
  };
  return TVec2(ratio(start.x - position.x, travel.x), ratio(start.y - position.y, travel.y));
}

// Not clamped: a window of 100 over content of 400 gives 0.25, over content of 50 it gives 2.
TVec2 VSpriteScrollable::GetScrollRatios() const {
  const int32_t w = mContent.right - mContent.left;
  const int32_t h = mContent.bottom - mContent.top;
  return TVec2(w >= 1 ? static_cast<float>(GetWidth()) / static_cast<float>(w) : 0.0f,
               h >= 1 ? static_cast<float>(GetHeight()) / static_cast<float>(h) : 0.0f);
}
