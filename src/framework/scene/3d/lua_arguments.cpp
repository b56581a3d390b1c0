/*
 * Converts between Lua stack values and the vectors, colours and numbers of the 3-D nodes.
 * Incoming numbers pass through one filter that turns whatever a float cannot hold into 0.
 * Outgoing vectors and colours share one builder that stores each component twice, by position and
 * by name.
 */
#include "framework/scene/3d/lua_arguments.h"

#include <cfloat>
#include <cmath>

namespace scene3d_lua {

namespace {

float Finite(double number) {
  // The range is tested on the double before narrowing: 1e39 is finite as a double but too large
  // for a float, so it becomes 0.
  return std::isfinite(number) && std::fabs(number) <= FLT_MAX ? static_cast<float>(number) : 0.0f;
}

float ElementOf(lua_State* L, int table, int element) {
  lua_rawgeti(L, table, element);
  // The type test is strict, so the string "5" inside a table reads as 0, while NumberArg, which
  // relies on lua_tonumber, turns the same string into 5.
  const float value = lua_type(L, -1) == LUA_TNUMBER ? Finite(lua_tonumber(L, -1)) : 0.0f;
  lua_pop(L, 1);
  return value;
}

// Leaves one new table on the stack; `names` must hold at least `count` entries, matching `values`
// in order.
void PushNamed(lua_State* L, int count, const float* values, const char* const* names) {
  lua_newtable(L);
  for (int i = 0; i < count; ++i) {
    lua_pushnumber(L, values[i]);
    lua_rawseti(L, -2, i + 1);
    lua_pushstring(L, names[i]);
    lua_pushnumber(L, values[i]);
    lua_rawset(L, -3);
  }
}

}  // namespace

float NumberArg(lua_State* L, int index) { return Finite(lua_tonumber(L, index)); }

TVec3 VectorArg(lua_State* L, int index) {
  if (!lua_istable(L, index)) return {};
  return {ElementOf(L, index, 1), ElementOf(L, index, 2), ElementOf(L, index, 3)};
}

VTint ColourArg(lua_State* L, int index) {
  if (!lua_istable(L, index)) return {0.0f, 0.0f, 0.0f, 1.0f};
  return {ElementOf(L, index, 1), ElementOf(L, index, 2), ElementOf(L, index, 3), ElementOf(L, index, 4)};
}

void PushVector(lua_State* L, const TVec3& v) {
  static const char* const kNames[] = {"x", "y", "z"};
  const float values[] = {v.x, v.y, v.z};
  PushNamed(L, 3, values, kNames);
}

void PushColour(lua_State* L, float r, float g, float b, float a) {
  static const char* const kNames[] = {"r", "g", "b", "a"};
  const float values[] = {r, g, b, a};
  PushNamed(L, 4, values, kNames);
}

void SetColourField(lua_State* L, const char* name, const TColorF& c) {
  lua_pushstring(L, name);
  PushColour(L, c.r, c.g, c.b, c.a);
  lua_rawset(L, -3);
}

void SetNumberField(lua_State* L, const char* name, float value) {
  lua_pushstring(L, name);
  lua_pushnumber(L, value);
  lua_rawset(L, -3);
}

}  // namespace scene3d_lua
