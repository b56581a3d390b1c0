/*
 * Calls functions of registered Lua tables by event name, with arguments that come either from a
 * printf-like C++ format or from the running Lua call. Both routes meet in Dispatch, which takes a
 * callback that pushes the arguments anew for each function called, since tables may belong to
 * different states. The tables are kept by an id stored with the table itself and drawn from one
 * counter, so a table has the same id in different dispatchers.
 */
#include "framework/core/events/lua_event_dispatcher.h"

#include <vector>

#include "framework/core/binding/lua_mappable.h"
#include "framework/core/binding/lua_utilities.h"
#include "framework/core/binding/lua_value_copy.h"
#include "lua/lauxlib.h"

int LuaPushArgsV(lua_State* L, const char* format, va_list args) {
  if (!L || !format) return 0;
  int count = 0;
  for (const char* at = format; *at; ++at) {
    if (*at != '%') continue;
    const char letter = at[1];
    // A lone "%" at the end pushes nothing.
    if (letter == '\0') break;
    ++at;
    switch (letter) {
      case 'b':
        // Variadic arguments are promoted, so a bool or char arrives as int and a float as double;
        // reading the narrower type would be undefined.
        lua_pushboolean(L, va_arg(args, int) != 0);
        break;
      case 'c': {
        const char c = static_cast<char>(va_arg(args, int));
        lua_pushlstring(L, &c, 1);
        break;
      }
      case 'd':
      case 'i':
        lua_pushnumber(L, va_arg(args, int));
        break;
      case 'f':
      case 'n':
        lua_pushnumber(L, va_arg(args, double));
        break;
      case 'l': {
        const auto* handle = va_arg(args, const VLuaWrapper*);
        if (!handle || !handle->Push(L)) lua_pushnil(L);
        break;
      }
      case 'm': {
        auto* object = va_arg(args, ILuaMappable*);
        if (object) {
          object->PushToLua(L);
        } else {
          lua_pushnil(L);
        }
        break;
      }
      case 's': {
        const char* text = va_arg(args, const char*);
        if (text) {
          lua_pushstring(L, text);
        } else {
          lua_pushnil(L);
        }
        break;
      }
      case '%':
        // In "%%d" the first "%" is stepped over without being counted, and "%d" then pushes an
        // int.
        --at;  // the second "%" starts the next conversion
        continue;
      default:
        lua_pushnil(L);
        break;
    }
    ++count;
  }
  return count;
}

int LuaPushArgs(lua_State* L, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int count = LuaPushArgsV(L, format, args);
  va_end(args);
  return count;
}

namespace {
uint32_t gLastCallbackId = 0;
}  // namespace

uint32_t ILuaEventDispatcher::ReadCallbackId(const VLuaTable& table, bool assign) {
  if (!table.PushMetricsTable()) return 0;
  lua_State* L = table.GetState();
  lua_pushstring(L, "__cbid");
  lua_rawget(L, -2);
  uint32_t id = static_cast<uint32_t>(LuaPopInt(L, 0));
  if (id == 0 && assign) {
    // Ids start at 1, leaving 0 for a table without one; Dispatch relies on this, as its walk
    // looks for ids above 0.
    id = ++gLastCallbackId;
    lua_pushstring(L, "__cbid");
    lua_pushnumber(L, id);
    lua_rawset(L, -3);
  }
  lua_pop(L, 1);
  return id;
}

void ILuaEventDispatcher::RegisterCallbackTable(const std::shared_ptr<VLuaTable>& table) {
  if (!table || !table->IsValid() || !table->IsTable()) return;
  if (mTables.count(ReadCallbackId(*table, false))) return;
  mTables[ReadCallbackId(*table, true)] = table;
}

void ILuaEventDispatcher::UnregisterCallbackTable(const std::shared_ptr<VLuaTable>& table) {
  if (!table) return;
  const uint32_t id = ReadCallbackId(*table, false);
  if (id != 0) mTables.erase(id);
}

void ILuaEventDispatcher::Dispatch(const char* name, const std::function<int(lua_State*)>& pushArguments) {
  std::vector<uint32_t> dropped;
  // Walks by id, not by iterator: callbacks may add, remove or clear
  // entries, including the one being called. Tables added with a new (so
  // larger) id are reached by this same walk.
  for (uint32_t cursor = 0;;) {
    // With ids 1, 3 and 4, if the callback of 1 removes 3, the search above 1 finds 4 next.
    const auto it = mTables.upper_bound(cursor);
    if (it == mTables.end()) break;
    cursor = it->first;
    const std::shared_ptr<VLuaTable> table = it->second;  // kept while its callback runs
    if (!table->IsValid()) {
      dropped.push_back(cursor);
      continue;
    }
    const std::shared_ptr<VLuaFunction> function = table->GetFunction(name);
    if (!function) continue;
    const int count = pushArguments(function->GetState());
    lua_State* result = function->Call(count, 1);
    // When the call gives no state back, there is no answer to read and the table stays
    // registered.
    if (result && !LuaPopBool(result, true)) dropped.push_back(cursor);
  }
  for (uint32_t id : dropped) mTables.erase(id);
}

void ILuaEventDispatcher::FireEvent(const TString& name, const char* format, ...) {
  if (mTables.empty()) return;
  va_list args;
  va_start(args, format);
  Dispatch(name.CStr(), [&](lua_State* L) {
    va_list copy;
    // Reading a va_list uses it up, and this runs once for each function called, so each run reads
    // a fresh copy.
    va_copy(copy, args);
    const int count = LuaPushArgsV(L, format, copy);
    va_end(copy);
    return count;
  });
  va_end(args);
}

int ILuaEventDispatcher::DoEvent(lua_State* L) {
  if (lua_type(L, 1) != LUA_TSTRING && lua_type(L, 1) != LUA_TNUMBER)
    return luaL_error(L, "Invalid parameters to 'DoEvent'. Expected ( string, ... )");
  const TString name = LuaToText(L, 1);
  // Index 1 holds the event name, so the values to copy begin at 2.
  Dispatch(name.CStr(), [L](lua_State* target) { return LuaCopyArgs(L, target, 2); });
  return 0;
}

std::shared_ptr<VLuaTable> ILuaEventDispatcher::FindCallbackTable(const TString& name) const {
  for (const auto& [id, table] : mTables) {
    if (name.IsEmpty()) return table;
    if (table->GetFunction(name.CStr())) return table;
  }
  return nullptr;
}
