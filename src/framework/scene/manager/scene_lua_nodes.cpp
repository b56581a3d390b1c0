#include "framework/scene/manager/scene_lua_nodes.h"

#include "framework/core/lua_mappable.h"
#include "framework/scene/nodes/scene_node.h"

void PushSceneNode(lua_State* L, const std::shared_ptr<VSceneNode>& node) {
  if (auto* mappable = dynamic_cast<ILuaMappable*>(node.get())) {
    mappable->PushToLua(L);
  } else {
    lua_pushnil(L);
  }
}

std::shared_ptr<VSceneNode> ReadSceneNode(lua_State* L, int index) {
  auto* node = dynamic_cast<VSceneNode*>(ILuaMappable::FromLua(L, index));
  return node ? node->weak_from_this().lock() : nullptr;
}
