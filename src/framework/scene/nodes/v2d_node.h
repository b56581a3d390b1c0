#pragma once

#include <string>

#include "base/math/vec2.h"
#include "framework/scene/nodes/scene_node.h"

// A node with a place on a 2-D plane: position, scale, rotation, a layer that
// orders it among its siblings, a name, and the draw state it hands down its
// subtree. Children on negative layers are drawn behind the node.
class V2DNode : public VSceneNode {
 public:
  static VSceneNode* Create();
  DECLARE_KIND_MADE_BY(V2DNode, VSceneNode, Create)
  static std::shared_ptr<V2DNode> CastFrom(const NodePtr& node);

  void ReadDescription(const VLuaTable& table) override;
  void OnAddedToScene(const VLuaTable& table) override;
  void WriteDescription(VSceneDescription& out) const override;
  void RegisterLuaMethods(VLuaMethodTable& methods) override;
  SceneSpace GetSpaceMask() const override { return SceneSpace::k2D; }
  std::string GetName() const override { return mName; }
  float GetSortKey() const override { return mLayer; }
  VDrawSpec* GetDrawSpec() override { return &mDrawSpec; }
  bool HandleEvent(const VSceneEvent& event, const VDrawSpec& parentState,
                   bool toListeners) override;

  VDrawSpec& DrawSpec() { return mDrawSpec; }
  const VDrawSpec& DrawSpec() const { return mDrawSpec; }

  virtual void SetName(const std::string& name) { mName = name; }
  virtual void SetMatrix(float x, float y, float sx, float sy, float rotation);
  virtual void SetPositionVec(const TVec2& position);
  void SetPositionXY(float x, float y) { SetPositionVec({x, y}); }
  virtual void SetScale(float sx, float sy);
  virtual void SetRotation(float radians);
  virtual void Translate(float dx, float dy);
  // Turns and scales the current transform after its translation: a node away
  // from its parent's origin also turns about that origin.
  virtual void Rotate(float radians);
  virtual void Scale(float fx, float fy);
  TVec2 GetPosition() const { return mPosition; }
  // The node's origin in display pixels, through all of its ancestors.
  TVec2 GetAbsPosition() const;
  TVec2 GetScale() const { return mScale; }
  float GetRotation() const { return mRotation; }
  virtual void SetLayer(float layer);
  float GetLayer() const { return mLayer; }

  void SetAlpha(float alpha) { mDrawSpec.tint.a = alpha; }
  float GetAlpha() const { return mDrawSpec.tint.a; }
  // Sets r, g, b (not the alpha) here and on depth further generations of
  // 2-D children (negative: the whole 2-D subtree).
  void SetTint(float r, float g, float b, int depth);
  VTint GetTint() const { return mDrawSpec.tint; }
  void SetFlip(bool horizontal, bool vertical) { mDrawSpec.SetFlip(horizontal, vertical); }
  void SetBlendMode(uint8_t mode) { mDrawSpec.blend = mode; }
  void SetRegPosition(bool set, float x, float y);
  TVec2 GetRegPosition() const;
  // Brings position, scale and rotation back in line with the transform.
  void SyncFromDrawSpec();

 private:
  void RebuildTransform() { mDrawSpec.BuildMatrix(mPosition, mScale, mRotation); }

  VDrawSpec mDrawSpec;
  TVec2 mPosition;
  TVec2 mScale{1.0f, 1.0f};
  float mRotation = 0.0f;
  float mLayer = 0.0f;
  std::string mName;
};
