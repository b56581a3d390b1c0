#pragma once

#include "core/platform/text/string.h"
#include "lua/lua.h"

// Moving and copying Lua values between states. States of one world (a root
// state and its coroutines, which share registry[1]) exchange values
// directly; between worlds only booleans, numbers, strings (wide ones as
// wide text), C functions that hold no upvalues and tables (copied deeply,
// however deep they nest) cross. What a copy leaves out of a table (a
// table held at several places is copied anew at each, within a bound of
// memory; a table met again inside itself) is said, naming the purpose of
// the innermost LuaCopyPurpose.

// Whether values can be moved directly between the two states.
bool LuaSameOwner(lua_State* a, lua_State* b);
// Moves or copies the top value of `from` onto `to` and pops it from `from`;
// false (nothing pushed) for a value that cannot cross.
bool LuaCopyTopValue(lua_State* from, lua_State* to);
// Deep copy of the table on top of `from` onto `to`; pairs whose key is not
// a number or string, or whose value cannot cross, are left out. Every
// table of the source is copied whole, however many pairs it holds. A table
// held at several places is copied at each of them, as long as these
// copies again take at most 64 MiB (in a table copied again, every pair
// the walk passes over counts, whether it crosses or not); past that the
// tables met again are left out, as tables met again inside themselves
// (cycles) are, and the copy says so.
bool LuaCopyTable(lua_State* from, lua_State* to);
// Pushes onto `to` the values of `from` from index `first` to its top;
// answers how many arrived. The values are copied as one: a table two of
// them hold is copied again at the second.
int LuaCopyArgs(lua_State* from, lua_State* to, int first);

// Names what the copies between worlds are for while it lives ("DoThread
// of node \"door\" ..."), so that a copy that leaves something out says
// where. Scopes nest; the innermost names. Main thread only.
class LuaCopyPurpose {
 public:
  explicit LuaCopyPurpose(TString what);
  ~LuaCopyPurpose();
  LuaCopyPurpose(const LuaCopyPurpose&) = delete;
  LuaCopyPurpose& operator=(const LuaCopyPurpose&) = delete;

 private:
  TString mWhat;
  const TString* mOuter;
};
// The root state recorded in registry[1] of the state, or null.
lua_State* LuaRootState(lua_State* L);
