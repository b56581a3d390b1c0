#pragma once

#include "framework/core/framework_platform.h"
#include "lua/lua.h"

// Sets the utility globals of a main state: "pcall" (with the framework's
// error handler), "StringReplace", and "GetString" when a string table is
// given. "GetTextSize" joins them with the text sprites.
void RegisterLuaUtilityGlobals(lua_State* L, IStringTable* strings);
