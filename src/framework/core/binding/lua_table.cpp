#include "framework/core/binding/lua_table.h"

#include <algorithm>

#include "core/platform/log/log.h"
#include "framework/core/binding/lua_table_text.h"
#include "framework/core/binding/lua_utilities.h"

namespace {

int GetTableThunk(lua_State* L) {
  lua_gettable(L, 1);
  return 1;
}

// With a table and a key on top, replaces the key by table[key] read as Lua
// reads it, so "__index" of a metatable takes part. A metamethod that fails
// reads as nil (and is logged) instead of unwinding through C++ frames.
void GetThroughMetatable(lua_State* L) {
  if (!lua_getmetatable(L, -2)) {
    lua_rawget(L, -2);
    return;
  }
  lua_pop(L, 1);
  lua_pushcfunction(L, GetTableThunk);
  lua_insert(L, -2);
  lua_pushvalue(L, -3);
  lua_insert(L, -2);
  if (lua_pcall(L, 2, 1, 0) != 0) {
    Log("Lua table read failed: %s", lua_isstring(L, -1) ? lua_tostring(L, -1) : "(no message)");
    lua_pop(L, 1);
    lua_pushnil(L);
  }
}

}  // namespace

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
  for (int level = 0;; ++level) {
    lua_pushstring(L, key);
    GetThroughMetatable(L);
    if (!lua_isnil(L, -1) || level >= depth) break;
    lua_pop(L, 1);
    lua_pushstring(L, "parent");
    GetThroughMetatable(L);
    if (!lua_istable(L, -1)) break;  // nil or another value: no further parent
    lua_remove(L, -2);
  }
  lua_remove(L, -2);
  if (lua_isnil(L, -1)) return false;
  return true;
}

std::shared_ptr<VLuaFunction> VLuaTable::GetFunction(const char* key, int depth) const {
  lua_State* L = GetState();
  if (!L) return nullptr;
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
  if (depth != kMaxParentDepth) {
    PushField(key, depth);
    return LuaPopInt(L, defaultValue);
  }
  if (!PushFound(key)) return defaultValue;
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
    lua_pushvalue(L, -2);
    lua_rawset(L, -4);
  }
  lua_remove(L, -2);
  return true;
}

int VLuaTable::GetCount() const {
  lua_State* L = GetState();
  if (!L || !IsTable()) return 0;
  // Consecutive entries from 1: a hole ends the list, whatever the table's
  // size says.
  Push(L);
  int count = 0;
  for (;; ++count) {
    lua_rawgeti(L, -1, count + 1);
    const bool present = !lua_isnil(L, -1);
    lua_pop(L, 1);
    if (!present) break;
  }
  lua_pop(L, 1);
  return count;
}

// --- typed access --------------------------------------------------------

bool VLuaTable::PushFound(const char* key) const {
  lua_State* L = GetState();
  if (!L) return false;
  if (PushField(key)) return true;
  lua_pop(L, 1);
  // The parent handles, at most inheritDepth levels (negative: all, bounded).
  int levels = mInheritDepth < 0 ? kMaxParentDepth : std::min(mInheritDepth, kMaxParentDepth);
  for (const VLuaTable* parent = mParent.get(); parent && levels > 0;
       parent = parent->mParent.get(), --levels) {
    if (parent->GetState() != L) {
      if (!parent->IsTable() || !parent->PushField(key)) {
        if (parent->GetState()) lua_pop(parent->GetState(), 1);
        continue;
      }
      lua_State* from = parent->GetState();
      auto found = VLuaWrapper::FromStack(from);
      if (found && found->Push(L)) return true;
      continue;
    }
    if (parent->PushField(key)) return true;
    lua_pop(L, 1);
  }
  return false;
}

bool VLuaTable::HasField(const char* key) const {
  if (!PushFound(key)) return false;
  lua_pop(GetState(), 1);
  return true;
}

TString VLuaTable::GetString(const char* key, const TString& defaultValue) const {
  if (!PushFound(key)) return defaultValue;
  return LuaPopString(GetState(), defaultValue);
}

bool VLuaTable::GetBool(const char* key, bool defaultValue) const {
  if (!PushFound(key)) return defaultValue;
  return LuaPopBool(GetState(), defaultValue);
}

float VLuaTable::GetFloat(const char* key, float defaultValue) const {
  if (!PushFound(key)) return defaultValue;
  lua_State* L = GetState();
  const float value = lua_isnumber(L, -1) ? static_cast<float>(lua_tonumber(L, -1)) : defaultValue;
  lua_pop(L, 1);
  return value;
}

TLuaColor VLuaTable::GetColor(const char* key, const TLuaColor& defaultValue) const {
  if (!PushFound(key)) return defaultValue;
  return LuaPopColor(GetState(), defaultValue);
}

TVec2 VLuaTable::GetVector2(const char* key, const TVec2& defaultValue) const {
  if (!PushFound(key)) return defaultValue;
  return LuaPopVector2(GetState(), defaultValue);
}

TRect VLuaTable::GetRect(const char* key, const TRect& defaultValue) const {
  if (!PushFound(key)) return defaultValue;
  return LuaPopRect(GetState(), defaultValue);
}

std::shared_ptr<VLuaTable> VLuaTable::GetTable(const char* key, bool create) const {
  lua_State* L = GetState();
  if (!L || !IsTable()) return nullptr;
  if (PushFound(key)) {
    if (!lua_istable(L, -1)) {
      lua_pop(L, 1);
      return nullptr;
    }
    return FromStack(L);
  }
  if (!create) return nullptr;
  Store(key, [L] { lua_newtable(L); });
  if (!PushField(key, 0) || !lua_istable(L, -1)) {
    lua_pop(L, 1);
    return nullptr;
  }
  return FromStack(L);
}

TString VLuaTable::GetStringAt(int index, const TString& defaultValue) const {
  lua_State* L = GetState();
  if (!L || !IsTable()) return defaultValue;
  Push(L);
  lua_rawgeti(L, -1, index);
  lua_remove(L, -2);
  return LuaPopString(L, defaultValue);
}

std::shared_ptr<VLuaTable> VLuaTable::GetTableAt(int index, bool create) const {
  lua_State* L = GetState();
  if (!L || !IsTable()) return nullptr;
  Push(L);
  lua_rawgeti(L, -1, index);
  if (lua_isnil(L, -1) && create) {
    lua_pop(L, 1);
    lua_newtable(L);
    lua_pushvalue(L, -1);
    lua_rawseti(L, -3, index);
  }
  lua_remove(L, -2);
  if (!lua_istable(L, -1)) {
    lua_pop(L, 1);
    return nullptr;
  }
  return FromStack(L);
}

template <typename PushValue>
void VLuaTable::Store(const char* key, PushValue pushValue) const {
  lua_State* L = GetState();
  if (!L || !IsTable()) return;
  Push(L);
  lua_pushstring(L, key);
  pushValue();
  lua_settable(L, -3);
  lua_pop(L, 1);
}

template <typename PushValue>
void VLuaTable::StoreAt(int index, PushValue pushValue) const {
  lua_State* L = GetState();
  if (!L || !IsTable()) return;
  Push(L);
  lua_pushnumber(L, index);
  pushValue();
  lua_settable(L, -3);
  lua_pop(L, 1);
}

void VLuaTable::SetString(const char* key, const TString& value) const {
  lua_State* L = GetState();
  Store(key, [&] { lua_pushlstring(L, value.CStr(), value.Length()); });
}

void VLuaTable::SetBool(const char* key, bool value) const {
  lua_State* L = GetState();
  Store(key, [&] { lua_pushboolean(L, value); });
}

void VLuaTable::SetNumberAt(int index, double value) const {
  lua_State* L = GetState();
  StoreAt(index, [&] { lua_pushnumber(L, value); });
}

void VLuaTable::SetStringAt(int index, const TString& value) const {
  lua_State* L = GetState();
  StoreAt(index, [&] { lua_pushlstring(L, value.CStr(), value.Length()); });
}

void VLuaTable::SetColor(const char* key, const TLuaColor& value, bool named) const {
  lua_State* L = GetState();
  Store(key, [&] { LuaPushColor(L, value, named); });
}

void VLuaTable::SetRect(const char* key, const TRect& value, bool named) const {
  lua_State* L = GetState();
  Store(key, [&] { LuaPushRect(L, value, named); });
}

void VLuaTable::SetTable(const char* key, const std::shared_ptr<VLuaTable>& table) const {
  lua_State* L = GetState();
  if (!L || !IsTable() || !table || !table->IsTable()) return;
  if (!table->Push(L)) return;
  Push(L);
  lua_pushstring(L, key);
  lua_pushvalue(L, -3);
  lua_settable(L, -3);
  lua_pop(L, 2);
}

bool VLuaTable::Next(std::shared_ptr<VLuaWrapper>* key, std::shared_ptr<VLuaWrapper>* value) const {
  lua_State* L = GetState();
  if (!L || !IsTable() || !Push(L)) return false;
  if (!*key || !(*key)->IsValid() || (*key)->GetRootState() != GetRootState() || !(*key)->Push(L)) {
    lua_pushnil(L);
  }
  if (!lua_next(L, -2)) {
    lua_pop(L, 1);
    return false;
  }
  if (lua_istable(L, -1)) {
    auto table = FromStack(L);
    table->SetParent(std::static_pointer_cast<VLuaTable>(
        std::const_pointer_cast<VLuaWrapper>(weak_from_this().lock())));
    *value = table;
  } else if (lua_isfunction(L, -1)) {
    *value = VLuaFunction::FromStack(L);
  } else {
    *value = VLuaWrapper::FromStack(L);
  }
  *key = VLuaWrapper::FromStack(L);
  lua_pop(L, 1);
  return true;
}

void VLuaTable::SetMetricString(const char* name, const TString& value) const {
  lua_State* L = GetState();
  if (!PushMetrics()) return;
  lua_pushstring(L, name);
  lua_pushlstring(L, value.CStr(), value.Length());
  lua_settable(L, -3);
  lua_pop(L, 1);
}

void VLuaTable::SetMetricBool(const char* name, bool value) const {
  lua_State* L = GetState();
  if (!PushMetrics()) return;
  lua_pushstring(L, name);
  lua_pushboolean(L, value);
  lua_settable(L, -3);
  lua_pop(L, 1);
}

void VLuaTable::SetFunctionInfo(const TString& function, bool callForm) const {
  SetMetricString("__vlua_func", function);
  if (callForm) SetMetricBool("__vlua_stdcall", true);
}

TString VLuaTable::Dump(const TString& name, bool pretty, bool noFilter, int precision) const {
  lua_State* L = GetState();
  if (!L || !IsTable() || !Push(L)) return TString();
  TString text = LuaValueToText(L, name, pretty, noFilter, 0, precision);
  lua_pop(L, 1);
  return text;
}

bool VLuaTable::CopyFieldsFrom(const std::shared_ptr<VLuaWrapper>& other) const {
  lua_State* L = GetState();
  if (!L || !IsTable() || !other || !other->IsTable()) return false;
  const int top = lua_gettop(L);
  if (!Push(L)) return false;
  if (!other->Push(L) || !lua_istable(L, -1)) {
    lua_settop(L, top);
    return false;
  }
  lua_pushnil(L);
  while (lua_next(L, -2)) {
    lua_pushvalue(L, -2);
    lua_insert(L, -2);
    lua_settable(L, -5);
  }
  lua_settop(L, top);
  return true;
}
