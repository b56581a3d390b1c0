#include "game/hidden_object/lua_value_glue.h"

#include "framework/core/binding/lua_binding.h"

int32_t LuaTableGetInt(const VLuaTable& table, const char* key, int32_t defaultValue, int depth) {
  // The handle's own depth reads through its parent handles as every typed
  // read of the framework does.
  if (depth == kOwnInheritDepth) return table.GetInt(key, defaultValue);
  lua_State* L = table.GetState();
  if (!L) return defaultValue;
  table.PushField(key, depth);
  return LuaPopIntLocal(L, defaultValue);
}

float LuaTableGetFloat(const VLuaTable& table, const char* key, float defaultValue, int depth) {
  if (depth == kOwnInheritDepth) return table.GetFloat(key, defaultValue);
  lua_State* L = table.GetState();
  if (!L) return defaultValue;
  table.PushField(key, depth);
  return LuaPopFloat(L, defaultValue);
}

int32_t LuaTableGetIntAt(const VLuaTable& table, double index, int32_t defaultValue) {
  lua_State* L = table.GetState();
  if (!L || !table.IsTable() || !table.Push(L)) return defaultValue;
  lua_pushnumber(L, index);
  lua_rawget(L, -2);
  lua_remove(L, -2);
  return LuaPopIntLocal(L, defaultValue);
}

int32_t LuaPopIntLocal(lua_State* L, int32_t defaultValue) {
  if (!L) return defaultValue;
  const int32_t value = lua_isnumber(L, -1) ? lua_binding::ReadInt(L, -1) : defaultValue;
  lua_pop(L, 1);
  return value;
}

float LuaPopFloat(lua_State* L, float defaultValue) {
  if (!L) return defaultValue;
  float value = defaultValue;
  if (lua_isnumber(L, -1)) value = static_cast<float>(lua_tonumber(L, -1));
  lua_pop(L, 1);
  return value;
}

void LuaPushTable(lua_State* L, const std::shared_ptr<VLuaTable>& table) {
  if (!L) return;
  if (!table || !table->IsValid() || !table->Push(L)) lua_pushnil(L);
}

int Utf8LeadByteLength(const unsigned char* byte) {
  const unsigned value = *byte;
  if (value == 0) return 0;
  if (value >= 240) return 4;
  if (value >= 224) return 3;
  if (value >= 192) return 2;
  return 1;
}
