// The Lua methods of animated sprites: those of sprites, those of the
// sprite's script ("DoThread", "Play", ...), then "SetCurrentFrame"
// (1-based) and "GetCurrentFrame" (0-based).
#include "framework/core/binding/lua_binding.h"
#include "framework/scene/sprites/animated_sprite.h"

namespace {

// For the script reference.
constexpr VLuaDoc kAnimatedSpriteDocs[] = {
    {"SetCurrentFrame", "(frame: integer) -> nothing",
     "Shows that frame of the animation, counted from 1."},
    {"GetCurrentFrame", "() -> integer", "The frame shown, counted from 0."},
};

}  // namespace

void VAnimatedSprite::RegisterLuaMethods(VLuaMethodTable& methods) {
  VSprite::RegisterLuaMethods(methods);
  RegisterScriptLuaMethods(methods);
  const auto docs = methods.Document(kAnimatedSpriteDocs);
  methods.AddRaw("SetCurrentFrame", [this](lua_State* L) {
    SetCurrentFrame(lua_binding::ReadInt(L, 1));
    return 0;
  });
  methods.AddRaw("GetCurrentFrame", [this](lua_State* L) {
    lua_pushnumber(L, GetCurrentFrame());
    return 1;
  });
}
