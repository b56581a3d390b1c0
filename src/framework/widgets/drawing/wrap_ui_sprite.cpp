// The Lua methods of UI sprites, after the node's and the callback-table
// methods. They carry their object: arguments start at the first one.
#include "framework/core/binding/lua_binding.h"
#include "framework/core/binding/lua_composite_values.h"
#include "framework/widgets/drawing/ui_sprite.h"
#include "lua/lauxlib.h"

namespace {

// A colour argument: the table's elements (missing ones 0), else the default.
TColorF ColourArgument(lua_State* L, int index, const TColorF& defaultValue) {
  if (!lua_istable(L, index)) return defaultValue;
  // LuaPopColor takes its value off the stack, so it gets a copy. The arguments keep their places,
  // and SetBorder can still read its third one by index.
  lua_pushvalue(L, index);
  const TLuaColor c = LuaPopColor(L, TLuaColor{});
  return {c.r, c.g, c.b, c.a};
}

}  // namespace

namespace {

// For the script reference.
constexpr VLuaDoc kUISpriteDocs[] = {
    {"SetClipping", "(on: boolean) -> nothing",
     "Whether the sprite clips its own and its children's drawing to its box."},
    {"SetSize", "(width: integer, height: integer) -> nothing",
     "Sets the sprite's box (a widget lays itself out anew) and fires \"onsizechanged\"."},
    {"GetWidth", "() -> integer", "The width of the sprite's box."},
    {"GetHeight", "() -> integer", "The height of the sprite's box."},
    {"GetFocus", "() -> nothing", "Takes the keyboard focus for the sprite."},
    {"SetBGColor", "(colour: colour) -> nothing",
     "Fills the sprite's box with the colour (opaque black for a non-table)."},
    {"GetBGColor", "() -> colour", "The box's background colour."},
    {"SetBorder", "(width: integer, [colour: colour], [inside: boolean]) -> nothing",
     "Draws a border of that width in pixels round the box (inside it unless inside is false); "
     "refuses a width that is no number."},
};

}  // namespace

void VUISprite::RegisterLuaMethods(VLuaMethodTable& methods) {
  // The inherited methods go into the table first, then the sprite's own.
  VSpriteObject::RegisterLuaMethods(methods);
  ISceneEventDispatcher::RegisterLuaMethods(methods);
  const auto docs = methods.Document(kUISpriteDocs);
  methods.Bind("SetClipping", this, &VUISprite::SetClipping);
  methods.AddRaw("SetSize", [this](lua_State* L) {
    // SetSize is virtual, so a script's call on a derived widget runs that widget's override, for
    // instance one that also resizes its text box. Returning 0 tells Lua that there are no
    // results.
    SetSize(lua_binding::ReadInt(L, 1), lua_binding::ReadInt(L, 2));
    return 0;
  });
  methods.Bind("GetWidth", this, &VUISprite::GetWidth);
  methods.Bind("GetHeight", this, &VUISprite::GetHeight);
  methods.Bind("GetFocus", this, &VUISprite::GetFocus);
  methods.AddRaw("SetBGColor", [this](lua_State* L) {
    SetBGColor(ColourArgument(L, 1, TColorF(0.0f, 0.0f, 0.0f, 1.0f)));
    return 0;
  });
  methods.AddRaw("GetBGColor", [this](lua_State* L) {
    const TColorF c = GetBGColor();
    LuaPushColor(L, TLuaColor{c.r, c.g, c.b, c.a}, true);
    return 1;
  });
  methods.AddRaw("SetBorder", [this](lua_State* L) {
    // lua_isnumber also accepts a string that reads as a number, so "2" passes as a width.
    // luaL_error does not return, so a refused call leaves the border as it was.
    if (!lua_isnumber(L, 1))
      luaL_error(L, "Invalid parameters to 'SetBorder'. Expected 'number' [,'color' [,'boolean'] ]");
    // What the script leaves out keeps its present value: SetBorder(2) changes the width alone.
    // The type is tested first because lua_toboolean would read a missing argument as false.
    const bool inside = lua_type(L, 3) == LUA_TBOOLEAN ? lua_toboolean(L, 3) != 0 : IsBorderInside();
    SetBorder(lua_binding::ReadInt(L, 1), ColourArgument(L, 2, GetBorderColor()), inside);
    return 0;
  });
}
