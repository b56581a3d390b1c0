/*
 * Forwards typed table reads and stack pops to the framework, and adds a nil fallback for pushing
 * tables and a UTF-8 length test.
 */
#include "game/hidden_object/lua_value_glue.h"

int32_t LuaTableGetInt(const VLuaTable& table, const char* key, int32_t defaultValue, int depth) {
  return table.GetInt(key, defaultValue, depth);
}

float LuaTableGetFloat(const VLuaTable& table, const char* key, float defaultValue, int depth) {
  return table.GetFloat(key, defaultValue, depth);
}

int32_t LuaTableGetIntAt(const VLuaTable& table, double index, int32_t defaultValue) {
  return LuaPopInt(table.PushElement(index), defaultValue);
}

int32_t LuaPopIntLocal(lua_State* L, int32_t defaultValue) { return LuaPopInt(L, defaultValue); }

void LuaPushTable(lua_State* L, const std::shared_ptr<VLuaTable>& table) {
  if (!L) return;
  // The tests run left to right, so Push is reached only with a valid handle; its failure also
  // ends in nil.
  if (!table || !table->IsValid() || !table->Push(L)) lua_pushnil(L);
}

// Only this one byte is read. The bounds are tried from the top: 226 fails 240, passes 224 and
// gives 3.
int Utf8LeadByteLength(const unsigned char* byte) {
  const unsigned value = *byte;
  if (value == 0) return 0;
  if (value >= 240) return 4;
  if (value >= 224) return 3;
  if (value >= 192) return 2;
  return 1;
}
