// The Lua methods of the light node.
#include "framework/core/binding/lua_binding.h"
#include "framework/core/binding/lua_table.h"
#include "framework/scene/3d/light_node.h"
#include "framework/scene/3d/lua_arguments.h"

using namespace scene3d_lua;

// Lets scripts switch a light on or off and exchange its settings as tables. Registration binds
// Lua closures to this node; the reading one ends in GetLightData, which builds a fresh table from
// mLight, so a script that edits the result changes nothing until it passes the table to
// SetLightData.
int VLightNode::GetLightData(lua_State* L) const {
  lua_newtable(L);
  SetColourField(L, "diffuse", mLight.diffuse);
  SetColourField(L, "specular", mLight.specular);
  SetColourField(L, "ambient", mLight.ambient);
  SetNumberField(L, "range", mLight.range);
  SetNumberField(L, "theta", mLight.theta);
  SetNumberField(L, "phi", mLight.phi);
  return 1;
}

namespace {

// For the script reference.
constexpr VLuaDoc kLightNodeDocs[] = {
    {"SetEnabled", "(on: boolean) -> nothing", "Switches the light on or off."},
    {"SetLightData", "(light: table) -> nothing",
     "Sets the light's colours (diffuse, specular, ambient), range, attenuation and cone (theta, "
     "phi), "
     "as its description reads them."},
    {"GetLightData", "() -> table",
     "The light as {diffuse, specular, ambient, range, theta, phi}."},
};

}  // namespace

void VLightNode::RegisterLuaMethods(VLuaMethodTable& methods) {
  // Starts from the scriptable node's methods, not the 3-D node's: position is added below, but no
  // transform or tint methods.
  VScriptableNode::RegisterLuaMethods(methods);
  const auto docs = methods.Document(kLightNodeDocs);
  AddPositionMethods(methods, this);
  methods.AddRaw("SetEnabled", [this](lua_State* L) {
    // Lua truth applies: 0 switches the light on, nil or a missing argument switches it off.
    SetEnabled(lua_toboolean(L, 1) != 0);
    return 0;
  });
  methods.AddRaw("SetLightData", [this](lua_State* L) {
    lua_pushvalue(L, 1);
    const std::shared_ptr<VLuaTable> table = VLuaTable::FromStack(L);
    SetLightData(*table);
    return 0;
  });
  methods.AddRaw("GetLightData", [this](lua_State* L) { return GetLightData(L); });
}
