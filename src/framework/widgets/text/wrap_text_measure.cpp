// The Lua global "GetTextSize": the last argument must be a text description
// table; answers the width and height of its laid-out text.
#include "core/platform/script/lua_globals.h"
#include "framework/core/binding/lua_binding.h"
#include "framework/core/binding/lua_table.h"
#include "framework/widgets/text/text_measure.h"
#include "lua/lauxlib.h"

namespace {

// For the script reference.
constexpr VLuaDoc kMeasureDocs[] = {
    {"GetTextSize", "(description: table) -> width: number, height: number",
     "The size of the text a SpriteText of that description shows (label: a string-table label or "
     "\"#text\"; font = {file, size}, bold, ...), laid out in an unbounded box; reads only the "
     "last "
     "argument, which must be a table (GetTextSize(\"Hi\", t) measures t's label alone)."},
};

}  // namespace

void VTextMeasure::RegisterLuaGlobal(lua_State* L, ContextSource context) {
  if (!L) return;
  PushBoundClosure(L, "GetTextSize", 0, [context](lua_State* state) {
    if (!lua_istable(state, -1)) luaL_error(state, "Invalid parameters to GetTextSize(). Expected 'table'");
    lua_pushvalue(state, -1);
    const std::shared_ptr<VLuaTable> description = VLuaTable::FromStack(state);
    const Extent extent = Measure(*description, context ? context() : nullptr);
    lua_pushnumber(state, extent.width);
    lua_pushnumber(state, extent.height);
    return 2;
  });
  LuaSetGlobal(L, "GetTextSize");
  DocumentGlobals(L, "", kMeasureDocs);
}
