#pragma once

#include <memory>

#include "base/math/color_f.h"
#include "core/platform/script/lua_object_wrapper.h"
#include "core/platform/text/string.h"

// Reads a Lua array (a description table indexed by numbers) for the engine.
// Every getter answers its default, or null, for a missing value and leaves
// the Lua stack at the height it found.
class TLuaTable : public TLuaObjectWrapper {
 public:
  // Takes the value on top of the stack (not checked to be a table) into the
  // registry and pops it.
  explicit TLuaTable(lua_State* state) : TLuaObjectWrapper(state) {}

  // Pushes t[key] and answers true when it is not nil; a nil is popped and
  // the answer is false. A wrapped value that cannot be indexed (neither a
  // table nor a value with an "__index" metamethod) reads as empty.
  bool PushField(double key);

  // t[key] as a number (0 for a value that is not a number).
  double GetNumber(double key, double defaultValue);
  // t[key] as text (empty for a value that is neither string nor number).
  TString GetString(double key, TString defaultValue);
  // A new wrapper of t[key] when it is a table, else null.
  std::unique_ptr<TLuaTable> GetTable(double key);
  // The colour {r, g, b, a} at t[key]: each element missing there takes the
  // default's channel; a missing sub-table gives the whole default.
  TColorF GetColor(double key, const TColorF& defaultColor);
};
