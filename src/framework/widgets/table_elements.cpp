/*
 * Reads single elements of a Lua array table as C++ values. PushElement leaves exactly one value
 * on the Lua stack or returns null, and each reader must then take that value off again, so the
 * stack ends as high as it began.
 */
#include "framework/widgets/table_elements.h"

#include "framework/core/binding/lua_composite_values.h"
#include "framework/core/binding/lua_table.h"
#include "framework/core/binding/lua_utilities.h"

namespace {

// Pushes element `index` of the table; null (nothing pushed) without one.
lua_State* PushElement(const VLuaTable* table, int index) {
  if (!table || !table->IsTable()) return nullptr;
  lua_State* L = table->GetState();
  if (!L || !table->Push(L)) return nullptr;
  // A missing element still pushes nil, which the caller has to pop like any other value.
  lua_rawgeti(L, -1, index);
  lua_remove(L, -2);
  return L;
}

}  // namespace

TColorF VTableElements::ColorAt(const VLuaTable* table, int index, const TColorF& defaultValue) {
  lua_State* L = PushElement(table, index);
  if (!L) return defaultValue;
  const TLuaColor c = LuaPopColor(L, {defaultValue.r, defaultValue.g, defaultValue.b, defaultValue.a});
  return {c.r, c.g, c.b, c.a};
}

int32_t VTableElements::IntAt(const VLuaTable* table, int index, int32_t defaultValue) {
  lua_State* L = PushElement(table, index);
  return L ? LuaPopInt(L, defaultValue) : defaultValue;
}

bool VTableElements::BoolAt(const VLuaTable* table, int index, bool defaultValue) {
  lua_State* L = PushElement(table, index);
  if (!L) return defaultValue;
  // The type is tested because lua_toboolean alone would turn nil into false and 0 into true.
  const bool value = lua_type(L, -1) == LUA_TBOOLEAN ? lua_toboolean(L, -1) != 0 : defaultValue;
  lua_pop(L, 1);
  return value;
}

float VTableElements::FloatAt(const VLuaTable* table, int index, float defaultValue) {
  lua_State* L = PushElement(table, index);
  if (!L) return defaultValue;
  // Strict about the type: the string "2.5" gives the default, although lua_tonumber could convert
  // it.
  const float value = lua_type(L, -1) == LUA_TNUMBER ? static_cast<float>(lua_tonumber(L, -1)) : defaultValue;
  lua_pop(L, 1);
  return value;
}

TString VTableElements::StringAt(const VLuaTable* table, int index, const TString& defaultValue) {
  lua_State* L = PushElement(table, index);
  return L ? LuaPopString(L, defaultValue) : defaultValue;
}
