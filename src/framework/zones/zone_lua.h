#pragma once

#include <memory>

#include "core/platform/text/string.h"
#include "lua/lua.h"

class ILuaMappable;
class VLuaMethodTable;

// What the zone classes' Lua methods share.
namespace zone_lua {

// Stores the text under "name" in the method table being filled.
void SetNameField(VLuaMethodTable& methods, const TString& name);
// Pushes the object's proxy, or nil for none; answers 1.
int PushObject(lua_State* L, ILuaMappable* object);
// The argument's text when it is a string or a number, else empty.
TString TextAt(lua_State* L, int index);

}  // namespace zone_lua
