// The Lua methods of the object node.
#include "framework/core/binding/lua_binding.h"
#include "framework/core/binding/lua_table.h"
#include "framework/scene/3d/lua_arguments.h"
#include "framework/scene/3d/object_node.h"

using namespace scene3d_lua;

// Gives scripts an object's name and material on top of the 3-D node's methods. GetMaterialData
// builds a new table from mMaterial on each call. The registered closures reach the node through a
// captured this, so they must not run after it is gone.
int VObjectNode::GetMaterialData(lua_State* L) const {
  lua_newtable(L);
  SetColourField(L, "ambient", mMaterial.ambient);
  SetColourField(L, "diffuse", mMaterial.diffuse);
  SetColourField(L, "specular", mMaterial.specular);
  SetColourField(L, "emissive", mMaterial.emissive);
  // Scripts see the power under the key "reflect".
  SetNumberField(L, "reflect", mMaterial.power);
  return 1;
}

namespace {

// For the script reference.
constexpr VLuaDoc kObjectNodeDocs[] = {
    {"GetName", "() -> string", "The node's name (\"\" when it has none)."},
    {"SetMaterialData", "(material: table) -> nothing",
     "Sets the material: ambient, diffuse, specular, emissive (colours) and reflect (the shine)."},
    {"GetMaterialData", "() -> table",
     "The material as {ambient, diffuse, specular, emissive, reflect}."},
};

}  // namespace

void VObjectNode::RegisterLuaMethods(VLuaMethodTable& methods) {
  V3DNode::RegisterLuaMethods(methods);
  const auto docs = methods.Document(kObjectNodeDocs);
  methods.AddRaw("GetName", [this](lua_State* L) {
    lua_pushstring(L, mName.c_str());
    return 1;
  });
  methods.AddRaw("SetMaterialData", [this](lua_State* L) {
    // Copies the argument to the top of the stack, where extra arguments would otherwise lie,
    // because FromStack is given no index.
    lua_pushvalue(L, 1);
    SetMaterialData(*VLuaTable::FromStack(L));
    return 0;
  });
  methods.AddRaw("GetMaterialData", [this](lua_State* L) { return GetMaterialData(L); });
}
