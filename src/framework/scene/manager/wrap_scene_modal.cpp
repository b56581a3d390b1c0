// The Lua methods of a modal layer.
#include "framework/core/binding/lua_binding.h"
#include "framework/scene/manager/scene_lua_nodes.h"
#include "framework/scene/manager/scene_modal.h"

namespace {

// For the script reference.
constexpr VLuaDoc kModalDocs[] = {
    {"SetDefaultFocus", "(node: node) -> nothing",
     "Remembers the node as the layer's default focus (for the scripts to read)."},
    {"GetDefaultFocus", "() -> node or nil",
     "The layer's default focus node (its description's \"focus\")."},
    {"AddExclusiveNode", "(node: node) -> nothing",
     "Lets only the exclusive nodes of the layer take the mouse (their children not included)."},
    {"RemoveExclusiveNode", "(node: node) -> nothing",
     "Takes the node out of the exclusive nodes."},
    {"ClearExclusiveNodes", "() -> nothing",
     "Lets every node of the layer take the mouse again (unless locked down)."},
    {"HasExclusiveNodes", "() -> boolean", "Whether the layer has exclusive nodes."},
    {"SetLockDown", "(locked: boolean) -> nothing",
     "Locks the layer's mouse input to its exclusive nodes (none: nothing takes it), or undoes one "
     "lock."},
    {"InLockDown", "() -> boolean", "Whether the layer is locked down."},
    {"Init", "(declarations: table) -> nothing",
     "Reads the table as the layer's description and declares its nodes as children: a layer takes "
     "only scene windows (Window2D{...}, with the sprites inside), so any other declaration (a "
     "Sprite{...} straight in the layer) is left out of it, named on standard error and in the "
     "log; refuses a non-table."},
};

}  // namespace

// The closures capture the raw `this`, so the methods in the table must not be called once the
// layer is destroyed. They work on the Lua stack directly: arguments start at index 1, and the
// returned integer is the number of results left on top of the stack for the script.
void VSceneModal::RegisterLuaMethods(VLuaMethodTable& methods) {
  VSceneNode::RegisterLuaMethods(methods);
  // Kept in a named local, so the object lives until the function returns and spans the AddRaw
  // calls below.
  const auto docs = methods.Document(kModalDocs);
  methods.AddRaw("SetDefaultFocus", [this](lua_State* L) {
    SetDefaultFocus(ReadSceneNode(L, 1));
    return 0;
  });
  methods.AddRaw("GetDefaultFocus", [this](lua_State* L) {
    PushSceneNode(L, GetDefaultFocus());
    return 1;
  });
  methods.AddRaw("AddExclusiveNode", [this](lua_State* L) {
    AddExclusiveNode(ReadSceneNode(L, 1));
    return 0;
  });
  methods.AddRaw("RemoveExclusiveNode", [this](lua_State* L) {
    RemoveExclusiveNode(ReadSceneNode(L, 1));
    return 0;
  });
  methods.AddRaw("ClearExclusiveNodes", [this](lua_State*) {
    ClearExclusiveNodes();
    return 0;
  });
  methods.AddRaw("HasExclusiveNodes", [this](lua_State* L) {
    lua_pushboolean(L, HasExclusiveNodes());
    return 1;
  });
  methods.AddRaw("SetLockDown", [this](lua_State* L) {
    // Lua truth applies: nil, false and a missing argument read as false, while any other value, 0
    // included, reads as true. So SetLockDown(0) asks for a lock and SetLockDown() asks to undo
    // one.
    SetLockDown(lua_toboolean(L, 1) != 0);
    return 0;
  });
  methods.AddRaw("InLockDown", [this](lua_State* L) {
    lua_pushboolean(L, InLockDown());
    return 1;
  });
  // LuaInit gets the stack untouched and its return value becomes the result count, so it must
  // keep to the same convention as the closures above.
  methods.AddRaw("Init", [this](lua_State* L) { return LuaInit(L); });
}
