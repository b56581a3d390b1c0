// The Lua methods of a state switcher, added to its owner's method table.
// Missing names read as empty strings.
#include "framework/core/binding/lua_binding.h"
#include "framework/core/binding/lua_table.h"
#include "framework/scene/sprites/sprite_state_switcher.h"

namespace {

// Leaves exactly one value for the script in either case, which relies on a failed Push leaving
// nothing on the stack.
int PushTableOrNil(lua_State* L, const std::shared_ptr<VLuaTable>& table) {
  if (!table || !table->Push(L)) lua_pushnil(L);
  return 1;
}

}  // namespace

namespace {

// For the script reference.
constexpr VLuaDoc kStateSwitcherDocs[] = {
    {"HasState", "(state: string) or (block: string, state: string) -> boolean",
     "Whether the current block (or the named one) has the state; refuses a state that is no "
     "string."},
    {"HasBlock", "(block: string) -> boolean",
     "Whether the object has a block of states of that name."},
    {"GetCurrentState", "() -> string", "The name of the state the object is in (\"\" when none)."},
    {"GetBlock", "(block: string) -> table or nil", "The block's table of states."},
    {"GetStateTable", "(block: string, state: string) -> table or nil",
     "The description table of a state."},
};

}  // namespace

void ILuaStateSwitcher::RegisterLuaMethods(VLuaMethodTable& methods) {
  const auto docs = methods.Document(kStateSwitcherDocs);
  methods.AddRaw("HasState", [this](lua_State* L) {
    // Lua counts numbers as strings in this test, so only other types, or a missing argument, are
    // refused. lua_error does not return, and it is raised before any string object exists.
    if (!lua_isstring(L, 1)) {
      lua_pushstring(L, "Bad arguments to HasState(), expected 1 or 2 strings.");
      lua_error(L);
    }
    const TString first = lua_binding::ReadText(L, 1);
    // The first argument changes its meaning with the second: HasState("over") asks the current
    // block, while HasState("menu", "over") asks the block "menu". A second argument that is not a
    // string or number is ignored.
    const bool has = lua_isstring(L, 2) ? HasStateInBlock(first, lua_binding::ReadText(L, 2))
                                        : HasStateInCurrentBlock(first);
    lua_pushboolean(L, has);
    return 1;
  });
  methods.AddRaw("HasBlock", [this](lua_State* L) {
    // No argument check here: a missing name is looked up as the empty string.
    lua_pushboolean(L, HasBlock(lua_binding::ReadText(L, 1)));
    return 1;
  });
  methods.AddRaw("GetCurrentState", [this](lua_State* L) {
    // Also empty after a change of block until a state has been entered.
    lua_binding::Push(L, GetCurrentState());
    return 1;
  });
  methods.AddRaw("GetBlock", [this](lua_State* L) {
    // Looks up just the name given, so a missing block gives nil even when a "default" block
    // exists.
    return PushTableOrNil(L, GetBlock(lua_binding::ReadText(L, 1)));
  });
  methods.AddRaw("GetStateTable", [this](lua_State* L) {
    return PushTableOrNil(L, GetStateTable(lua_binding::ReadText(L, 1), lua_binding::ReadText(L, 2)));
  });
}
