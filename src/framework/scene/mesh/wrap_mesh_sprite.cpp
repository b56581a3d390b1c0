// The Lua methods of the mesh sprite.
#include <cmath>
#include "framework/core/binding/lua_binding.h"

#include "framework/scene/mesh/mesh_sprite.h"

namespace {

// For the script reference.
constexpr VLuaDoc kMeshSpriteDocs[] = {
    {"RenderToTexture", "(on: boolean) -> nothing",
     "Draws the sprite and its children once into an image shown in their place (true), or draws "
     "them live again."},
    {"DoTransform", "(duration: number, loop: boolean) -> nothing",
     "Runs the vertex transforms over duration ms (again and again with loop)."},
};

}  // namespace

// Registers from the base outwards. The grid's methods come in through
// RegisterAnimatedMeshMethods, so RegisterMeshMethods is not called here.
void VMeshSprite::RegisterLuaMethods(VLuaMethodTable& methods) {
  VSpriteObject::RegisterLuaMethods(methods);
  RegisterAnimatedMeshMethods(methods);
  const auto docs = methods.Document(kMeshSpriteDocs);
  methods.AddRaw("RenderToTexture", [this](lua_State* L) {
    // By Lua's rules only false, nil or a missing argument turn it off; the number 0 turns it on.
    RenderToTexture(lua_toboolean(L, 1) != 0);
    return 0;
  });
  methods.AddRaw("DoTransform", [this](lua_State* L) {
    // A missing or non-numeric duration reads as 0, and NaN or infinity is replaced by 0 before it
    // reaches the tracks.
    const double duration = lua_tonumber(L, 1);
    DoTransform(static_cast<float>(std::isfinite(duration) ? duration : 0.0), lua_toboolean(L, 2) != 0);
    return 0;
  });
}
