#pragma once

#include <memory>
#include <vector>

#include "core/platform/script/lua_function.h"
#include "core/platform/script/lua_object_wrapper.h"
#include "core/platform/script/lua_table.h"
#include "core/platform/text/string.h"

// Reads a window's style table. A field is taken from the window's own style
// table and, when it is missing there, from the default style (the global
// "gCurrentDefaultStyle") and along that table's "parent" chain; the window
// style's own "parent" is not followed. A window whose style value is not a
// table reads global variables of the field's name instead.
//
// Every getter answers its default (or null) for a missing field and leaves
// the Lua stack at the height it found.
class TWindowStyle {
 public:
  // The style does not own the wrapper. With a null wrapper every getter
  // answers its default.
  explicit TWindowStyle(TLuaObjectWrapper* style) : mStyle(style) {}
  virtual ~TWindowStyle() = default;

  // Looks `name` up starting from the value on top of the stack and pushes
  // the value found; when the answer is false nothing is left pushed. With
  // `useDefaultStyle`, a miss continues in the default style; without it, in
  // the "parent" field of the table on top. A chain that comes back to a
  // table already searched ends there.
  bool PushField(TString name, bool useDefaultStyle);

  double GetNumber(TString name, double defaultValue);
  // The field as text (empty for a value that is neither string nor number).
  TString GetString(TString name, TString defaultValue);
  // The field read as PopBool reads it.
  bool GetBool(TString name, bool defaultValue);
  // New wrappers of the field's value, whatever its type, or null when it is
  // missing.
  std::unique_ptr<TLuaTable> GetTable(TString name);
  std::unique_ptr<TLuaFunction> GetFunction(TString name);

  TLuaObjectWrapper* GetStyle() const { return mStyle; }

 private:
  // Pushes the style value and looks `name` up with the default style on.
  bool PushStyleField(const TString& name);
  bool PushFieldFrom(const TString& name, bool useDefaultStyle, std::vector<const void*>& searched);

  TLuaObjectWrapper* mStyle;  // not owned
};
