#pragma once

#include <memory>

#include "lua/lua.h"

class VLuaMethodTable;
class VSceneListener;
class VSceneNode;

// Nodes and listeners crossing into and out of Lua as their proxies: a node
// result is pushed as its proxy, or nil for no node; an argument is the live
// object behind a proxy, else empty.
void PushSceneNode(lua_State* L, const std::shared_ptr<VSceneNode>& node);
std::shared_ptr<VSceneNode> ReadSceneNode(lua_State* L, int index);
// A Lua input listener or a scene effect behind a proxy, else empty.
std::shared_ptr<VSceneListener> ReadSceneListener(lua_State* L, int index);

