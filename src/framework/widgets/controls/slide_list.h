#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/platform/text/string.h"
#include "framework/widgets/drawing/ui_sprite.h"

class VIntegrator;

// A carousel ("SlideList"): its children are the items of a list laid out
// in one row (or column) at a fixed spacing, of which "numvisible" slots
// show. It moves by whole items, at once or with an eased slide, from Lua or
// from a back and a forward arrow button found by name in its modal scene
// (a held arrow repeats). During a slide, items standing partly outside the
// window are drawn fainter the further out they stand. Children on a
// negative layer are inactive: hidden and without a slot.
class VSlideList : public VUISprite {
 public:
  static constexpr const char* kTypeName = "SlideList";
  static constexpr const char* kMoveUpdate = "move";
  static constexpr const char* kRecalcUpdate = "recalc";
  static constexpr uint32_t kMoveInterval = 16;
  static constexpr int32_t kDefaultRepeatStart = 500;
  static constexpr int32_t kDefaultRepeatInterval = 100;

  class VSlideListener;

  VSlideList();
  ~VSlideList() override;

  static VSceneNode* Create();
  DECLARE_KIND_MADE_BY(VSlideList, VUISprite, Create)
  static std::shared_ptr<VSlideList> CastFrom(const NodePtr& node);

  void ReadDescription(const VLuaTable& table) override;
  // The arrow buttons and the repeat times; makes the listener, which the
  // items added from then on get too (those declared inside the list do not).
  void OnAddedToScene(const VLuaTable& table) override;
  void RegisterLuaMethods(VLuaMethodTable& methods) override;
  void AddChild(const NodePtr& child) override;
  bool RemoveChild(const NodePtr& child) override;
  // Empties the list and goes back to the top.
  void RemoveAllChildren() override;
  void MarkResort() override;
  void OnUpdateClockSet(TClock* clock) override;
  bool Update(const TString& name, uint32_t now, uint32_t sinceLast, uint32_t sinceStart) override;

  virtual void RecountActive();
  // Places the items at the current scroll value and shows those in the
  // window.
  virtual void RepositionSprites();
  virtual bool CanScrollBack();
  virtual bool CanScrollForward();
  virtual void ScrollBack(bool animate);
  virtual void ScrollForward(bool animate);
  virtual void ScrollToEnd(bool animate);
  virtual void ScrollToStart(bool animate);
  // Brings the item `index` (clamped to the valid tops) into the first slot;
  // an animated move fires "onindexchanged" when it comes to rest.
  virtual void ScrollToIndex(int32_t index, bool animate);
  // Scrolls to the first child of that name, by its place among the items.
  virtual void ScrollToChild(const std::string& name, bool animate);
  virtual int32_t GetTopIndex() const { return mTop; }
  virtual int32_t GetNumActive();

  int32_t GetNumVisible() const { return mVisible; }
  float GetSpacing() const { return mSpacing; }
  bool IsHorizontal() const { return mHorizontal; }
  float GetScrollValue() const;
  const std::shared_ptr<VSlideListener>& GetListener() const { return mListener; }

 private:
  // Whether a child takes a slot: a 2-D node on layer 0 or above.
  static bool IsActiveItem(const NodePtr& child);
  // Looks the named arrow buttons up in the enclosing modal scene and gives
  // the ones found the listener. Called when the list joins its scene and
  // again at its next layout, so arrows declared after the list count too.
  void FindButtons();

  int32_t mTop = 0;
  int32_t mVisible = 0;
  int32_t mActive = 0;
  float mSpacing = 0.0f;
  float mTime = 0.0f;
  bool mHorizontal = true;
  bool mRecount = false;
  TString mEasing;
  TString mBackName;
  TString mForwardName;
  int32_t mRepeatStart = kDefaultRepeatStart;
  int32_t mRepeatInterval = kDefaultRepeatInterval;
  std::shared_ptr<VIntegrator> mScroll;
  std::shared_ptr<VSlideListener> mListener;
};

// Watches the arrow buttons (a click steps once on release; a held button
// steps after the repeat start, then every repeat interval) and the items
// (their alpha fades with the part of their slot outside the window while
// they draw). It never marks an event handled, and asks to be detached once
// its list is gone.
class VSlideList::VSlideListener : public VSceneListener {
 public:
  VSlideListener(const std::shared_ptr<VSlideList>& list, const NodePtr& back,
                 const NodePtr& forward, uint32_t repeatStart, uint32_t repeatInterval)
      : mList(list),
        mBack(back),
        mForward(forward),
        mRepeatStart(repeatStart),
        mRepeatInterval(repeatInterval) {}
  static std::shared_ptr<VSlideListener> CreateShared(const std::shared_ptr<VSlideList>& list,
                                                      const NodePtr& back, const NodePtr& forward,
                                                      uint32_t repeatStart,
                                                      uint32_t repeatInterval) {
    return std::make_shared<VSlideListener>(list, back, forward, repeatStart, repeatInterval);
  }

  DECLARE_KIND_NAMED(VSlideListener, VSceneListener, "VSlideList::VSlideListener")
  bool HandleEvent(const VSceneEvent& event, VDrawSpec& parentState,
                   const std::shared_ptr<VSceneNode>& node, bool& handled) override;

  NodePtr GetBackButton() const { return mBack.lock(); }
  NodePtr GetForwardButton() const { return mForward.lock(); }
  void SetBackButton(const NodePtr& node) { mBack = node; }
  void SetForwardButton(const NodePtr& node) { mForward = node; }
  void SetRepeatTimes(uint32_t start, uint32_t interval) {
    mRepeatStart = start;
    mRepeatInterval = interval;
  }

 private:
  void HandleArrow(const VSceneEvent& event, VSlideList& list, bool back);
  void HandleItem(const VSceneEvent& event, VSlideList& list, const NodePtr& node);

  std::weak_ptr<VSlideList> mList;
  // Weak: the buttons hold this listener, which must not keep them alive.
  std::weak_ptr<VSceneNode> mBack;
  std::weak_ptr<VSceneNode> mForward;
  uint32_t mRepeatStart;
  uint32_t mRepeatInterval;
  uint32_t mLastStep = 0;
  float mSavedAlpha = 0.0f;
};
