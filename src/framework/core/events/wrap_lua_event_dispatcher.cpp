// The four Lua methods every event dispatcher adds to its owner's methods.
#include "framework/core/binding/lua_binding.h"
#include "framework/core/events/lua_event_dispatcher.h"

namespace {

// Argument 1 as a table handle: an invalid one when it is not a table.
std::shared_ptr<VLuaTable> TableArgument(lua_State* L) {
  // Works on a copy at the top of the stack, so argument 1 itself stays in place.
  lua_pushvalue(L, 1);
  if (!lua_istable(L, -1)) {
    // Drops the copy again, so a refused argument leaves the stack as it was.
    lua_pop(L, 1);
    return std::make_shared<VLuaTable>(nullptr);
  }
  return VLuaTable::FromStack(L);
}

// For the script reference.
constexpr VLuaDoc kDispatcherDocs[] = {
    {"RegisterCallbackTable", "(callbacks: table) -> nothing",
     "Adds a table whose functions named after events (\"onmousedown\", ...) are called when the "
     "object fires them; a function that answers false unregisters its table."},
    {"UnregisterCallbackTable", "(callbacks: table) -> nothing",
     "Removes a table added with RegisterCallbackTable; registered again, it keeps its old place."},
    {"ClearCallbackTables", "() -> nothing", "Removes every callback table of the object."},
    {"DoEvent", "(event: string, ...: value) -> nothing",
     "Fires the event itself: calls the function of that name in each callback table with the "
     "other "
     "arguments; refuses an event that is not a string."},
};

}  // namespace

void ILuaEventDispatcher::RegisterLuaMethods(VLuaMethodTable& methods, const VLuaDoc* registerDoc) {
  {
    // A given registerDoc is read as a list of exactly one entry, so it must point to the text for
    // RegisterCallbackTable. The enclosing block ends this docs object before the next Document
    // call, so the two lists are never held at the same time.
    const auto docs = methods.Document(registerDoc != nullptr ? VLuaDocs(registerDoc, 1)
                                                              : VLuaDocs(kDispatcherDocs));
    methods.AddRaw("RegisterCallbackTable", [this](lua_State* L) {
      RegisterCallbackTable(TableArgument(L));
      return 0;
    });
  }
  const auto docs = methods.Document(kDispatcherDocs);
  // The closures capture this, so the methods must not be called once the dispatcher is gone.
  // Returning 0 tells Lua that the call has no results.
  methods.AddRaw("UnregisterCallbackTable", [this](lua_State* L) {
    UnregisterCallbackTable(TableArgument(L));
    return 0;
  });
  methods.AddRaw("ClearCallbackTables", [this](lua_State*) {
    ClearCallbackTables();
    return 0;
  });
  // Unlike the others, DoEvent gets the Lua state itself, reads its own arguments and decides the
  // result count.
  methods.AddRaw("DoEvent", [this](lua_State* L) { return DoEvent(L); });
}
