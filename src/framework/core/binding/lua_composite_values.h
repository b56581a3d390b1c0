#pragma once

#include <cstdint>

#include "base/math/rect.h"
#include "base/math/vec2.h"
#include "base/math/vec3.h"
#include "core/platform/text/string.h"

struct lua_State;

// Composite values (colours, vectors, points, rectangles) as small Lua
// tables. Writers put the components at 1..n and, when asked, under their
// names too; readers take only 1..n. A null state means "nothing there".

// A colour as four floats r, g, b, a in 0 to 1.
struct TLuaColor {
  float r = 0, g = 0, b = 0, a = 0;
};
struct TLuaPoint {
  int32_t x = 0, y = 0;
};

bool LuaPushNumberTable(lua_State* L, int count, const double* values,
                        const char* const* names = nullptr);
bool LuaPushColor(lua_State* L, const TLuaColor& color, bool named);
bool LuaPushVector2(lua_State* L, const TVec2& v, bool named);
bool LuaPushPoint(lua_State* L, const TLuaPoint& p, bool named);
bool LuaPushVector3(lua_State* L, const TVec3& v);
// Unnamed: the four corners; named: x1, y1, x2, y2, w, h at 1..6 and by name.
bool LuaPushRect(lua_State* L, const TRect& rect, bool named);

// A string (or number) on top gives its text, anything else the default;
// the value is popped.
TString LuaPopString(lua_State* L, const TString& defaultValue);
// With a table on top, out[i-1] = t[i] for i = 1..n, read through the
// table's "__index" (0 for a missing or non-numeric entry), and the table is
// popped; anything else is popped and leaves `out` alone. False only for a
// null state.
bool LuaReadFloatArray(lua_State* L, int count, float* out);
// The same with each number truncated toward zero (and limited to 32 bits).
bool LuaPopIntArray(lua_State* L, int count, int32_t* out);
TLuaColor LuaPopColor(lua_State* L, const TLuaColor& defaultValue);
TVec2 LuaPopVector2(lua_State* L, const TVec2& defaultValue);
TLuaPoint LuaPopPoint(lua_State* L, const TLuaPoint& defaultValue);
TRect LuaPopRect(lua_State* L, const TRect& defaultValue);
