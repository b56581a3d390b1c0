#pragma once

#include "base/math/color_f.h"
#include "core/platform/text/string.h"

class VLuaTable;

// Reads of a description's small array values ({colour, size}, {face, size,
// colour}): element i of the table, or the default when the element is
// missing or of another kind (an invalid handle gives every default).
class VTableElements {
 public:
  static TColorF ColorAt(const VLuaTable* table, int index, const TColorF& defaultValue);
  // A number truncated toward zero (limited to 32 bits).
  static int32_t IntAt(const VLuaTable* table, int index, int32_t defaultValue);
  static bool BoolAt(const VLuaTable* table, int index, bool defaultValue);
  static float FloatAt(const VLuaTable* table, int index, float defaultValue);
  static TString StringAt(const VLuaTable* table, int index, const TString& defaultValue);
};
