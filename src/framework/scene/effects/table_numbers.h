#pragma once

#include <optional>

#include "base/math/color_f.h"
#include "base/math/vec3.h"

class VLuaTable;

// Numbers read from the array part of a description table: t[index] when
// it is a finite number, nothing otherwise (missing, another type, NaN or
// infinite), so that bad content never reaches a transform.
std::optional<float> TableNumberAt(const VLuaTable& table, int index);
inline float TableNumberAt(const VLuaTable& table, int index, float defaultValue) {
  return TableNumberAt(table, index).value_or(defaultValue);
}
// Elements 1 to 3 of the table, each missing one taken from `defaults`.
TVec3 TableVector3(const VLuaTable& table, const TVec3& defaults);
// Elements 1 to 4 of the key's table as a colour, each missing one 0; the
// current colour when the key holds no table.
TColorF TableColour(const VLuaTable& table, const char* key, const TColorF& current);
// A number key of the table (through its fall-backs); non-finite values
// count as missing.
float TableFiniteFloat(const VLuaTable& table, const char* key, float defaultValue);
