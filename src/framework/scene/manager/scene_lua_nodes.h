#pragma once

#include <memory>

#include "lua/lua.h"

class VSceneNode;

// Nodes crossing into and out of Lua as their proxies: a node result is
// pushed as its proxy, or nil for no node (or a node that scripts cannot
// see); a node argument is the live node behind a proxy, else empty.
void PushSceneNode(lua_State* L, const std::shared_ptr<VSceneNode>& node);
std::shared_ptr<VSceneNode> ReadSceneNode(lua_State* L, int index);
