// The Lua methods of sprite objects: the sprite's, the state switcher's, then
// block and state switching and children made from blocks. Missing strings
// read as empty strings.
#include <cmath>
#include <limits>

#include "framework/core/binding/lua_binding.h"
#include "framework/scene/sprites/sprite_object.h"
#include "lua/lauxlib.h"

namespace {

// A depth argument: a number truncated towards zero, -1 (all levels) when
// absent or not a number.
int32_t ObjectDepthArgument(lua_State* L, int index) {
  // Lua also accepts numeric strings as numbers here, so "2" works like 2.
  if (!lua_isnumber(L, index)) return -1;
  const double depth = std::trunc(lua_tonumber(L, index));
  // NaN would pass both range comparisons below unclamped, so it is caught first.
  if (std::isnan(depth)) return -1;
  constexpr double kLow = std::numeric_limits<int32_t>::min();
  constexpr double kHigh = std::numeric_limits<int32_t>::max();
  // Converting a double outside the int32_t range is undefined in C++, hence the clamp: 1e10
  // becomes 2147483647. In range, 2.9 gives 2 and -0.5 gives 0, which means this object alone.
  return static_cast<int32_t>(depth < kLow ? kLow : depth > kHigh ? kHigh : depth);
}

}  // namespace

namespace {

// For the script reference.
constexpr VLuaDoc kSpriteObjectDocs[] = {
    {"SwitchBlock", "(block: string, [state: string], [fallback: string]) -> nothing",
     "Enters the block of states (\"default\" when the object has no such block) and its state, or "
     "fallback when it lacks it; refuses a block that is no string."},
    {"SwitchState", "(state: string, [fallback: string], [depth: integer]) -> nothing",
     "Enters the state of the current block (fallback, then \"default\" when missing) and switches "
     "sprite-object children to depth (-1 all, the default)."},
    {"AddChildFromBlock",
     "(block: string, state: string, name: string, [layer: number], [leaf: boolean]) -> node or "
     "nil",
     "Adds a child sprite object named name at layer that takes this object's block and enters "
     "state."},
};

}  // namespace

void VSpriteObject::RegisterLuaMethods(VLuaMethodTable& methods) {
  Base::RegisterLuaMethods(methods);
  // Named through its class because the sprite base has a method of the same name, and both sets
  // are wanted.
  ILuaStateSwitcher::RegisterLuaMethods(methods);
  const auto docs = methods.Document(kSpriteObjectDocs);
  methods.AddRaw("SwitchBlock", [this](lua_State* L) {
    // luaL_error does not return, so the lines after it can rely on the argument; the check also
    // runs before any string object is made.
    if (!lua_isstring(L, 1)) luaL_error(L, "Bad arguments to 'SwitchBlock'. Expected 'string' [,'string' [,'string' ] ]");
    // With only a block name, state and fallback are empty. After a change of block the current
    // state is empty too, so SetCurrentState sees no difference and applies nothing. Children are
    // not switched, as ApplyBlock uses depth 0.
    ApplyBlock(lua_binding::ReadText(L, 1), lua_binding::ReadText(L, 2), lua_binding::ReadText(L, 3));
    return 0;
  });
  methods.AddRaw("SwitchState", [this](lua_State* L) {
    if (!lua_isstring(L, 1)) luaL_error(L, "Bad arguments to 'SwitchState'. Expected 'string' [,'string' [,'number' ] ]");
    // SwitchState("over") has no third argument, so the depth is -1 and the switch goes down
    // through the sprite-object children as well.
    ApplyState(lua_binding::ReadText(L, 1), lua_binding::ReadText(L, 2), ObjectDepthArgument(L, 3));
    return 0;
  });
  methods.AddRaw("AddChildFromBlock", [this](lua_State* L) {
    // Unlike the switches above, nothing is refused here: a missing layer reads as 0 and a missing
    // leaf flag as false.
    const auto child = AddChildFromBlock(lua_binding::ReadText(L, 1), lua_binding::ReadText(L, 2),
                                         lua_binding::ReadText(L, 3), static_cast<float>(lua_tonumber(L, 4)),
                                         lua_toboolean(L, 5) != 0);
    // The method is virtual, so an override may return no child; the script then gets nil.
    if (!child) {
      lua_pushnil(L);
      return 1;
    }
    return child->PushSelf(L);
  });
}
