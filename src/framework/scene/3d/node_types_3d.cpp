/*
 * Registers the 3-D node types by name with a caller's function, documents them for scripts, and
 * publishes the light kinds as a Lua table. Both jobs expand lists kept in headers, so a new list
 * entry reaches the registration, the documentation or the script table without a change here.
 */
#include "framework/scene/3d/node_types_3d.h"

#include "framework/core/binding/lua_binding.h"
#include "framework/scene/3d/light_data.h"
#include "framework/scene/3d/light_node.h"
#include "framework/scene/3d/object_node.h"
#include "framework/scene/3d/v3d_node.h"

namespace {

// For the script reference: the declaration functions of the types.
constexpr VLuaDoc k3DTypeDocs[] = {
#define SCENE_3D_DOC(name, Class, summary) \
  {name, "(description: table) -> declaration: function", summary},
    SCENE_3D_NODE_TYPES(SCENE_3D_DOC)
#undef SCENE_3D_DOC
};

}  // namespace

void Register3DNodeTypes(const std::function<void(const std::string& name, VSceneNode::Factory factory)>& registerType) {
#define SCENE_3D_REGISTER(name, Class, summary) registerType(name, &Class::Create);
  SCENE_3D_NODE_TYPES(SCENE_3D_REGISTER)
#undef SCENE_3D_REGISTER
  DocumentGlobals(nullptr, "", k3DTypeDocs);
}

void SetLightTypeTable(lua_State* L) {
  // The key goes below the new table so that the final lua_rawset finds key and value on top and
  // the caller's table at -3.
  lua_pushstring(L, "LIGHT_TYPE");
  lua_newtable(L);
#define LIGHT_TYPE_FIELD(name, value) \
  lua_pushstring(L, #name);           \
  lua_pushnumber(L, value);           \
  lua_rawset(L, -3);
  LIGHT_TYPE_LIST(LIGHT_TYPE_FIELD)
#undef LIGHT_TYPE_FIELD
  lua_rawset(L, -3);
}
