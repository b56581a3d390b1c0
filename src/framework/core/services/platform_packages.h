#pragma once

#include "framework/core/framework_platform.h"
#include "lua/lua.h"

// The package factories of "platform", "localizer" and "file": each builds
// its table of functions on the state and stores it as the global of its
// name; they answer no results.

// Replaces the global "platform": "SetDisplay", "ShowCursor", "SetConfig"
// (the engine's settings store), "Exit", "GetTime" and the key codes "KEYS".
int OpenPlatformPackage(lua_State* L, IFrameworkPlatform& platform);
// Makes "localizer" ("Number", "Currency") unless the global holds a value.
int OpenLocalizerPackage(lua_State* L, IStringTable& strings);
// Replaces the global "file": the file layer's services.
int OpenFilePackage(lua_State* L);
// The body of file.GetFiles(folder [, recursive]): a new table of the indexed
// asset names inside the folder, in index order; recursive (the default
// unless argument 2 is a boolean) also lists sub-folders. A folder that is
// not a string (numbers count as strings) gives an empty table. One result.
int LuaFileGetFiles(lua_State* L);
