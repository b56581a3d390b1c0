// The Lua methods of scene windows: size, position and rectangle, scale,
// background and ambient colours, projection, hit-test flags and render to
// texture. Numbers are truncated to whole pixels where the window keeps
// integers; missing numbers read as 0.
#include "framework/core/binding/lua_binding.h"
#include "framework/core/binding/lua_composite_values.h"
#include "framework/scene/window/scene_window.h"
#include "lua/lauxlib.h"

namespace {

float NumberArg(lua_State* L, int index) { return static_cast<float>(lua_tonumber(L, index)); }
// Follows Lua's truth rule: nil, false and a missing argument are false, while 0 and the empty
// string are true.
bool FlagArg(lua_State* L, int index) { return lua_toboolean(L, index) != 0; }

// A colour table argument; anything else is opaque black.
TColorF ColourArgument(lua_State* L, int index) {
  if (!lua_istable(L, index)) return {0.0f, 0.0f, 0.0f, 1.0f};
  // Works on a copy at the top of the stack, so the argument keeps its slot whatever the helper
  // removes.
  lua_pushvalue(L, index);
  const TLuaColor c = LuaPopColor(L, TLuaColor{0.0f, 0.0f, 0.0f, 1.0f});
  return {c.r, c.g, c.b, c.a};
}

// Leaves one new table on the stack and answers 1, the result count, so a Lua method can return
// this call directly.
int PushNamedNumbers(lua_State* L, std::initializer_list<std::pair<const char*, int32_t>> fields) {
  lua_newtable(L);
  for (const auto& [name, value] : fields) {
    lua_pushstring(L, name);
    lua_pushnumber(L, value);
    // Key and value lie above the table, which is therefore at -3; the call pops both and leaves
    // the table on top for the next field.
    lua_rawset(L, -3);
  }
  return 1;
}

}  // namespace

namespace {

// For the script reference.
constexpr VLuaDoc kSceneWindowDocs[] = {
    {"GetWindowWidth", "() -> integer", "The window's width."},
    {"GetWindowHeight", "() -> integer", "The window's height."},
    {"GetWindowPos", "() -> {x, y}", "The window's position."},
    {"GetWindowRect", "() -> {x1, y1, x2, y2, w, h}", "The window's rectangle."},
    {"SetWindowSize", "(width: integer, height: integer) -> nothing", "Sets the window's size."},
    {"SetWindowPos", "(x: integer, y: integer) -> nothing", "Moves the window."},
    {"SetScale", "(sx: number, sy: number, [sz: number]) -> nothing",
     "Scales the window's hit testing (not its drawing); refuses a missing sx or sy."},
    {"SetBgColor", "(colour: colour) -> nothing",
     "Fills the window with the colour first (opaque black for a non-table)."},
    {"SetProjection", "(near: number, far: number, fov: number) -> nothing",
     "Sets a 3-D window's projection."},
    {"SetAmbientLight", "(colour: colour) -> nothing", "Sets a 3-D window's ambient light."},
    {"SetHitTest", "(self: boolean, children: boolean) -> nothing",
     "Whether the pointer finds the window itself and its children."},
    {"RenderToTexture", "(on: boolean) -> nothing",
     "Draws the window once into an image shown in its place (true), or live again."},
};

}  // namespace

// Each lambda keeps a bare pointer to this window, so it must not be called once the window is
// gone.
void VSceneWindow::RegisterLuaMethods(VLuaMethodTable& methods) {
  VSceneNode::RegisterLuaMethods(methods);
  const auto docs = methods.Document(kSceneWindowDocs);
  methods.AddRaw("GetWindowWidth", [this](lua_State* L) {
    lua_pushnumber(L, mWidth);
    return 1;
  });
  methods.AddRaw("GetWindowHeight", [this](lua_State* L) {
    lua_pushnumber(L, mHeight);
    return 1;
  });
  methods.AddRaw("GetWindowPos", [this](lua_State* L) {
    const TRect r = GetWindowRect();
    return PushNamedNumbers(L, {{"x", r.left}, {"y", r.top}});
  });
  methods.AddRaw("GetWindowRect", [this](lua_State* L) {
    const TRect r = GetWindowRect();
    // The edges start from the truncated translation: a window 100 wide at x 10.7 gives x1 10 and
    // x2 110. Hit testing treats x2 and y2 as just outside.
    return PushNamedNumbers(
        L, {{"x1", r.left}, {"y1", r.top}, {"x2", r.right}, {"y2", r.bottom}, {"w", r.Width()}, {"h", r.Height()}});
  });
  methods.AddRaw("SetWindowSize", [this](lua_State* L) {
    SetWindowSize(lua_binding::ReadInt(L, 1), lua_binding::ReadInt(L, 2));
    return 0;
  });
  methods.AddRaw("SetWindowPos", [this](lua_State* L) {
    SetWindowPos(lua_binding::ReadInt(L, 1), lua_binding::ReadInt(L, 2));
    return 0;
  });
  methods.AddRaw("SetScale", [this](lua_State* L) {
    // Numeric strings pass this test too. luaL_error does not return, so the return after it only
    // completes the lambda.
    if (!lua_isnumber(L, 1) || !lua_isnumber(L, 2)) {
      luaL_error(L, "Invalid parameters to 'SetScale'. Expected 'number','number' [,'number'].");
      return 0;
    }
    // The setter writes all three factors, so leaving out sz resets it: SetScale(2, 3) stores 2, 3
    // and 1 whatever the third factor was.
    SetScale(NumberArg(L, 1), NumberArg(L, 2), lua_isnumber(L, 3) ? NumberArg(L, 3) : 1.0f);
    return 0;
  });
  methods.AddRaw("SetBgColor", [this](lua_State* L) {
    SetBgColor(ColourArgument(L, 1));
    return 0;
  });
  methods.AddRaw("SetProjection", [this](lua_State* L) {
    SetProjection(NumberArg(L, 1), NumberArg(L, 2), NumberArg(L, 3));
    return 0;
  });
  methods.AddRaw("SetAmbientLight", [this](lua_State* L) {
    SetAmbientLight(ColourArgument(L, 1));
    return 0;
  });
  methods.AddRaw("SetHitTest", [this](lua_State* L) {
    // With one argument the second flag reads as false: SetHitTest(true) finds the window but none
    // of its children.
    SetHitTest(FlagArg(L, 1), FlagArg(L, 2));
    return 0;
  });
  methods.AddRaw("RenderToTexture", [this](lua_State* L) {
    // True on a window that is already frozen drops the old texture first and draws the subtree
    // afresh; no argument counts as false.
    RenderToTexture(FlagArg(L, 1));
    return 0;
  });
}
