/*
 * Joins the animated sprite to the state switcher, so that entering a state feeds that state's
 * table through the sprite's two description stages again. A switch enters through ApplyBlock or
 * ApplyState and goes on to SetCurrentState, which picks the table and calls back into
 * ApplyStateDescription. ApplyState can then repeat the switch in child sprite objects. The start
 * block and state are chosen in OnAddedToScene, after the sprite's own second stage, so the
 * state's keys are read over the sprite's.
 */
#include "framework/scene/sprites/sprite_object.h"

#include <vector>

#include "base/tree/depth_limit.h"
#include "framework/core/binding/lua_table.h"
#include "framework/scene/nodes/scene_context.h"
#include "framework/scene/nodes/scene_walk_stack.h"

namespace {
constexpr const char* kDefaultName = "default";
}  // namespace

VSceneNode* VSpriteObject::Create() { return new VSpriteObject(); }

std::shared_ptr<VSpriteObject> VSpriteObject::CastFrom(const NodePtr& node) {
  if (!node || !node->IsKindOf(TypeId())) return {};
  return std::static_pointer_cast<VSpriteObject>(node);
}

std::shared_ptr<VSpriteObject> VSpriteObject::CreateShared() {
  return std::static_pointer_cast<VSpriteObject>(CreateFromFactory(&VSpriteObject::Create));
}

void VSpriteObject::ReadDescription(const VLuaTable& table) { Base::ReadDescription(table); }

void VSpriteObject::OnAddedToScene(const VLuaTable& table) {
  Base::OnAddedToScene(table);
  const TString block = GetCurrentBlock().IsEmpty() ? TString(kDefaultName) : GetCurrentBlock();
  const TString state = GetCurrentState().IsEmpty() ? TString(kDefaultName) : GetCurrentState();
  SetCurrentBlockState(table.GetString("block", block), table.GetString("state", state));
}

void VSpriteObject::WriteDescription(VSceneDescription& out) const {
  WriteBlocks(out);
  Base::WriteDescription(out);
}

void VSpriteObject::ApplyStateDescription(const std::shared_ptr<VLuaTable>& state) {
  // The calls name Base so that they bypass this class's OnAddedToScene, which would choose a
  // block and state again and start another switch from inside this one.
  Base::ReadDescription(*state);
  Base::OnAddedToScene(*state);
}

void VSpriteObject::ApplyBlock(const TString& block, const TString& state, const TString& fallback) {
  SelectBlock(block);
  ApplyState(state, fallback, 0);
}

void VSpriteObject::ApplyState(const TString& state, const TString& fallback, int32_t depth) {
  // SetCurrentState adds the last fall-back: if "over" is missing and the fallback is empty, it
  // finds no table for "" and tries "default".
  SetCurrentState(HasStateInCurrentBlock(state) ? state : fallback);
  // Depth 0 means this object alone; otherwise the scene's own depth limit can end the descent
  // before the requested depth does.
  if (depth == 0 || GetChildren().empty() || !scene_walk::MayGoDeeper(GetDepth())) return;
  // A snapshot: applying a state may run scripts that change the children.
  const std::vector<NodePtr> children = ChildrenSnapshot();
  // The snapshot holds shared pointers, so a child that a script removes during the loop stays
  // alive until its turn has passed.
  for (size_t i = 0; i < children.size(); ++i) {
    if (children[i]->IsKindOf(TypeId()))
      static_cast<VSpriteObject&>(*children[i]).ApplyState(state, fallback, NextDepth(depth));
  }
}

std::shared_ptr<VSpriteObject> VSpriteObject::AddChildFromBlock(const TString& block, const TString& state,
                                                                const TString& name, float layer, bool leaf) {
  std::shared_ptr<VSpriteObject> child = CreateShared();
  child->SetLeaf(leaf);
  child->SetLayer(layer);
  child->SetName(name.CStr());
  // The child loads its state's images before it is attached, through this
  // object's services.
  child->SetSceneContext(GetSceneContext());
  if (HasBlock(block)) {
    // The block has to be installed before ApplyBlock, because the new child has no blocks of its
    // own and SelectBlock would otherwise end with none selected.
    child->SetBlock(block, GetBlocks().Lookup(block));
    child->ApplyBlock(block, state, kDefaultName);
  }
  AddChild(child);
  return child;
}

VAssetManager* VSpriteObject::GetStateAssets() const {
  const std::shared_ptr<VSceneContext> context = GetSceneContext();
  return context ? context->assets : nullptr;
}
