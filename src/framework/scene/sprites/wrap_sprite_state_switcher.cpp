// The Lua methods of a state switcher, added to its owner's method table.
// Missing names read as empty strings.
#include "framework/core/binding/lua_binding.h"
#include "framework/core/binding/lua_table.h"
#include "framework/scene/sprites/sprite_state_switcher.h"

namespace {

int PushTableOrNil(lua_State* L, const std::shared_ptr<VLuaTable>& table) {
  if (!table || !table->Push(L)) lua_pushnil(L);
  return 1;
}

}  // namespace

void ILuaStateSwitcher::RegisterLuaMethods(VLuaMethodTable& methods) {
  methods.AddRaw("HasState", [this](lua_State* L) {
    if (!lua_isstring(L, 1)) {
      lua_pushstring(L, "Bad arguments to HasState(), expected 1 or 2 strings.");
      lua_error(L);
    }
    const TString first = lua_binding::ReadText(L, 1);
    const bool has = lua_isstring(L, 2) ? HasStateInBlock(first, lua_binding::ReadText(L, 2))
                                        : HasStateInCurrentBlock(first);
    lua_pushboolean(L, has);
    return 1;
  });
  methods.AddRaw("HasBlock", [this](lua_State* L) {
    lua_pushboolean(L, HasBlock(lua_binding::ReadText(L, 1)));
    return 1;
  });
  methods.AddRaw("GetCurrentState", [this](lua_State* L) {
    lua_binding::Push(L, GetCurrentState());
    return 1;
  });
  methods.AddRaw("GetBlock", [this](lua_State* L) {
    return PushTableOrNil(L, GetBlock(lua_binding::ReadText(L, 1)));
  });
  methods.AddRaw("GetStateTable", [this](lua_State* L) {
    return PushTableOrNil(L, GetStateTable(lua_binding::ReadText(L, 1), lua_binding::ReadText(L, 2)));
  });
}
