#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/math/matrix4.h"
#include "base/math/rect.h"
#include "base/math/vec2.h"
#include "framework/editor/scene_editor.h"
#include "framework/scene/mesh/mesh_renderable.h"
#include "framework/widgets/controls/sprite_button.h"

class V2DNode;
class VMeshSprite;
class VSceneGlow;

// The editor's grab handle for one scene node: a sprite button drawn from
// the editor's grabber style and bound weakly to its node. On its timed
// "match" message it moves to where its node is (the node's origin for
// kPosition, one vertex of a mesh sprite's grid for kSkew) and lets go of
// the node, leaving the scene, when the node is gone or detached. Dragging
// it moves the node (or the whole selection, or the vertex); a right click
// makes its node the current node; hovering makes a sprite object glow.
//
// Every grabber is a scene child of the editor's grabber container; the
// editor's tree of grabbers (current node, its descendants, mesh points)
// is kept in the child-grabber lists. The grabber keeps the button's class
// factory, so scene saving and type names see a sprite button.
class VEditorGrabber : public VSpriteButton {
 public:
  static constexpr uint32_t kDefaultMatchDelay = 300;
  static constexpr const char* kMatchName = "match";

  VEditorGrabber(const NodePtr& node, GrabberMode mode, int32_t flags);
  ~VEditorGrabber() override;

  // Kinds: its own token, then the button's; but the class factory it
  // answers is the button's, so type names and scene saving see a button.
  static ::base::TypeToken TypeId() { return ::base::TypeToken::Of(&VEditorGrabber::TypeId); }
  ::base::TypeToken GetClassTypeId() const override { return VSpriteButton::TypeId(); }
  const char* GetClassName() const override { return "VEditorGrabber"; }
  bool IsKindOf(::base::TypeToken token) const override {
    return token == TypeId() || VSpriteButton::IsKindOf(token);
  }
  static std::shared_ptr<VEditorGrabber> CastFrom(const NodePtr& node);

  // A new grabber for `node` under `parent` (may be empty), described by
  // the editor's grabber style.
  static std::shared_ptr<VEditorGrabber> Create(const NodePtr& node, const NodePtr& parent,
                                                GrabberMode mode, int32_t flags);

  // The button's second stage, a first match and the "match" message.
  void OnAddedToScene(const VLuaTable& table) override;
  bool Update(const TString& name, uint32_t now, uint32_t sinceLast, uint32_t sinceStart) override;
  void RegisterLuaMethods(VLuaMethodTable& methods) override;

  void OnMouseEnter() override;
  void OnMouseLeave() override;
  void OnMouseDown(TVec2& pos, uint32_t buttons) override;
  void OnMouseDrag(TVec2& pos, uint32_t held) override;
  void OnMouseClick(uint32_t buttons) override;

  // Moves the grabber to its node; false when the node is gone or cannot
  // be matched.
  bool MatchBoundNode();
  // Applies a drag step to the node (by mode) and moves the grabber by it.
  void OnSpriteInfoChanged(const TVec2& delta);
  // Marks the unselected, visible kPosition grabbers of the child list that
  // lie in the rectangle as band-marked.
  void SelectInRect(const TRect& rect,
                    const std::vector<std::shared_ptr<VEditorGrabber>>& selection,
                    std::vector<std::shared_ptr<VEditorGrabber>>& band);
  // Only kPosition grabbers of 2-D nodes: mesh-point handles for kSkew on a
  // mesh sprite; every listed grabber shows exactly when its mode is `mode`.
  void SetMode(GrabberMode mode);
  // Lets go of the node here and down the child lists.
  void Unbind();

  void ClearChildGrabbers(bool removeFromScene);
  void AddChildGrabber(const std::shared_ptr<VEditorGrabber>& grabber) {
    mChildGrabbers.push_back(grabber);
  }
  void RemoveChildGrabber(const std::shared_ptr<VEditorGrabber>& grabber);
  const std::vector<std::shared_ptr<VEditorGrabber>>& GetChildGrabbers() const {
    return mChildGrabbers;
  }

  NodePtr GetBoundNode() const { return mNode.lock(); }
  bool IsUnbound() const { return mUnbound; }
  bool IsCurrent() const { return mIsCurrent; }
  void SetCurrent(bool current) { mIsCurrent = current; }
  GrabberMode GetMode() const { return mMode; }
  int32_t GetGrabberFlags() const { return mFlags; }
  // Switches to a block of the style in its "default" state.
  void ShowBlock(const char* block);
  std::shared_ptr<VEditorGrabber> SharedGrabber();

 private:
  // The mesh vertex a kSkew grabber stands for, or null.
  IMeshRenderable::Vertex* FindVertex(VMeshSprite& mesh) const;
  // The node's own transform combined with its ancestors': what a match
  // compares, so that a grabber follows its node when an ancestor moves.
  static TMatrix4 AbsoluteMatrix(const V2DNode& node);

  std::weak_ptr<VSceneNode> mNode;
  TMatrix4 mLastMatrix;
  bool mMatched = false;
  // A point handle's vertex when last matched: handles follow grid edits too.
  TVec2 mLastVertex;
  bool mUnbound = false;
  bool mIsCurrent = false;
  std::shared_ptr<VSceneGlow> mHoverGlow;
  TVec2 mDragAnchor;
  GrabberMode mMode;
  int32_t mFlags;
  std::vector<std::shared_ptr<VEditorGrabber>> mChildGrabbers;
};
