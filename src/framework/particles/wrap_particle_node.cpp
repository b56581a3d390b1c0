// The Lua methods of particle nodes, after those of 2-D nodes:
//   RemoveParticleSystem(name)        the system and its sources; no name: all
//   AddParticleSystem(description)    {name, file, datasources, vars}
//   SetParticleSystemValue(system, global, value) -> boolean
//   UpdateDataSource(system, source, numbers...)   -> boolean
#include "core/particles/lua_particle_system.h"
#include "core/platform/script/lua_globals.h"
#include "framework/core/binding/lua_binding.h"
#include "framework/core/binding/lua_table.h"
#include "framework/core/binding/lua_value_copy.h"
#include "framework/particles/particle_node.h"
#include "lua/lauxlib.h"

namespace {

// For the script reference.
constexpr VLuaDoc kParticleNodeDocs[] = {
    {"RemoveParticleSystem", "([name: string]) -> nothing",
     "Removes the named particle system and its data sources; every one without a name."},
    {"AddParticleSystem", "(description: table) -> nothing",
     "Adds a particle system: name, file (the particle script), datasources, vars (globals for the "
     "script)."},
    {"SetParticleSystemValue", "(system: string, global: string, value: value) -> boolean",
     "Sets a global of the system's script; false when there is no such system. Refuses missing "
     "names or value."},
    {"UpdateDataSource", "(system: string, source: string, ...: number) -> boolean",
     "Stores the numbers into the system's data source; false when there is none. Refuses missing "
     "names."},
};

}  // namespace

// The lambdas capture the node itself, so they may be called only while it lives. Their arguments
// start at stack index 1; the node is not among them.
void V2DParticleNode::RegisterLuaMethods(VLuaMethodTable& methods) {
  V2DNode::RegisterLuaMethods(methods);
  const auto docs = methods.Document(kParticleNodeDocs);
  methods.AddRaw("RemoveParticleSystem", [this](lua_State* L) {
    // An argument that is neither string nor number becomes the empty name, which removes every
    // system.
    RemoveParticleSystem(lua_isstring(L, 1) ? lua_binding::ReadText(L, 1) : TString());
    return 0;
  });
  methods.AddRaw("AddParticleSystem", [this](lua_State* L) {
    if (!lua_istable(L, 1)) return 0;
    // Further arguments may lie above the table, so a copy is put on top for FromStack, which is
    // given no index.
    lua_pushvalue(L, 1);
    if (const std::shared_ptr<VLuaTable> description = VLuaTable::FromStack(L))
      AddParticleSystem(*description);
    return 0;
  });
  methods.AddRaw("SetParticleSystemValue", [this](lua_State* L) {
    // Counting the arguments lets an explicit nil through as a value while a missing one is
    // refused. luaL_error does not return, so nothing below runs after it.
    if (!lua_isstring(L, 1) || !lua_isstring(L, 2) || lua_gettop(L) < 3) {
      luaL_error(
          L,
          "Invalid parameters to 'SetParticleSystemValue'. Expected 'string', 'string', 'value'");
    }
    const SystemPtr system = FindParticleSystem(lua_binding::ReadText(L, 1));
    lua_State* target = system ? system->GetState() : nullptr;
    bool set = false;
    if (target != nullptr) {
      const LuaCopyPurpose purpose(
          TString::Format("SetParticleSystemValue(\"%s\", \"%s\") of node \"%s\"",
                          lua_tostring(L, 1), lua_tostring(L, 2), GetName().c_str()));
      lua_pushvalue(L, 3);
      // A value that cannot be copied into the system's state leaves the global alone and gives
      // false, the same result as an unknown system.
      if (LuaCopyTopValue(L, target)) {
        // The explicit length keeps a name with embedded zero bytes whole.
        LuaSetGlobal(target, {lua_tostring(L, 2), lua_strlen(L, 2)});
        set = true;
      }
    }
    lua_pushboolean(L, set);
    return 1;
  });
  methods.AddRaw("UpdateDataSource", [this](lua_State* L) {
    if (!lua_isstring(L, 1) || !lua_isstring(L, 2)) {
      luaL_error(L, "Invalid parameters to 'UpdateDataSource'. Expected 'string', 'string', ...");
    }
    const std::shared_ptr<VDataSource> source =
        FindDataSource(lua_binding::ReadText(L, 1), lua_binding::ReadText(L, 2));
    if (source) {
      const int count = lua_gettop(L) - 2;
      // Numbers past the width are ignored and floats without a number keep their value: with
      // width 3, passing 4 and 5 changes only the first two.
      for (int i = 0; i < count && i < source->GetWidth(); ++i) {
        // Numeric strings are accepted here, unlike in a description's "data"; other values store
        // 0.
        const float value =
            lua_isnumber(L, 3 + i) ? static_cast<float>(lua_tonumber(L, 3 + i)) : 0.0f;
        source->SetValue(static_cast<uint32_t>(i), value);
      }
    }
    // Tells whether the source exists, not whether a number was written.
    lua_pushboolean(L, source != nullptr);
    return 1;
  });
}
