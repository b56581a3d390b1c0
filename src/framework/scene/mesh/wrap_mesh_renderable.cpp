// The Lua methods of a mesh grid, registered on the node that carries it.
// Numbers are truncated to integers where integers are meant; vectors are
// {x, y}, and a missing or non-table vector (or a NaN or infinite element)
// reads as 0.
#include "framework/core/binding/lua_binding.h"
#include "framework/core/binding/lua_table.h"
#include "framework/scene/3d/lua_arguments.h"
#include "framework/scene/mesh/mesh_renderable.h"
#include "lua/lauxlib.h"

namespace {

// Shares the three-element reader of the 3-D bindings and drops the third element.
TVec2 Vector2Arg(lua_State* L, int index) {
  const TVec3 v = scene3d_lua::VectorArg(L, index);
  return {v.x, v.y};
}

// Positions and counts go through the same conversion as table elements in IntAt.
int32_t IntArg(lua_State* L, int index) { return lua_binding::ReadInt(L, index); }

// Element `element` of the table at `index` as an integer; 0 when missing.
int32_t IntAt(lua_State* L, int index, int element) {
  // Raw access: an __index metamethod is not consulted, and the value at the index must be a
  // table. The pushed element is popped again, so calls can follow one another with the same
  // index.
  lua_rawgeti(L, index, element);
  const int32_t value = lua_binding::ReadInt(L, -1);
  lua_pop(L, 1);
  return value;
}

// Sets key = {x, y} in the table on top of the stack. While the pair is filled, -3 is the new
// table under its key and value; at the last rawset, -3 is the outer table under the key and the
// finished pair. That call pops both, so the outer table is on top again for the next pair.
void PushNamedPair(lua_State* L, const char* key, const TVec2& v) {
  lua_pushstring(L, key);
  lua_newtable(L);
  lua_pushstring(L, "x");
  lua_pushnumber(L, v.x);
  lua_rawset(L, -3);
  lua_pushstring(L, "y");
  lua_pushnumber(L, v.y);
  lua_rawset(L, -3);
  lua_rawset(L, -3);
}

constexpr const char* kGetVertexArguments = "expected 'table' or 'number,number'";

}  // namespace

namespace {

// For the script reference.
constexpr VLuaDoc kMeshDocs[] = {
    {"InitMesh", "(mesh: table) -> nothing",
     "Builds the grid the image is drawn through from a mesh table (as the description's "
     "\"mesh\")."},
    {"ClearMesh", "() -> nothing", "Drops the grid: the image is drawn flat again."},
    {"SetSubdivisions", "(columns: integer, rows: integer) -> nothing",
     "Rebuilds the grid with that many cells across and down."},
    {"SetOrigin", "(column: integer, row: integer, offset: {x, y}) -> nothing",
     "Moves the grid so that vertex (column, row) sits at the offset."},
    {"SetRect", "(rect: {left, top, right, bottom}) -> nothing",
     "Lays the grid over the rectangle (in the node's units)."},
    {"SetVertexPos", "(column: integer, row: integer, position: {x, y}) -> nothing",
     "Moves one vertex of the grid (counted from 0)."},
    {"SetVertexUV", "(column: integer, row: integer, uv: {x, y}) -> nothing",
     "Sets the image point (fractions 0 to 1) one vertex shows."},
    {"GetVertex",
     "(column: integer, row: integer) or (cell: {column, row}) -> {pos, uv} or nothing",
     "The position and image point of one vertex; nothing outside the grid; refuses negative or "
     "missing numbers."},
};

}  // namespace

// The closures call the virtual grid methods on this, so a class that overrides one is reached
// from scripts too. They must not outlive the object.
void IMeshRenderable::RegisterMeshMethods(VLuaMethodTable& methods) {
  const auto docs = methods.Document(kMeshDocs);
  methods.AddRaw("InitMesh", [this](lua_State* L) {
    // A call without a table still reaches InitMesh, with an empty one, and is not ignored.
    if (lua_istable(L, 1)) {
      lua_pushvalue(L, 1);
      InitMesh(*VLuaTable::FromStack(L));
    } else {
      lua_newtable(L);
      InitMesh(*VLuaTable::FromStack(L));
    }
    return 0;
  });
  methods.AddRaw("ClearMesh", [this](lua_State*) {
    ClearMesh();
    return 0;
  });
  methods.AddRaw("SetSubdivisions", [this](lua_State* L) {
    // The numbers count cells, not vertices: (2, 3) asks for 3 columns and 4 rows, 12 vertices.
    SetSubdivisions(IntArg(L, 1), IntArg(L, 2));
    return 0;
  });
  methods.AddRaw("SetOrigin", [this](lua_State* L) {
    SetOrigin(IntArg(L, 1), IntArg(L, 2), Vector2Arg(L, 3));
    return 0;
  });
  methods.AddRaw("SetRect", [this](lua_State* L) {
    TRect rect;
    // Elements 1 to 4 are left, top, right and bottom. They are read as integers, so a right edge
    // of 10.7 becomes 10. Without a table the default rectangle is applied.
    if (lua_istable(L, 1)) rect = TRect(IntAt(L, 1, 1), IntAt(L, 1, 2), IntAt(L, 1, 3), IntAt(L, 1, 4));
    SetRect(rect);
    return 0;
  });
  methods.AddRaw("SetVertexPos", [this](lua_State* L) {
    SetVertexPos(IntArg(L, 1), IntArg(L, 2), Vector2Arg(L, 3));
    return 0;
  });
  methods.AddRaw("SetVertexUV", [this](lua_State* L) {
    SetVertexUV(IntArg(L, 1), IntArg(L, 2), Vector2Arg(L, 3));
    return 0;
  });
  methods.AddRaw("GetVertex", [this](lua_State* L) {
    int32_t column = 0;
    int32_t row = 0;
    // The table form is looser than the two numbers: {3} reads as column 3, row 0, while a lone 3
    // is refused.
    if (lua_istable(L, 1)) {
      column = IntAt(L, 1, 1);
      row = IntAt(L, 1, 2);
    } else if (lua_isnumber(L, 1) && lua_isnumber(L, 2)) {
      column = IntArg(L, 1);
      row = IntArg(L, 2);
    } else {
      return lua_binding::ArgError(L, 1, kGetVertexArguments);
    }
    // Checked for both forms. Only negative positions are an error; one past the last column or
    // row gives no result below.
    if (column < 0 || row < 0) return lua_binding::ArgError(L, 1, kGetVertexArguments);
    const Vertex* vertex = FindVertex(column, row);
    if (!vertex) return 0;
    // The script gets a copy: changing the returned table does not move the vertex, which takes
    // SetVertexPos or SetVertexUV.
    lua_newtable(L);
    PushNamedPair(L, "pos", vertex->pos);
    PushNamedPair(L, "uv", vertex->uv);
    return 1;
  });
}
