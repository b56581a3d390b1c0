/*
 * Carries scene nodes to and from the Lua stack and reads listeners back from it, giving shared
 * pointers to the C++ side.
 */
#include "framework/scene/manager/scene_lua_nodes.h"

#include "framework/core/binding/lua_binding.h"
#include "framework/core/binding/lua_mappable.h"
#include "framework/core/binding/lua_wrapper.h"
#include "framework/scene/effects/scene_effect.h"
#include "framework/scene/manager/lua_input_listener.h"
#include "framework/scene/nodes/scene_node.h"
#include "lua/lauxlib.h"

void PushSceneNode(lua_State* L, const std::shared_ptr<VSceneNode>& node) {
  if (node) {
    node->PushToLua(L);
  } else {
    lua_pushnil(L);
  }
}

std::shared_ptr<VSceneNode> ReadSceneNode(lua_State* L, int index) { return VSceneNode::FromLuaValue(L, index); }

std::shared_ptr<VSceneListener> ReadSceneListener(lua_State* L, int index) {
  ILuaMappable* object = ILuaMappable::FromLua(L, index);
  // Locking the object's own weak pointer joins its existing ownership, and gives empty rather
  // than throwing when no shared_ptr owns it. A null object fails both casts and also ends as
  // empty.
  if (auto* input = dynamic_cast<VLuaInputListener*>(object)) return input->weak_from_this().lock();
  if (auto* effect = dynamic_cast<VSceneEffect*>(object)) return effect->weak_from_this().lock();
  return nullptr;
}
