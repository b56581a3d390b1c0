// The Lua methods of sprites: those of 2-D nodes, then "GetTextureInfo" and
// "SetHitTest" (booleans follow Lua truth).
#include "core/render/texture/texture.h"
#include "framework/core/binding/lua_binding.h"
#include "framework/core/services/asset_manager.h"
#include "framework/scene/sprites/sprite.h"
#include "lua/lua.h"

namespace {

// For the script reference.
constexpr VLuaDoc kSpriteDocs[] = {
    {"GetTextureInfo", "() -> {anim, image, mask}",
     "A table of the names the sprite's image was loaded from, each \"\" where none (all three "
     "for a sprite without an image)."},
    {"SetHitTest", "(self: boolean, children: boolean) -> nothing",
     "Whether the pointer finds the sprite itself (by its image's opaque pixels) and its "
     "children."},
};

}  // namespace

// The handlers capture a bare `this`, so the method table must not be called after the sprite is
// gone.
void VSprite::RegisterLuaMethods(VLuaMethodTable& methods) {
  V2DNode::RegisterLuaMethods(methods);
  const auto docs = methods.Document(kSpriteDocs);
  methods.AddRaw("GetTextureInfo", [this](lua_State* L) { return GetTextureInfo(L); });
  methods.AddRaw("SetHitTest", [this](lua_State* L) {
    // A missing argument counts as false, while the number 0 is true in Lua: SetHitTest(0) turns
    // on the sprite itself and turns off its children.
    SetHitTest(lua_toboolean(L, 1) != 0, lua_toboolean(L, 2) != 0);
    return 0;
  });
}

int VSprite::GetTextureInfo(lua_State* L) {
  const std::shared_ptr<VSceneContext> context = GetSceneContext();
  // Returning 0 gives the script no value at all, unlike a sprite without a texture, which still
  // gets a table with all three fields.
  if (!context || !context->assets) return 0;
  const TextureSource source = mTexture ? context->assets->GetTextureSource(mTexture) : TextureSource{};
  lua_newtable(L);
  const auto field = [L](const char* key, const TString& value) {
    lua_pushstring(L, key);
    lua_pushlstring(L, value.CStr(), value.Length());
    // The key and value lie above the table, hence index -3; the store pops both, leaving the
    // table on top as the one result.
    lua_rawset(L, -3);
  };
  field("anim", source.anim);
  field("image", source.image);
  field("mask", source.mask);
  return 1;
}
