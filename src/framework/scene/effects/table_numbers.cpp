/*
 * Reads numbers out of Lua tables and screens out whatever is not a finite float. The vector and
 * colour readers go element by element through TableNumberAt, so one bad element falls back alone
 * and the others keep their values.
 */
#include "framework/scene/effects/table_numbers.h"

#include <cfloat>
#include <cmath>

#include "framework/core/binding/lua_table.h"

std::optional<float> TableNumberAt(const VLuaTable& table, int index) {
  lua_State* L = table.GetState();
  if (L == nullptr || !table.Push()) return std::nullopt;
  std::optional<float> value;
  if (lua_istable(L, -1)) {
    lua_rawgeti(L, -1, index);
    if (lua_type(L, -1) == LUA_TNUMBER) {
      const double number = lua_tonumber(L, -1);
      // The range is tested while the value is still a double: 1e39 is finite there but too large
      // for a float, so it gives nothing instead of a cast with an undefined result.
      if (std::isfinite(number) && std::fabs(number) <= FLT_MAX) value = static_cast<float>(number);
    }
    lua_pop(L, 1);
  }
  lua_pop(L, 1);
  return value;
}

TVec3 TableVector3(const VLuaTable& table, const TVec3& defaults) {
  return {TableNumberAt(table, 1, defaults.x), TableNumberAt(table, 2, defaults.y),
          TableNumberAt(table, 3, defaults.z)};
}

TColorF TableColour(const VLuaTable& table, const char* key, const TColorF& current) {
  const std::shared_ptr<VLuaTable> colour = table.GetTable(key, false);
  if (!colour || !colour->IsTable()) return current;
  return {TableNumberAt(*colour, 1, 0.0f), TableNumberAt(*colour, 2, 0.0f), TableNumberAt(*colour, 3, 0.0f),
          TableNumberAt(*colour, 4, 0.0f)};
}

float TableFiniteFloat(const VLuaTable& table, const char* key, float defaultValue) {
  const float value = table.GetFloat(key, defaultValue);
  return std::isfinite(value) ? value : defaultValue;
}
