#include "core/platform/script/lua_globals.h"

#include "core/platform/log/content_error.h"
#include "core/platform/log/log.h"
#include "core/platform/script/lua_values.h"
#include "core/platform/text/string.h"
#include "lua/lauxlib.h"

namespace {

// How many tables the walk below follows at most (the language's own bound
// on a chain of "__index" tables): a chain that loops ends there.
constexpr int kMaxForwards = 100;

// When the table at `index` has a metatable whose `event` ("__index",
// "__newindex") is a table, pushes that table and answers true.
bool PushForwardedTable(lua_State* state, int index, const char* event) {
  if (!lua_getmetatable(state, index)) return false;
  lua_pushstring(state, event);
  lua_rawget(state, -2);
  lua_remove(state, -2);
  if (lua_istable(state, -1)) return true;
  lua_pop(state, 1);
  return false;
}

// With a key on top: replaces it by the global read raw, where it is not
// set following the tables the globals pass reads on to (a proxy's
// "__index" table), never a function.
void ReadGlobalRaw(lua_State* state) {
  lua_pushvalue(state, LUA_GLOBALSINDEX);  // key table
  for (int step = 0;; ++step) {
    lua_pushvalue(state, -2);
    lua_rawget(state, -2);  // key table value
    if (!lua_isnil(state, -1) || step == kMaxForwards || !PushForwardedTable(state, -2, "__index"))
      break;
    lua_remove(state, -2);
    lua_remove(state, -2);  // key next
  }
  lua_insert(state, -3);
  lua_pop(state, 2);
}

// With a key and a value on top: sets the global raw, where it is not set
// following the tables the globals pass assignments on to (a proxy's
// "__newindex" table), never a function; pops both.
void WriteGlobalRaw(lua_State* state) {
  lua_pushvalue(state, LUA_GLOBALSINDEX);  // key value table
  for (int step = 0; step < kMaxForwards; ++step) {
    lua_pushvalue(state, -3);
    lua_rawget(state, -2);
    const bool set = !lua_isnil(state, -1);
    lua_pop(state, 1);
    if (set || !PushForwardedTable(state, -1, "__newindex")) break;
    lua_remove(state, -2);
  }
  lua_insert(state, -3);  // table key value
  lua_rawset(state, -3);
  lua_pop(state, 1);
}

}  // namespace

void LuaGetGlobal(lua_State* state, std::string_view name) {
  lua_pushlstring(state, name.data(), name.size());
  ReadGlobalRaw(state);
}

void LuaSetGlobal(lua_State* state, std::string_view name) {
  lua_pushlstring(state, name.data(), name.size());
  lua_insert(state, -2);
  WriteGlobalRaw(state);
}

void LuaSetGlobalFunction(lua_State* state, std::string_view name, lua_CFunction function) {
  lua_pushcfunction(state, function);
  LuaSetGlobal(state, name);
}

namespace {

// Whether the globals' metatable gives an "__index": without one an
// ordinary read is the raw read.
bool GlobalsHaveIndex(lua_State* state) {
  if (!lua_getmetatable(state, LUA_GLOBALSINDEX)) return false;
  lua_pushliteral(state, "__index");
  lua_rawget(state, -2);
  const bool has = !lua_isnil(state, -1);
  lua_pop(state, 2);
  return has;
}

// (name) -> the global as a script reads it, through the metatable.
int ReadGlobalThroughMetatable(lua_State* state) {
  lua_settop(state, 1);
  lua_gettable(state, LUA_GLOBALSINDEX);
  return 1;
}

// (name, value): sets the global as a script sets it, through the metatable.
int WriteGlobalThroughMetatable(lua_State* state) {
  lua_settop(state, 2);
  lua_settable(state, LUA_GLOBALSINDEX);
  return 0;
}

// The place a fault of a metamethod of the globals ("__index",
// "__newindex") is named at when its message names none: where that
// function is defined, when it is a Lua function.
void PlaceAtMetamethod(lua_State* state, const char* method, ContentError& error) {
  if (!lua_getmetatable(state, LUA_GLOBALSINDEX)) return;
  lua_pushstring(state, method);
  lua_rawget(state, -2);
  lua_remove(state, -2);
  lua_Debug where;
  if (!lua_isfunction(state, -1) || lua_iscfunction(state, -1) ||
      !lua_getinfo(state, ">S", &where)) {
    lua_pop(state, 1);
    return;
  }
  error.file = ScriptFileOfChunk(where.short_src);
  error.line = where.linedefined;
}

// Says the error on top, raised by the globals' metamethod `method` as the
// engine was `doing` (reading, setting) the global `name`, and what the
// engine makes of it (`outcome`).
void SayMetatableFault(lua_State* state, const char* method, const char* doing,
                       std::string_view name, const char* outcome) {
  const TString message = LuaErrorMessageText(state, -1);
  ContentError error =
      ParseLuaError(message.IsEmpty() ? TString("(error object is not a string)") : message);
  if (error.file.IsEmpty()) PlaceAtMetamethod(state, method, error);
  error.reason = TString::Format(
      "%s the global '%s' through the metatable of the globals raised an error; %s: %s", doing,
      TString::FromBytes(name.data(), name.size()).CStr(), outcome, error.reason.CStr());
  ReportContentError(error);
}

}  // namespace

bool LuaLookUpGlobal(lua_State* state, std::string_view name, LuaLookUpFault fault) {
  LuaGetGlobal(state, name);
  if (!lua_isnil(state, -1) || !GlobalsHaveIndex(state)) return false;
  lua_pop(state, 1);
  lua_pushcfunction(state, ReadGlobalThroughMetatable);
  lua_pushlstring(state, name.data(), name.size());
  if (lua_pcall(state, 1, 1, 0) == 0) return !lua_isnil(state, -1);
  if (fault == LuaLookUpFault::kSay)
    SayMetatableFault(state, "__index", "reading", name, "the engine takes it as unset");
  lua_pop(state, 1);
  lua_pushnil(state);
  return false;
}

void LuaAssignGlobal(lua_State* state, std::string_view name) {
  lua_pushcfunction(state, WriteGlobalThroughMetatable);
  lua_insert(state, -2);
  lua_pushlstring(state, name.data(), name.size());
  lua_insert(state, -2);
  if (lua_pcall(state, 2, 0, 0) == 0) return;
  SayMetatableFault(state, "__newindex", "setting", name, "it keeps its value");
  lua_pop(state, 1);
}

namespace {

// The registry key of a Lua world's environment of engine chunks.
const char kEngineEnvironmentKey = 0;

// __index (environment, name): the calling thread's global, read as
// LuaGetGlobal reads it.
int ReadEngineGlobal(lua_State* state) {
  lua_settop(state, 2);
  ReadGlobalRaw(state);
  return 1;
}

// __newindex (environment, name, value): sets the calling thread's global
// as LuaSetGlobal sets it.
int WriteEngineGlobal(lua_State* state) {
  lua_settop(state, 3);
  WriteGlobalRaw(state);
  return 0;
}

// Pushes the world's environment of engine chunks, made on first use: an
// empty table that stays empty, its reads and writes going to the globals.
// Its metatable is protected: a script that finds the table (getfenv of an
// engine function) can neither take it away nor change it, which would
// leave every engine chunk of the world without its globals.
void PushEngineEnvironment(lua_State* state) {
  lua_pushlightuserdata(state, const_cast<char*>(&kEngineEnvironmentKey));
  lua_rawget(state, LUA_REGISTRYINDEX);
  if (lua_istable(state, -1)) return;
  lua_pop(state, 1);
  lua_newtable(state);
  lua_newtable(state);
  lua_pushliteral(state, "__index");
  lua_pushcfunction(state, ReadEngineGlobal);
  lua_rawset(state, -3);
  lua_pushliteral(state, "__newindex");
  lua_pushcfunction(state, WriteEngineGlobal);
  lua_rawset(state, -3);
  lua_pushliteral(state, "__metatable");
  lua_pushboolean(state, 0);
  lua_rawset(state, -3);
  lua_setmetatable(state, -2);
  lua_pushlightuserdata(state, const_cast<char*>(&kEngineEnvironmentKey));
  lua_pushvalue(state, -2);
  lua_rawset(state, LUA_REGISTRYINDEX);
}

}  // namespace

int LuaLoadEngineChunk(lua_State* state, std::string_view text, const char* chunkName) {
  const int status = luaL_loadbuffer(state, text.data(), text.size(), chunkName);
  if (status != 0) return status;
  PushEngineEnvironment(state);
  lua_setfenv(state, -2);
  return 0;
}

int LuaRunEngineChunk(lua_State* state, std::string_view text, const char* chunkName) {
  const int top = lua_gettop(state);
  int status = LuaLoadEngineChunk(state, text, chunkName);
  if (status == 0) status = lua_pcall(state, 0, 0, 0);
  if (status != 0) {
    LuaGetGlobal(state, "_ALERT");
    if (lua_isfunction(state, -1)) {
      lua_insert(state, -2);
      lua_pcall(state, 1, 0, 0);
    } else {
      lua_pop(state, 1);
      Log("%s: %s", chunkName, LuaErrorMessageText(state, -1).CStr());
    }
  }
  lua_settop(state, top);
  return status;
}
