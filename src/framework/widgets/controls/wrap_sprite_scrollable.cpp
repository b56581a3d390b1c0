// The Lua methods of scrollables, after the UI sprite's: "SetScrollPosition"
// (x, y), "SetHScrollPosition" (x), "SetVScrollPosition" (y),
// "GetScrollPosition" and "GetScrollRatios" (tables {x =, y =}) and
// "UpdateScrollableArea". They call the virtual operations.
#include "framework/core/binding/lua_binding.h"
#include "framework/widgets/controls/sprite_scrollable.h"

namespace {

// Leaves one new table on top of the stack and returns 1, the number of results, so that a Lua
// method can return this call directly.
int PushXY(lua_State* L, const TVec2& v) {
  lua_newtable(L);
  lua_pushstring(L, "x");
  lua_pushnumber(L, v.x);
  // With the key and the value pushed, the table is third from the top, hence -3. The call pops
  // both, so the table is on top again and the same index serves for "y".
  lua_settable(L, -3);
  lua_pushstring(L, "y");
  lua_pushnumber(L, v.y);
  lua_settable(L, -3);
  return 1;
}

}  // namespace

namespace {

// For the script reference.
constexpr VLuaDoc kScrollableDocs[] = {
    {"SetScrollPosition", "(x: number, y: number) -> nothing",
     "Scrolls the content to that place, as fractions from 0 (start) to 1 (end)."},
    {"SetHScrollPosition", "(x: number) -> nothing", "Scrolls across only (0 to 1)."},
    {"SetVScrollPosition", "(y: number) -> nothing", "Scrolls down only (0 to 1)."},
    {"GetScrollPosition", "() -> {x, y}", "Where the content is scrolled to (0 to 1 each way)."},
    {"GetScrollRatios", "() -> {x, y}",
     "The visible size over the content's size, each way (1 or more: no scrolling)."},
    {"UpdateScrollableArea", "() -> nothing",
     "Measures the content again (after children changed) and fires \"onscrollareachanged\" when "
     "it moved."},
};

}  // namespace

void VSpriteScrollable::RegisterLuaMethods(VLuaMethodTable& methods) {
  VUISprite::RegisterLuaMethods(methods);
  const auto docs = methods.Document(kScrollableDocs);
  // A missing y reads as 0, so SetScrollPosition(0.5) also asks for the start of the vertical
  // axis. Scripts that mean to move one axis use the single-axis methods below.
  methods.AddRaw("SetScrollPosition", [this](lua_State* L) {
    SetScrollPosition(static_cast<float>(lua_tonumber(L, 1)),
                      static_cast<float>(lua_tonumber(L, 2)));
    return 0;
  });
  methods.AddRaw("SetHScrollPosition", [this](lua_State* L) {
    SetHScrollPosition(static_cast<float>(lua_tonumber(L, 1)));
    return 0;
  });
  methods.AddRaw("SetVScrollPosition", [this](lua_State* L) {
    SetVScrollPosition(static_cast<float>(lua_tonumber(L, 1)));
    return 0;
  });
  // The position is fetched once and both fields are filled from that one result, so x and y
  // belong to the same moment.
  methods.AddRaw("GetScrollPosition",
                 [this](lua_State* L) { return PushXY(L, GetScrollPosition()); });
  methods.AddRaw("GetScrollRatios", [this](lua_State* L) { return PushXY(L, GetScrollRatios()); });
  methods.AddRaw("UpdateScrollableArea", [this](lua_State*) {
    UpdateScrollableArea();
    return 0;
  });
}
