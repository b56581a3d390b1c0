/*
 * Reads and writes fields of a Lua table through a handle, on the stack of the state the handle
 * belongs to. GetFunction and GetInt rest on PushField, which walks the parent chain, while writes
 * touch only the table itself. Field access is raw, so __index and __newindex metamethods do not
 * run.
 */
#include "framework/core/vlua_table.h"

#include "framework/core/lua_utilities.h"

std::shared_ptr<VLuaTable> VLuaTable::FromStack(lua_State* L) { return std::make_shared<VLuaTable>(L); }

std::shared_ptr<VLuaTable> VLuaTable::NewTable(lua_State* L) {
  if (!L) return std::make_shared<VLuaTable>(nullptr);
  lua_newtable(L);
  return FromStack(L);
}

bool VLuaTable::PushField(const char* key, int depth) const {
  lua_State* L = GetState();
  if (!L) return false;
  if (!IsTable()) {
    lua_pushnil(L);
    return false;
  }
  Push(L);
  // The depth counts steps to a parent, not tables: 0 looks in the table alone, 2 looks in it, its
  // parent and its grandparent.
  for (int level = 0;; ++level) {
    lua_pushstring(L, key);
    lua_rawget(L, -2);
    if (!lua_isnil(L, -1) || level >= depth) break;
    lua_pop(L, 1);
    lua_pushstring(L, "parent");
    lua_rawget(L, -2);
    if (!lua_istable(L, -1)) break;  // nil or another value: no further parent
    // Dropping the child keeps one table on the stack however long the chain is.
    lua_remove(L, -2);
  }
  lua_remove(L, -2);
  if (lua_isnil(L, -1)) return false;
  return true;
}

std::shared_ptr<VLuaFunction> VLuaTable::GetFunction(const char* key, int depth) const {
  lua_State* L = GetState();
  if (!L) return nullptr;
  // The answer can be ignored: with a valid state a value is pushed even when the field is
  // missing, and nil fails the function test below.
  PushField(key, depth);
  if (!lua_isfunction(L, -1)) {
    lua_pop(L, 1);
    return nullptr;
  }
  return VLuaFunction::FromStack(L);
}

int VLuaTable::GetInt(const char* key, int defaultValue, int depth) const {
  lua_State* L = GetState();
  if (!L) return defaultValue;
  PushField(key, depth);
  return LuaPopInt(L, defaultValue);
}

void VLuaTable::SetNumber(const char* key, double value) const {
  lua_State* L = GetState();
  if (!L || !IsTable()) return;
  Push(L);
  lua_pushstring(L, key);
  lua_pushnumber(L, value);
  lua_rawset(L, -3);
  lua_pop(L, 1);
}

bool VLuaTable::PushMetrics() const {
  lua_State* L = GetState();
  if (!L || !IsTable()) return false;
  Push(L);
  lua_pushstring(L, "__vlua_metrics");
  lua_rawget(L, -2);
  if (!lua_istable(L, -1)) {
    lua_pop(L, 1);
    lua_newtable(L);
    lua_pushstring(L, "__vlua_metrics");
    // lua_rawset pops the key and this second reference, so the new table itself stays on the
    // stack as the result.
    lua_pushvalue(L, -2);
    lua_rawset(L, -4);
  }
  lua_remove(L, -2);
  return true;
}

int VLuaTable::GetCount() const {
  lua_State* L = GetState();
  if (!L || !IsTable()) return 0;
  Push(L);
  const int count = lua_gettablesize(L, -1);
  lua_pop(L, 1);
  return count;
}
