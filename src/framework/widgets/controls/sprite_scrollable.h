#pragma once

#include <memory>
#include <set>
#include <vector>

#include "base/math/rect.h"
#include "base/math/vec2.h"
#include "core/platform/text/string.h"
#include "framework/widgets/drawing/ui_sprite.h"

class VSprite;

// A clipped window onto a larger content ("SpriteScrollable"): the children
// declared inside it go into one inner node, the container, which the
// scrollable moves inside its own rectangle; the children named under
// "except" stay on the scrollable and do not scroll. Scripts scroll it with
// ratios from 0 (content's start at the window's start) to 1 (content's end
// at the window's end) and read the visible fraction of each axis; the
// event "onscrollareachanged" tells them when the content's bounds changed.
// The content is measured once per frame after its children change.
class VSpriteScrollable : public VUISprite {
 public:
  static constexpr const char* kTypeName = "SpriteScrollable";
  static constexpr const char* kContainerUpdate = "container";

  class VRemoveFromInterior;

  VSpriteScrollable();
  ~VSpriteScrollable() override;

  static VSceneNode* Create();
  DECLARE_KIND_MADE_BY(VSpriteScrollable, VUISprite, Create)
  static std::shared_ptr<VSpriteScrollable> CastFrom(const NodePtr& node);

  void ReadDescription(const VLuaTable& table) override;
  // Lifts the excepted children out of the container, measures the content
  // and scrolls to the start.
  void OnAddedToScene(const VLuaTable& table) override;
  void RegisterLuaMethods(VLuaMethodTable& methods) override;
  // Children go into the container unless their name is excepted.
  void AddChild(const NodePtr& child) override;
  bool RemoveChild(const NodePtr& child) override;
  // Empties the container; the excepted children stay.
  void RemoveAllChildren() override;
  // Resizes and keeps the scroll position.
  void SetSize(int32_t width, int32_t height) override;
  bool Update(const TString& name, uint32_t now, uint32_t sinceLast, uint32_t sinceStart) override;

  virtual bool IsExcluded(const std::string& name) const;
  // Measures the content again, keeps the view at its scroll position, and
  // fires "onscrollareachanged" when the bounds changed.
  virtual void UpdateScrollableArea();
  virtual void SetScrollPosition(float x, float y);
  virtual void SetHScrollPosition(float x);
  virtual void SetVScrollPosition(float y);
  // The container's placement as the ratios SetScrollPosition takes; 0 on
  // an axis without travel.
  virtual TVec2 GetScrollPosition() const;
  // Visible size over content size per axis; 0 for an empty axis.
  virtual TVec2 GetScrollRatios() const;

  const TRect& GetContentRect() const { return mContent; }
  const std::shared_ptr<VSprite>& GetContainer() const { return mContainer; }

 private:
  // How far the content can move along each axis.
  TVec2 Travel() const;
  // The container's position for a ratio on each axis (clamped to 0..1).
  TVec2 Placement(float x, float y) const;

  std::shared_ptr<VSprite> mContainer;
  TRect mContent;
  std::set<TString> mExcept;
};

// Collects the nodes of the container's subtree whose names are excepted.
class VSpriteScrollable::VRemoveFromInterior : public VSceneSpider {
 public:
  explicit VRemoveFromInterior(const std::shared_ptr<VSpriteScrollable>& scrollable)
      : mScrollable(scrollable) {}
  static std::shared_ptr<VRemoveFromInterior> CreateShared(
      const std::shared_ptr<VSpriteScrollable>& scrollable) {
    return std::make_shared<VRemoveFromInterior>(scrollable);
  }

  DECLARE_KIND_NAMED(VRemoveFromInterior, VSceneSpider, "VSpriteScrollable::VRemoveFromInterior")
  bool Visit(const std::shared_ptr<VSceneNode>& node) override;
  const std::vector<std::shared_ptr<VSceneNode>>& Collected() const { return mCollected; }

 private:
  std::shared_ptr<VSpriteScrollable> mScrollable;
  std::vector<std::shared_ptr<VSceneNode>> mCollected;
};
