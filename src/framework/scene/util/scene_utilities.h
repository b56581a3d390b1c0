#pragma once

#include <cstddef>

#include "core/platform/text/string.h"
#include "lua/lua.h"

// Small routines that other parts of the framework call.

// A string of `count` copies of `character` (empty for a count of 0).
TString StringOfChars(size_t count, char character);

// `text` with every occurrence of `from` replaced by `to`, searching forwards,
// case-sensitively; replacements are not searched again. An empty `from`
// leaves the text as it is.
TString StringReplace(const TString& text, const TString& from, const TString& to);

// The body of the Lua function GetFiles(folder [, recursive]): a new table
// of the indexed asset names inside the folder, in index order; recursive
// (the default unless argument 2 is a boolean) also lists sub-folders. A
// folder that is not a string (numbers count as strings) gives an empty
// table. Always one result.
int LuaGetFiles(lua_State* L);
