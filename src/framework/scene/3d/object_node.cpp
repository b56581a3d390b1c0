/*
 * Reads an object's material, texture and geometry from its description, draws it with the state
 * inherited down the tree, and picks it by its model. Geometry is either a loaded model or
 * vertices copied out of a Lua table, and the model wins where both could apply. Drawing and
 * picking both set the world transform on a renderer and hand the model a small adapter around it.
 * The drawing pass brings its own renderer, while picking fetches the one of the scene context.
 */
#include "framework/scene/3d/object_node.h"

#include <cfloat>
#include <cmath>

#include "core/platform/log/log.h"
#include "core/render/content/model.h"
#include "core/render/renderer/renderer.h"
#include "core/render/texture/texture.h"
#include "core/render/texture/texture_context.h"
#include "framework/core/binding/lua_table.h"
#include "framework/core/services/asset_manager.h"
#include "framework/scene/3d/object_node_renderer.h"
#include "framework/scene/drawing/scene_renderer.h"
#include "framework/scene/effects/table_numbers.h"
#include "framework/scene/mesh/finite_transform.h"

namespace {

// Element `element` of the table at `index` when it is a finite number a
// float holds, else 0.
float RawFinite(lua_State* L, int index, int element) {
  lua_rawgeti(L, index, element);
  const double number = lua_type(L, -1) == LUA_TNUMBER ? lua_tonumber(L, -1) : 0.0;
  lua_pop(L, 1);
  return std::isfinite(number) && std::fabs(number) <= FLT_MAX ? static_cast<float>(number) : 0.0f;
}

// Field `key` of the vertex table at `index` read as `count` numbers into
// `out`; left alone when the field is no table.
void ReadVertexField(lua_State* L, int index, const char* key, int count, float* out) {
  lua_pushstring(L, key);
  lua_rawget(L, index);
  // A field that is a table overwrites `count` floats, with 0 for missing elements; otherwise the
  // zeros of the fresh vertex stay.
  if (lua_istable(L, -1)) {
    const int field = lua_gettop(L);
    for (int i = 0; i < count; ++i) out[i] = RawFinite(L, field, i + 1);
  }
  lua_pop(L, 1);
}

TColorF Tinted(const TColorF& colour, const VTint& tint) {
  return {colour.r * tint.r, colour.g * tint.g, colour.b * tint.b, colour.a * tint.a};
}

// The script's number is stored unchecked, so it is matched here case by case; a number that is
// neither winding draws without culling.
TCullMode CullModeOf(int32_t cull) {
  switch (cull) {
    case static_cast<int32_t>(TCullMode::kClockwise): return TCullMode::kClockwise;
    case static_cast<int32_t>(TCullMode::kCounterClockwise): return TCullMode::kCounterClockwise;
    default: return TCullMode::kNone;
  }
}

}  // namespace

VSceneNode* VObjectNode::Create() { return new VObjectNode(); }

std::shared_ptr<VObjectNode> VObjectNode::CastFrom(const NodePtr& node) {
  // The kind test is what makes the static cast below valid; an empty pointer answers for a null
  // node or one of another kind.
  if (!node || !node->IsKindOf(TypeId())) return {};
  return std::static_pointer_cast<VObjectNode>(node);
}

void VObjectNode::ReadDescription(const VLuaTable& table) {
  mName = table.GetString("name", TString(mName.c_str())).CStr();
  const std::shared_ptr<VLuaTable> material = table.GetTable("material", false);
  if (material && material->IsTable()) SetMaterialData(*material);
  mPick = table.GetBool("pick", mPick);

  const TString mask = table.GetString("mask", "");
  const TString texture = table.GetString("texture", "");
  const TString model = table.GetString("model", "");
  const std::shared_ptr<VSceneContext> context = GetSceneContext();
  VAssetManager* assets = context ? context->assets : nullptr;
  // Texture and model are assigned anew on each reading and end up null without a scene context or
  // asset manager, unlike the settings below, which keep their value when the key is absent.
  mTexture = assets ? AssetCast<TTexture>(assets->LoadTexture(texture, mask, 0).get()) : nullptr;
  mModel = assets ? AssetCast<TModel>(assets->LoadModel(model).get()) : nullptr;

  mZWrite = table.GetBool("zwrite", mZWrite);
  mZTest = table.GetBool("ztest", mZTest);
  mCull = table.GetInt("cull", mCull);
  if (!mModel) {
    const std::shared_ptr<VLuaTable> mesh = table.GetTable("mesh", false);
    if (mesh && mesh->IsTable()) ReadInlineMesh(*mesh);
  }
  // Registration takes a shared pointer to a mutable table, but the description arrives as a const
  // reference, so the owning pointer is recovered from the object itself and its const removed.
  RegisterCallbackTable(std::static_pointer_cast<VLuaTable>(
      std::const_pointer_cast<VLuaWrapper>(table.weak_from_this().lock())));
  V3DNode::ReadDescription(table);
}

void VObjectNode::ReadInlineMesh(const VLuaTable& mesh) {
  // Cleared first, so that a mesh that cannot be pushed or is refused leaves no vertices and Draw
  // has nothing to show, rather than the previous mesh.
  mVertices.clear();
  mMode = mesh.GetInt("mode", mMode);
  lua_State* L = mesh.GetState();
  if (!L || !mesh.Push(L)) return;
  // An absolute index, since the pushes below would shift a relative one.
  const int table = lua_gettop(L);
  // The array part: elements 1, 2, ... up to the first nil.
  size_t slots = 0;
  for (;;) {
    lua_rawgeti(L, table, static_cast<int>(slots) + 1);
    const bool present = !lua_isnil(L, -1);
    lua_pop(L, 1);
    if (!present) break;
    // Counting ends at the 65536th element, before memory is reserved or a vertex read, which
    // bounds the work a huge table can cause. Elements that are no tables count towards the limit
    // too.
    if (++slots > kMaxInlineVertices) {
      Log("Inline mesh refused: more than %u vertices", kMaxInlineVertices);
      lua_settop(L, table - 1);
      return;
    }
  }
  // The vertex tables among elements 1 to n, in index order; other values
  // (numbers, strings) take no slot. Keys beyond the array part are not
  // read: they could only ask for more vertices than n.
  mVertices.reserve(slots);
  for (size_t i = 1; i <= slots; ++i) {
    lua_rawgeti(L, table, static_cast<int>(i));
    if (lua_istable(L, -1)) {
      const int entry = lua_gettop(L);
      TMeshVertex vertex{};
      // Three floats are written from nx onwards, and likewise from x, and two from u, so those
      // members of the vertex must stay adjacent and in this order.
      ReadVertexField(L, entry, "normal", 3, &vertex.nx);
      ReadVertexField(L, entry, "pos", 3, &vertex.x);
      ReadVertexField(L, entry, "uv", 2, &vertex.u);
      mVertices.push_back(vertex);
    }
    lua_pop(L, 1);
  }
  lua_settop(L, table - 1);
}

void VObjectNode::SetMaterialData(const VLuaTable& table) {
  mMaterial.ambient = TableColour(table, "ambient", mMaterial.ambient);
  mMaterial.diffuse = TableColour(table, "diffuse", mMaterial.diffuse);
  mMaterial.specular = TableColour(table, "specular", mMaterial.specular);
  mMaterial.emissive = TableColour(table, "emissive", mMaterial.emissive);
  mMaterial.power = TableFiniteFloat(table, "reflect", mMaterial.power);
}

void VObjectNode::OnEvent(const VSceneEvent& event, const VDrawSpec& parentState) {
  // The state received here already includes this node's own transform and tint, because
  // V3DNode::HandleEvent passes the combined one; applying the node's state again would double it.
  if (event.type < static_cast<int32_t>(SceneEventType::kDraw) || event.type > 199) return;
  const bool draws = event.Is(SceneEventType::kDraw) || event.Is(SceneEventType::kOverlayDraw);
  TRenderer* renderer = event.renderer ? event.renderer->EngineRenderer() : nullptr;
  // The mesh is drawn before the render handlers run, so what they draw comes after it. Other
  // drawing events in the range go to the handlers alone.
  if (draws && renderer) Draw(*renderer, parentState);
  HandleRenderEvent(event, parentState);
}

void VObjectNode::Draw(TRenderer& renderer, const VDrawSpec& state) const {
  // Leaves before the first renderer call, so an empty node or a broken transform changes no
  // render state.
  if ((!mModel && mVertices.empty()) || !IsFiniteTransform(state.transform)) return;
  renderer.SetWorldTransform(state.transform);
  renderer.SetTexture(mTexture);
  const VTint white;
  if (state.tint != white) {
    // The tint goes into a copy, because the node's own material must survive for the next frame;
    // the specular power is carried over as it is.
    TMaterialData tinted = mMaterial;
    tinted.diffuse = Tinted(mMaterial.diffuse, state.tint);
    tinted.ambient = Tinted(mMaterial.ambient, state.tint);
    tinted.specular = Tinted(mMaterial.specular, state.tint);
    tinted.emissive = Tinted(mMaterial.emissive, state.tint);
    renderer.SetMaterial(tinted);
  } else {
    renderer.SetMaterial(mMaterial);
  }
  const int8_t blend = state.RendererBlend();
  // Depth testing and writing need both the node's flag and blend 0 or 1. With blend 2, or the
  // inherited -1, both are switched off even if the flags are true.
  const bool depthBlend = blend == 0 || blend == 1;
  renderer.SetZBuffer(mZTest && depthBlend);
  renderer.SetZWrite(mZWrite && depthBlend);
  renderer.SetCullMode(CullModeOf(mCull));
  // An inherited blend (-1) leaves the renderer's blend state as it is.
  if (blend >= 0) renderer.SetBlendMode(static_cast<int32_t>(blend));
  if (mModel) {
    VObjectNodeRenderer content(renderer);
    mModel->Draw(content);
    return;
  }
  // A primitive kind the renderer does not know would fail the draw and
  // stop the display drawing at all: such a mesh is not drawn.
  if (mMode < kFirstPrimitive || mMode > kLastPrimitive) return;
  renderer.DrawVertices(static_cast<host::display::raster::PrimitiveType>(mMode),
                        TVertexSet::CreateFormat0(mVertices.data(), static_cast<uint32_t>(mVertices.size())));
}

TRenderer* VObjectNode::SceneRenderer() const {
  const std::shared_ptr<VSceneContext> context = GetSceneContext();
  return context && context->textures ? &context->textures->Renderer() : nullptr;
}

// Picking is tried for a node that asked for it and has a model; an inline mesh is not picked. The
// distance and hit point are dropped, as the caller needs a yes or no.
bool VObjectNode::ModelCovers(VScenePoint point, const VDrawSpec& combined) {
  // A transform that is not finite has no place to pick at.
  TRenderer* renderer = mPick && mModel && IsFiniteTransform(combined.transform) ? SceneRenderer() : nullptr;
  // Negative coordinates are turned away before the casts below, since an unsigned value cannot
  // hold them.
  if (!renderer || point.x < 0 || point.y < 0) return false;
  // The model can read this transform back through the adapter, so it must be set before the hit
  // test. It stays on the renderer afterwards; Draw sets its own.
  renderer->SetWorldTransform(combined.transform);
  VObjectNodeRenderer content(*renderer);
  float nearest = FLT_MAX;
  TVec3 hitPoint;
  return mModel->HitTest(content, static_cast<uint32_t>(point.x), static_cast<uint32_t>(point.y), &nearest,
                         hitPoint);
}

VSceneNode::NodePtr VObjectNode::HitTest(VScenePoint point, const VDrawSpec& parentState, VDrawSpec* hitState) {
  // The same combination that drawing uses, so the point is tested where the model appears.
  const VDrawSpec combined = DrawSpec().Apply(parentState);
  // The node's own model is asked before its children, so a hit on it hides a child at the same
  // point.
  if (ModelCovers(point, combined)) {
    if (hitState) *hitState = parentState;
    return SelfPtr();
  }
  // Children get the combined state, as it is the parent state from their side.
  return VSceneNode::HitTest(point, combined, hitState);
}

void VObjectNode::OnPlayComplete(const TString& function) {
  V3DNode::OnPlayComplete(function);
  // The node has several base classes, so the cast selects the ILuaMappable part explicitly for
  // %m.
  FireEvent("onanimcomplete", "%m%s", static_cast<ILuaMappable*>(this), function.CStr());
}
