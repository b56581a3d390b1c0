/*
 * Keeps a 2-D node's placement twice, as position, scale and rotation values and as the matrix in
 * its draw state, and draws the node between the children behind it and those in front. SetMatrix,
 * SetScale and SetRotation rebuild the matrix from the values, while Rotate and Scale multiply
 * onto it, so the two can differ until SyncFromDrawSpec reads the matrix back. Drawing combines
 * this state with the parent's and hands the result to listeners and children.
 */
#include "framework/scene/nodes/v2d_node.h"

#include <cmath>

#include "base/tree/depth_limit.h"
#include "framework/core/binding/lua_composite_values.h"
#include "framework/core/binding/lua_table.h"
#include "framework/scene/description/scene_description.h"
#include "framework/scene/nodes/scene_walk_stack.h"
#include "lua/lua.h"

VSceneNode* V2DNode::Create() { return new V2DNode(); }

std::shared_ptr<V2DNode> V2DNode::CastFrom(const NodePtr& node) {
  if (!node || !node->IsKindOf(TypeId())) return {};
  return std::static_pointer_cast<V2DNode>(node);
}

bool V2DNode::HandleEvent(const VSceneEvent& event, const VDrawSpec& parentState,
                          bool toListeners) {
  if (!event.IsDrawing()) return VSceneNode::HandleEvent(event, parentState, toListeners);
  // A listener may drop the node's last owner during the calls below, which go on using its
  // members.
  NodePtr keepAlive = SelfPtr();
  VDrawSpec combined = mDrawSpec.Combine(parentState);
  // The children must be in layer order before the first pass, whose result tells the second where
  // to go on.
  ResortChildren();
  if (SendTraversalEvent(SceneEventType::kPreRenderAll, combined, toListeners, event.renderer)) return true;
  size_t behind = 0;
  if (RendersChildren()) behind = DrawChildren(event, combined, toListeners, true, 0);
  // A listener that answers true here skips the node's own drawing and kPostRender, but the
  // children in front are still drawn.
  if (RendersSelf() && !SendTraversalEvent(SceneEventType::kPreRender, combined, toListeners, event.renderer)) {
    OnEvent(event, combined);
    SendTraversalEvent(SceneEventType::kPostRender, combined, toListeners, event.renderer);
  }
  if (RendersChildren()) DrawChildren(event, combined, toListeners, false, behind);
  return SendTraversalEvent(SceneEventType::kPostRenderAll, combined, toListeners, event.renderer);
}

void V2DNode::SetMatrix(float x, float y, float sx, float sy, float rotation) {
  mPosition = {x, y};
  mScale = {sx, sy};
  mRotation = rotation;
  RebuildTransform();
}

// Writes only the translation, so turns and scalings that Rotate and Scale multiplied into the
// matrix stay; a rebuild would replace them.
void V2DNode::SetPositionVec(const TVec2& position) {
  mPosition = position;
  mDrawSpec.SetTranslation(position);
}

void V2DNode::SetScale(float sx, float sy) {
  mScale = {sx, sy};
  RebuildTransform();
}

void V2DNode::SetRotation(float radians) {
  mRotation = radians;
  RebuildTransform();
}

void V2DNode::Translate(float dx, float dy) {
  mPosition = {mPosition.x + dx, mPosition.y + dy};
  mDrawSpec.SetTranslation(mPosition);
}

// The turn comes after the translation: a node at (10, 0) turned by a quarter (c = 0, s = 1) has
// its matrix translation at (0, 10), while mPosition still says (10, 0).
void V2DNode::Rotate(float radians) {
  mRotation += radians;
  const float c = std::cos(radians);
  const float s = std::sin(radians);
  TMatrix4 turn;
  turn.m[0][0] = c;
  turn.m[0][1] = s;
  turn.m[1][0] = -s;
  turn.m[1][1] = c;
  mDrawSpec.transform = TMatrix4::Multiply(mDrawSpec.transform, turn);
}

void V2DNode::Scale(float fx, float fy) {
  mScale = {mScale.x * fx, mScale.y * fy};
  TMatrix4 scaling;
  scaling.m[0][0] = fx;
  scaling.m[1][1] = fy;
  mDrawSpec.transform = TMatrix4::Multiply(mDrawSpec.transform, scaling);
}

// Reads the combined matrix rather than mPosition, so what Rotate and Scale did to the translation
// counts here.
TVec2 V2DNode::GetAbsPosition() const {
  VDrawSpec ancestors;
  GetParentTransform(ancestors, SceneSpace::k2D);
  const VDrawSpec combined = mDrawSpec.Combine(ancestors);
  return {combined.transform.m[3][0], combined.transform.m[3][1]};
}

void V2DNode::SetLayer(float layer) {
  mLayer = layer;
  MarkParentResort();
}

void V2DNode::SetTint(float r, float g, float b, int depth) {
  mDrawSpec.tint.r = r;
  mDrawSpec.tint.g = g;
  mDrawSpec.tint.b = b;
  // The stack is asked last, because a refusal may be reported: a leaf or a walk at its last level
  // has nothing to leave out.
  if (depth == 0 || GetChildren().empty() || !scene_walk::MayGoDeeper(GetDepth())) return;
  const int next = NextDepth(depth);
  for (const NodePtr& child : GetChildren()) {
    // A child that is not 2-D is passed over together with everything below it.
    if (auto node = CastFrom(child)) node->SetTint(r, g, b, next);
  }
}

void V2DNode::SetRegPosition(bool set, float x, float y) {
  if (set) {
    mDrawSpec.SetCenter({x, y, 0.0f});
  } else {
    mDrawSpec.ClearCenter();
  }
}

TVec2 V2DNode::GetRegPosition() const {
  const TVec3 c = mDrawSpec.GetCenter();
  return {c.x, c.y};
}

void V2DNode::SyncFromDrawSpec() {
  mRotation = mDrawSpec.GetRotation();
  mScale = mDrawSpec.GetScaleVector();
  mPosition = {mDrawSpec.transform.m[3][0], mDrawSpec.transform.m[3][1]};
}

void V2DNode::WriteDescription(VSceneDescription& out) const {
  mDrawSpec.WriteDescription(out);
  if (!mName.empty()) out.SetString("name", mName);
  // A layer of 0 is left out, and ReadDescription keeps the current layer when the field is
  // missing.
  if (mLayer != 0.0f) out.SetNumber("layer", mLayer);
  VSceneNode::WriteDescription(out);
}

void V2DNode::ReadDescription(const VLuaTable& table) {
  VSceneNode::ReadDescription(table);
  // The name comes from the description itself (and its "parent" fields),
  // never from a table it inherits from: neither a style nor the block of a
  // sprite state names the node.
  if (lua_State* found = table.PushField("name", 0))
    SetName(LuaPopString(found, TString(mName.c_str())).CStr());
  mDrawSpec.ReadFromTable(table);
  SetLayer(table.GetFloat("layer", mLayer));
}

void V2DNode::OnAddedToScene(const VLuaTable& table) {
  VSceneNode::OnAddedToScene(table);
  ReadPositionLayout(table);
  // Starting from the current scale lets a pair set one axis alone: {2} gives x = 2 and keeps y. A
  // plain number sets both, so 3 gives (3, 3).
  TVec2 scale = mScale;
  if (auto pair = table.GetTable("scale", false); pair && pair->Push()) {
    lua_State* L = pair->GetState();
    float* axes[2] = {&scale.x, &scale.y};
    for (int i = 0; i < 2; ++i) {
      lua_rawgeti(L, -1, i + 1);
      if (lua_type(L, -1) == LUA_TNUMBER) *axes[i] = static_cast<float>(lua_tonumber(L, -1));
      lua_pop(L, 1);
    }
    lua_pop(L, 1);
  } else if (table.HasField("scale")) {
    const float both = table.GetFloat("scale", 1.0f);
    scale = {both, both};
  }
  const float rotation = table.GetFloat("rotation", mRotation);
  // The defaults are read after ReadPositionLayout, so an explicit x or y wins over whatever
  // position stands by then.
  const float y = table.GetFloat("y", mPosition.y);
  const float x = table.GetFloat("x", mPosition.x);
  SetMatrix(x, y, scale.x, scale.y, rotation);
}
