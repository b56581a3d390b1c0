/*
 * Moves colours, vectors, points and rectangles between C++ and the top of a Lua stack. The
 * pushing functions lay their components out as an array of doubles and share LuaPushNumberTable,
 * which leaves one new table on the stack. The popping functions first fill a local array from the
 * default, let a shared array reader overwrite it, then build the result from that array. A null
 * state passes through quietly, so a failed lookup can be handed straight to a reader.
 */
#include "framework/core/binding/lua_composite_values.h"

#include "core/platform/script/lua_values.h"
#include "framework/core/binding/lua_utilities.h"
#include "lua/lua.h"

// When given, `names` must hold `count` entries. Each number is then stored twice, so a script
// that later changes t.x does not change t[1].
bool LuaPushNumberTable(lua_State* L, int count, const double* values, const char* const* names) {
  if (!L) return false;
  lua_newtable(L);
  for (int i = 0; i < count; ++i) {
    lua_pushnumber(L, values[i]);
    lua_rawseti(L, -2, i + 1);
    if (names) {
      lua_pushstring(L, names[i]);
      lua_pushnumber(L, values[i]);
      lua_rawset(L, -3);
    }
  }
  return true;
}

bool LuaPushColor(lua_State* L, const TLuaColor& c, bool named) {
  static const char* const kNames[] = {"r", "g", "b", "a"};
  const double values[] = {c.r, c.g, c.b, c.a};
  return LuaPushNumberTable(L, 4, values, named ? kNames : nullptr);
}

bool LuaPushVector2(lua_State* L, const TVec2& v, bool named) {
  static const char* const kNames[] = {"x", "y"};
  const double values[] = {v.x, v.y};
  return LuaPushNumberTable(L, 2, values, named ? kNames : nullptr);
}

bool LuaPushPoint(lua_State* L, const TLuaPoint& p, bool named) {
  static const char* const kNames[] = {"x", "y"};
  const double values[] = {static_cast<double>(p.x), static_cast<double>(p.y)};
  return LuaPushNumberTable(L, 2, values, named ? kNames : nullptr);
}

bool LuaPushVector3(lua_State* L, const TVec3& v) {
  static const char* const kNames[] = {"x", "y", "z"};
  const double values[] = {v.x, v.y, v.z};
  return LuaPushNumberTable(L, 3, values, kNames);
}

bool LuaPushRect(lua_State* L, const TRect& r, bool named) {
  static const char* const kNames[] = {"x1", "y1", "x2", "y2", "w", "h"};
  // Widening to double before subtracting keeps width and height from overflowing a 32-bit int.
  // Left 10, top 20, right 110, bottom 70 give w = 100 and h = 50.
  const double values[] = {static_cast<double>(r.left),  static_cast<double>(r.top),
                           static_cast<double>(r.right), static_cast<double>(r.bottom),
                           static_cast<double>(r.right) - r.left,
                           static_cast<double>(r.bottom) - r.top};
  return named ? LuaPushNumberTable(L, 6, values, kNames) : LuaPushNumberTable(L, 4, values);
}

TString LuaPopString(lua_State* L, const TString& defaultValue) {
  if (!L || lua_gettop(L) == 0) return defaultValue;
  const int type = lua_type(L, -1);
  // The text is taken before the pop, because Lua keeps a string alive for C only while it is
  // reachable.
  TString value = (type == LUA_TSTRING || type == LUA_TNUMBER) ? LuaToText(L, -1) : defaultValue;
  lua_pop(L, 1);
  return value;
}

bool LuaReadFloatArray(lua_State* L, int count, float* out) {
  if (!L) return false;
  if (lua_gettop(L) == 0) return true;
  if (lua_istable(L, -1) && count > 0) {
    for (int i = 0; i < count; ++i) {
      lua_pushnumber(L, i + 1);
      LuaProtectedGet(L, -2);
      // Numeric strings count as numbers here: reading three entries of {5, "7"} gives 5, 7, 0.
      out[i] = lua_isnumber(L, -1) ? static_cast<float>(lua_tonumber(L, -1)) : 0.0f;
      lua_pop(L, 1);
    }
  }
  lua_pop(L, 1);
  return true;
}

bool LuaPopIntArray(lua_State* L, int count, int32_t* out) {
  if (!L) return false;
  if (lua_gettop(L) == 0) return true;
  if (lua_istable(L, -1) && count > 0) {
    for (int i = 0; i < count; ++i) {
      lua_pushnumber(L, i + 1);
      LuaProtectedGet(L, -2);
      out[i] = LuaToInt(L, -1);  // 0 for what is no number
      lua_pop(L, 1);
    }
  }
  lua_pop(L, 1);
  return true;
}

TLuaColor LuaPopColor(lua_State* L, const TLuaColor& defaultValue) {
  // The default survives only when no table is read. A table that is too short does not fall back
  // per component: {1} gives 1, 0, 0, 0.
  float v[4] = {defaultValue.r, defaultValue.g, defaultValue.b, defaultValue.a};
  LuaReadFloatArray(L, 4, v);
  return {v[0], v[1], v[2], v[3]};
}

TVec2 LuaPopVector2(lua_State* L, const TVec2& defaultValue) {
  float v[2] = {defaultValue.x, defaultValue.y};
  LuaReadFloatArray(L, 2, v);
  return {v[0], v[1]};
}

TLuaPoint LuaPopPoint(lua_State* L, const TLuaPoint& defaultValue) {
  int32_t v[2] = {defaultValue.x, defaultValue.y};
  LuaPopIntArray(L, 2, v);
  return {v[0], v[1]};
}

TRect LuaPopRect(lua_State* L, const TRect& defaultValue) {
  int32_t v[4] = {defaultValue.left, defaultValue.top, defaultValue.right, defaultValue.bottom};
  LuaPopIntArray(L, 4, v);
  return {v[0], v[1], v[2], v[3]};
}
