/*
 * Gives a scene node a transform and tint that pass down to its children, and runs the drawing of
 * that subtree. The setters write to one draw state, and a drawing event combines it with the
 * parent's before handlers, the node itself and its children see it. Handlers can stop the whole
 * subtree or just the node's own drawing, depending on which event they answer.
 */
#include "framework/scene/3d/v3d_node.h"

#include "base/tree/depth_limit.h"
#include "framework/core/binding/lua_table.h"
#include "framework/scene/effects/table_numbers.h"
#include "framework/scene/nodes/scene_walk_stack.h"

VSceneNode* V3DNode::Create() { return new V3DNode(); }

std::shared_ptr<V3DNode> V3DNode::CastFrom(const NodePtr& node) {
  if (!node || !node->IsKindOf(TypeId())) return {};
  return std::static_pointer_cast<V3DNode>(node);
}

void V3DNode::ReadDescription(const VLuaTable& table) {
  VScriptableNode::ReadDescription(table);
  const std::shared_ptr<VLuaTable> scale = table.GetTable("scale", false);
  if (scale && scale->IsTable()) {
    // A missing factor defaults to 1, not 0, which would flatten that axis.
    const TVec3 s = TableVector3(*scale, {1.0f, 1.0f, 1.0f});
    Scale(s.x, s.y, s.z);
  }
  const std::shared_ptr<VLuaTable> rotation = table.GetTable("rotation", false);
  if (rotation && rotation->IsTable()) {
    const TVec3 r = TableVector3(*rotation, {0.0f, 0.0f, 0.0f});
    // The table is ordered x, y, z but the call takes yaw, pitch, roll: (0.1, 0.2, 0.3) becomes
    // yaw 0.2, pitch 0.1, roll 0.3.
    RotateYPR(r.y, r.x, r.z);
  }
  // Position follows scale and rotation because SetPosition overwrites the translation outright,
  // so the x, y and z given are final. An absent one keeps what the transform holds at this point.
  const TVec3 position = GetPosition();
  SetPosition(TableFiniteFloat(table, "x", position.x), TableFiniteFloat(table, "y", position.y),
              TableFiniteFloat(table, "z", position.z));
  SetAlpha(TableFiniteFloat(table, "alpha", GetAlpha()));
}

void V3DNode::SetPosition(float x, float y, float z) {
  // The translation lives in row 3 of the matrix; scale and rotation elsewhere in it stay
  // untouched.
  mDrawSpec.transform.m[3][0] = x;
  mDrawSpec.transform.m[3][1] = y;
  mDrawSpec.transform.m[3][2] = z;
}

TVec3 V3DNode::GetPosition() const {
  return {mDrawSpec.transform.m[3][0], mDrawSpec.transform.m[3][1], mDrawSpec.transform.m[3][2]};
}

// Alpha is left alone here and in the children. A child that is no V3DNode is skipped together
// with what hangs below it.
void V3DNode::SetTint(const VTint& colour, int depth) {
  mDrawSpec.tint.r = colour.r;
  mDrawSpec.tint.g = colour.g;
  mDrawSpec.tint.b = colour.b;
  // Depth 0 ends the descent, and the tree depth check keeps a very deep tree from exhausting the
  // stack through this recursion.
  if (depth == 0 || GetChildren().empty() || !scene_walk::MayGoDeeper(GetDepth())) return;
  const int next = NextDepth(depth);
  for (const NodePtr& child : GetChildren()) {
    if (const std::shared_ptr<V3DNode> node = CastFrom(child)) node->SetTint(colour, next);
  }
}

void V3DNode::RotateX(float angle) { mDrawSpec.transform.RotateX(angle); }
void V3DNode::RotateY(float angle) { mDrawSpec.transform.RotateY(angle); }
void V3DNode::RotateZ(float angle) { mDrawSpec.transform.RotateZ(angle); }
void V3DNode::Translate(const TVec3& offset) { mDrawSpec.transform.Translate(offset); }
void V3DNode::RotateAxis(const TVec3& axis, float angle) { mDrawSpec.transform.RotateAxis(axis, angle); }
void V3DNode::RotateYPR(float yaw, float pitch, float roll) { mDrawSpec.transform.RotateEuler(yaw, pitch, roll); }
void V3DNode::Scale(float sx, float sy, float sz) { mDrawSpec.transform.Scale(sx, sy, sz); }
void V3DNode::Identity() { mDrawSpec.transform.SetIdentity(); }

bool V3DNode::HandleEvent(const VSceneEvent& event, const VDrawSpec& parentState, bool toListeners) {
  if (!event.IsDrawing()) return VSceneNode::HandleEvent(event, parentState, toListeners);
  // Handlers may remove the node from the tree while it draws; this reference keeps it alive until
  // the last event is sent.
  NodePtr keepAlive = SelfPtr();
  VDrawSpec combined = mDrawSpec.Apply(parentState);
  // A true answer here skips the node and its children and is returned to the caller.
  if (SendTraversalEvent(SceneEventType::kPreRenderAll, combined, toListeners, event.renderer)) return true;
  // A true answer here skips the node's own drawing and kPostRender, yet the children are still
  // drawn.
  if (!SendTraversalEvent(SceneEventType::kPreRender, combined, toListeners, event.renderer)) {
    OnEvent(event, combined);
    SendTraversalEvent(SceneEventType::kPostRender, combined, toListeners, event.renderer);
  }
  // Attachment order: a 3-D node does not sort its children.
  DrawChildren(event, combined, toListeners, false, 0);
  return SendTraversalEvent(SceneEventType::kPostRenderAll, combined, toListeners, event.renderer);
}
