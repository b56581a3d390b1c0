// The Lua methods of buttons: the UI sprite's, the twenty text methods, and
// "IsDisabled", "IsToggled", "SetToggled", "SetDisabled" and "Click" (an
// optional number argument is ignored). They call the virtual operations,
// so a derived class's override is the one that runs.
#include "framework/core/binding/lua_binding.h"
#include "framework/widgets/controls/sprite_button.h"

namespace {

// For the script reference.
constexpr VLuaDoc kButtonDocs[] = {
    {"IsDisabled", "() -> boolean",
     "Whether the button refuses the pointer (shown in its disabled state)."},
    {"IsToggled", "() -> boolean", "Whether a toggle or radio button is on."},
    {"SetToggled", "(on: boolean) -> nothing",
     "Turns a toggle or radio button on or off (the other radio buttons of its group go off)."},
    {"SetDisabled", "(disabled: boolean) -> nothing", "Disables or enables the button."},
    {"Click", "([ignored: integer]) -> nothing",
     "Does what the player's click does to the button, without its sounds and its \"onclick\": turns "
     "a toggle over or a radio button on and runs its \"command\"; nothing while it is disabled."},
};

}  // namespace

void VSpriteButton::RegisterLuaMethods(VLuaMethodTable& methods) {
  VUISprite::RegisterLuaMethods(methods);
  ITextRenderable::RegisterLuaMethods(methods);
  const auto docs = methods.Document(kButtonDocs);
  methods.AddRaw("IsDisabled", [this](lua_State* L) {
    lua_pushboolean(L, IsDisabled());
    return 1;
  });
  methods.AddRaw("IsToggled", [this](lua_State* L) {
    lua_pushboolean(L, IsToggled());
    return 1;
  });
  methods.AddRaw("SetToggled", [this](lua_State* L) {
    SetToggled(lua_toboolean(L, 1) != 0);
    return 0;
  });
  methods.AddRaw("SetDisabled", [this](lua_State* L) {
    SetDisabled(lua_toboolean(L, 1) != 0);
    return 0;
  });
  methods.AddRaw("Click", [this](lua_State* L) {
    OnMouseClick(static_cast<uint32_t>(lua_binding::ReadInt(L, 1)));
    return 0;
  });
}
