// The four Lua methods every event dispatcher adds to its owner's methods.
#include "framework/core/binding/lua_binding.h"
#include "framework/core/events/lua_event_dispatcher.h"

namespace {

// Argument 1 as a table handle: an invalid one when it is not a table.
std::shared_ptr<VLuaTable> TableArgument(lua_State* L) {
  lua_pushvalue(L, 1);
  if (!lua_istable(L, -1)) {
    lua_pop(L, 1);
    return std::make_shared<VLuaTable>(nullptr);
  }
  return VLuaTable::FromStack(L);
}

}  // namespace

void ILuaEventDispatcher::RegisterLuaMethods(VLuaMethodTable& methods) {
  methods.AddRaw("RegisterCallbackTable", [this](lua_State* L) {
    RegisterCallbackTable(TableArgument(L));
    return 0;
  });
  methods.AddRaw("UnregisterCallbackTable", [this](lua_State* L) {
    UnregisterCallbackTable(TableArgument(L));
    return 0;
  });
  methods.AddRaw("ClearCallbackTables", [this](lua_State*) {
    ClearCallbackTables();
    return 0;
  });
  methods.AddRaw("DoEvent", [this](lua_State* L) { return DoEvent(L); });
}
