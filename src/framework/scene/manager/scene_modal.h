#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>

#include "core/platform/tasks/clock.h"
#include "framework/scene/nodes/scene_node.h"

class IFrameworkPlatform;
class ISceneRenderer;
class VLuaMethodTable;
class VLuaTable;

// The root of one screen layer: the scene manager keeps a stack of them and
// one more as the overlay. Its children are scene windows (nodes with a
// window pass). It runs its subtree on a clock of its own, paused while the
// layer is covered (unless told not to pause), can restrict mouse input to a
// set of exclusive nodes or lock it down, and remembers a default focus and
// the node that the Enter key clicks.
class VSceneModal : public VSceneNode {
 public:
  using ModalPtr = std::shared_ptr<VSceneModal>;

  // A new modal named "__<serial>" with a paused clock. `platform` gives the
  // display size for the layer's rectangle (null: an empty rectangle).
  static ModalPtr CreateShared(IFrameworkPlatform* platform = nullptr);
  static VSceneNode* Create();
  DECLARE_KIND_MADE_BY(VSceneModal, VSceneNode, Create)
  static ModalPtr CastFrom(const NodePtr& node);
  ~VSceneModal() override;

  SceneSpace GetSpaceMask() const override { return SceneSpace::kBoth; }
  std::string GetName() const override { return mName; }
  void SetName(const std::string& name) { mName = name; }
  // Only scene windows, and only as the base rule allows.
  bool CanAddChild(const NodePtr& child) const override;
  // Asks the children topmost first (visible or not); the first answer
  // counts, and only when it is admitted by the exclusive rule.
  NodePtr HitTest(VScenePoint point, const VDrawSpec& parentState, VDrawSpec* hitState) override;
  // (0, 0, display width, display height).
  TRect GetLocalRect() const override;

  // Description keys: "name" and "pause" before the children exist, "focus"
  // (a descendant's name) after; each after the keys of every node.
  void ReadDescription(const VLuaTable& table) override;
  void OnAddedToScene(const VLuaTable& table) override;
  // The node's Lua methods, then the layer's.
  void RegisterLuaMethods(VLuaMethodTable& methods) override;

  virtual void AddExclusiveNode(const NodePtr& node);
  virtual void RemoveExclusiveNode(const NodePtr& node);
  virtual void ClearExclusiveNodes();
  // true adds a lock, false takes one away (never below 0).
  virtual void SetLockDown(bool on);
  // Whether mouse input may reach the node in this layer.
  virtual bool IsExclusiveNode(const NodePtr& node) const;
  virtual void SetDefaultFocus(const NodePtr& node);
  virtual void SetFocusNode(const NodePtr& node);

  bool HasExclusiveNodes() const { return !mExclusive.empty(); }
  bool InLockDown() const { return mLockDown > 0; }
  NodePtr GetFocus() const { return mFocus.lock(); }
  NodePtr GetDefaultFocus() const { return mDefaultFocus.lock(); }
  bool GetPauseWhenCovered() const { return mPause; }
  void SetPauseWhenCovered(bool pause) { mPause = pause; }

  // Becoming the top layer resumes the clock; being covered pauses it when
  // the layer pauses while covered.
  void SetActive(bool active);
  TClock& GetClock() { return *mClock; }
  // Runs the window pass of every child that is a scene window, in child
  // order (the order they were added; HitTest tries them backwards).
  void Render(ISceneRenderer& renderer);

 protected:
  explicit VSceneModal(IFrameworkPlatform* platform);

 private:
  std::string mName;
  int32_t mLockDown = 0;
  std::set<std::weak_ptr<VSceneNode>, std::owner_less<std::weak_ptr<VSceneNode>>> mExclusive;
  std::weak_ptr<VSceneNode> mDefaultFocus;
  std::weak_ptr<VSceneNode> mFocus;
  bool mPause = true;
  std::unique_ptr<TClock> mClock;
  IFrameworkPlatform* mPlatform;
};
