// The Lua methods of a modal layer.
#include "framework/core/binding/lua_binding.h"
#include "framework/scene/manager/scene_lua_nodes.h"
#include "framework/scene/manager/scene_modal.h"

void VSceneModal::RegisterLuaMethods(VLuaMethodTable& methods) {
  VSceneNode::RegisterLuaMethods(methods);
  methods.AddRaw("SetDefaultFocus", [this](lua_State* L) {
    SetDefaultFocus(ReadSceneNode(L, 1));
    return 0;
  });
  methods.AddRaw("GetDefaultFocus", [this](lua_State* L) {
    PushSceneNode(L, GetDefaultFocus());
    return 1;
  });
  methods.AddRaw("AddExclusiveNode", [this](lua_State* L) {
    AddExclusiveNode(ReadSceneNode(L, 1));
    return 0;
  });
  methods.AddRaw("RemoveExclusiveNode", [this](lua_State* L) {
    RemoveExclusiveNode(ReadSceneNode(L, 1));
    return 0;
  });
  methods.AddRaw("ClearExclusiveNodes", [this](lua_State*) {
    ClearExclusiveNodes();
    return 0;
  });
  methods.AddRaw("HasExclusiveNodes", [this](lua_State* L) {
    lua_pushboolean(L, HasExclusiveNodes());
    return 1;
  });
  methods.AddRaw("SetLockDown", [this](lua_State* L) {
    SetLockDown(lua_toboolean(L, 1) != 0);
    return 0;
  });
  methods.AddRaw("InLockDown", [this](lua_State* L) {
    lua_pushboolean(L, InLockDown());
    return 1;
  });
}
