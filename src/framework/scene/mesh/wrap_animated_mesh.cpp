// The Lua methods of a grid whose vertices carry transform tracks.
#include "framework/core/binding/lua_binding.h"
#include "framework/core/binding/lua_table.h"
#include "framework/scene/mesh/animated_mesh.h"
#include "lua/lauxlib.h"

namespace {

// For the script reference.
constexpr VLuaDoc kAnimatedMeshDocs[] = {
    {"ClearTransforms", "() -> nothing", "Drops every vertex transform."},
    {"InitializeTransforms", "(transforms: table) -> nothing",
     "Sets the vertex transforms from a table (as the description's \"transform\")."},
    {"AddVertexTransform", "(column: integer, row: integer, track: table) -> nothing",
     "Adds a transform track (as SceneTransform reads one) to one vertex; refuses other types."},
};

}  // namespace

// Includes the grid's own methods, so a class that calls this gets both sets. The closures hold a
// bare this, so they must not run once the node is gone.
void VAnimatedMesh::RegisterAnimatedMeshMethods(VLuaMethodTable& methods) {
  RegisterMeshMethods(methods);
  const auto docs = methods.Document(kAnimatedMeshDocs);
  methods.AddRaw("ClearTransforms", [this](lua_State*) {
    ClearTransforms();
    return 0;
  });
  methods.AddRaw("InitializeTransforms", [this](lua_State* L) {
    // Anything but a table, a missing argument included, is passed on as a new empty table.
    if (lua_istable(L, 1)) {
      lua_pushvalue(L, 1);
    } else {
      lua_newtable(L);
    }
    InitializeTransforms(*VLuaTable::FromStack(L));
    return 0;
  });
  methods.AddRaw("AddVertexTransform", [this](lua_State* L) {
    // lua_isnumber also accepts numeric strings, so "2" passes as a column. luaL_error does not
    // return, so no track is added after a refusal.
    if (!lua_isnumber(L, 1) || !lua_isnumber(L, 2) || !lua_istable(L, 3)) {
      return luaL_error(L, "Invalid Parameters to 'AddVertexTransform'. Expected ( number, number, table )");
    }
    // The copy goes on top of the stack; the positive indices 1 and 2 count from the bottom and
    // still find the numbers.
    lua_pushvalue(L, 3);
    AddVertexTransformFromTable(lua_binding::ReadInt(L, 1), lua_binding::ReadInt(L, 2), *VLuaTable::FromStack(L));
    return 0;
  });
}
