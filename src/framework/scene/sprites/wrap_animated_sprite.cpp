// The Lua methods of animated sprites: those of sprites, those of the
// sprite's script ("DoThread", "Play", ...), then "SetCurrentFrame"
// (1-based) and "GetCurrentFrame" (0-based).
#include "framework/core/binding/lua_binding.h"
#include "framework/scene/sprites/animated_sprite.h"

void VAnimatedSprite::RegisterLuaMethods(VLuaMethodTable& methods) {
  VSprite::RegisterLuaMethods(methods);
  RegisterScriptLuaMethods(methods);
  methods.AddRaw("SetCurrentFrame", [this](lua_State* L) {
    SetCurrentFrame(lua_binding::ReadInt(L, 1));
    return 0;
  });
  methods.AddRaw("GetCurrentFrame", [this](lua_State* L) {
    lua_pushnumber(L, GetCurrentFrame());
    return 1;
  });
}
