#pragma once

#include "lua/lua.h"

// Moving and copying Lua values between states. States of one world (a root
// state and its coroutines, which share registry[1]) exchange values
// directly; between worlds only booleans, numbers, strings (wide ones as
// wide text), C functions that hold no upvalues and tables (copied deeply,
// however deep they nest, with a bounded number of tables and pairs per
// copy) cross.

// Whether values can be moved directly between the two states.
bool LuaSameOwner(lua_State* a, lua_State* b);
// Moves or copies the top value of `from` onto `to` and pops it from `from`;
// false (nothing pushed) for a value that cannot cross.
bool LuaCopyTopValue(lua_State* from, lua_State* to);
// Deep copy of the table on top of `from` onto `to`; pairs whose key is not
// a number or string, or whose value cannot cross, are left out. A table
// held at several places is copied at each of them. Tables met again inside
// themselves (cycles), and tables met again once the copy has made as many
// tables as it makes, are left out too, as are the pairs met once it has
// made as many pairs as it makes (in a table it copies again, every pair it
// passes over counts, whether it crosses or not).
bool LuaCopyTable(lua_State* from, lua_State* to);
// Pushes onto `to` the values of `from` from index `first` to its top;
// answers how many arrived.
int LuaCopyArgs(lua_State* from, lua_State* to, int first);
// The root state recorded in registry[1] of the state, or null.
lua_State* LuaRootState(lua_State* L);
