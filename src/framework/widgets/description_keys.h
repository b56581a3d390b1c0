#pragma once

#include <cstdint>
#include <memory>

#include "base/math/color_f.h"
#include "base/math/vec2.h"
#include "core/platform/text/string.h"

class VLuaFunction;
class VLuaTable;

// Typed reads of a widget's description or state table that look past a
// value of the wrong kind: the table itself (and its "parent" fields), then
// the style it was declared under, as every description look-up goes; a
// value that is not of the asked kind counts as absent, so the style's
// value, or else the default, is taken. ("w" = "wide" in a description keeps
// the style's width instead of turning into 0.)
class VDescriptionKeys {
 public:
  explicit VDescriptionKeys(const VLuaTable& table) : mTable(table) {}

  // Whether the key has a value of any kind.
  bool Has(const char* key) const;
  // A number (or text that reads as one) truncated toward zero to 32 bits.
  int32_t Int(const char* key, int32_t defaultValue) const;
  float Float(const char* key, float defaultValue) const;
  bool Bool(const char* key, bool defaultValue) const;
  TString String(const char* key, const TString& defaultValue) const;
  // {r, g, b, a} (a missing element reads as 0).
  TColorF Colour(const char* key, const TColorF& defaultValue) const;
  // {x, y} or {x = .., y = ..}.
  TVec2 Vector(const char* key, const TVec2& defaultValue) const;
  // Empty when no value of that kind is found.
  std::shared_ptr<VLuaTable> Table(const char* key) const;
  std::shared_ptr<VLuaFunction> Function(const char* key) const;

 private:
  // Pushes the first value of the key accepted by `accept` (on the
  // description's own Lua state) and answers that state, or null with
  // nothing pushed.
  template <typename Accept>
  struct lua_State* PushFirst(const char* key, Accept accept) const;

  const VLuaTable& mTable;
};
