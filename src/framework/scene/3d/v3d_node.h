#pragma once

#include <memory>

#include "base/math/vec3.h"
#include "framework/scene/3d/scriptable_node.h"

class VLuaMethodTable;

// A node with a place in 3-D space: its local transform (row vectors, the
// position in the fourth row), and a tint and alpha multiplied into its
// subtree. Every operation multiplies on the right: it acts after the
// existing transform, in the parent's space about the parent's origin.
// Children are drawn in the order they were attached.
class V3DNode : public VScriptableNode {
 public:
  static VSceneNode* Create();
  DECLARE_KIND_MADE_BY(V3DNode, VSceneNode, Create)
  static std::shared_ptr<V3DNode> CastFrom(const NodePtr& node);

  SceneSpace GetSpaceMask() const override { return SceneSpace::k3D; }
  VDrawSpec* GetDrawSpec() override { return &mDrawSpec; }
  bool HandleEvent(const VSceneEvent& event, const VDrawSpec& parentState, bool toListeners) override;

  // Reads "scale", "rotation", "x", "y", "z" and "alpha".
  void ReadDescription(const VLuaTable& table) override;

  virtual void SetPosition(float x, float y, float z);
  virtual TVec3 GetPosition() const;
  void SetAlpha(float alpha) { mDrawSpec.tint.a = alpha; }
  float GetAlpha() const { return mDrawSpec.tint.a; }
  VTint GetTint() const { return mDrawSpec.tint; }
  // Sets r, g, b (not the alpha) here and on `depth` further generations
  // of 3-D children (negative: every 3-D node reached through 3-D nodes).
  void SetTint(const VTint& colour, int depth);

  void RotateX(float angle);
  void RotateY(float angle);
  void RotateZ(float angle);
  void Translate(const TVec3& offset);
  // The axis is used as given: an axis that is not of unit length scales.
  void RotateAxis(const TVec3& axis, float angle);
  // A roll about z, then a pitch about x, then a yaw about y.
  void RotateYPR(float yaw, float pitch, float roll);
  void Scale(float sx, float sy, float sz);
  void Identity();

  const VDrawSpec& DrawSpec() const { return mDrawSpec; }

  // The scene node's Lua methods, then the 3-D node's (wrap_v3d_node.cpp).
  void RegisterLuaMethods(VLuaMethodTable& methods) override;

 private:
  VDrawSpec mDrawSpec;
};
