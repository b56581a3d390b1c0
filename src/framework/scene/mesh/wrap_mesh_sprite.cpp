// The Lua methods of the mesh sprite.
#include <cmath>
#include "framework/core/binding/lua_binding.h"

#include "framework/scene/mesh/mesh_sprite.h"

void VMeshSprite::RegisterLuaMethods(VLuaMethodTable& methods) {
  VSpriteObject::RegisterLuaMethods(methods);
  RegisterAnimatedMeshMethods(methods);
  methods.AddRaw("RenderToTexture", [this](lua_State* L) {
    RenderToTexture(lua_toboolean(L, 1) != 0);
    return 0;
  });
  methods.AddRaw("DoTransform", [this](lua_State* L) {
    const double duration = lua_tonumber(L, 1);
    DoTransform(static_cast<float>(std::isfinite(duration) ? duration : 0.0), lua_toboolean(L, 2) != 0);
    return 0;
  });
}
