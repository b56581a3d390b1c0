// The Lua methods of sliders, after the UI sprite's: "SetValue" (value
// [, notify]), "GetValue", "PageUp", "PageDown", "TickUp", "TickDown" and
// "SetPageSize". They call the virtual operations.
#include "framework/core/binding/lua_binding.h"
#include "framework/widgets/controls/sprite_slider.h"

namespace {

// For the script reference.
constexpr VLuaDoc kSliderDocs[] = {
    {"SetValue", "(value: number, [notify: boolean]) -> nothing",
     "Moves the knob to the value (kept from 0 to 1); with notify, fires \"onsliderchanged\" "
     "(self, value) when the value changed, as the player's moves do."},
    {"GetValue", "() -> number", "The slider's value."},
    {"PageUp", "() -> nothing", "Adds one page to the value (notifying)."},
    {"PageDown", "() -> nothing", "Takes one page from the value (notifying)."},
    {"TickUp", "() -> nothing", "Adds one tick to the value (notifying)."},
    {"TickDown", "() -> nothing", "Takes one tick from the value (notifying)."},
    {"SetPageSize", "(page: number) -> nothing", "Sets how far PageUp and PageDown move."},
};

}  // namespace

void VSpriteSlider::RegisterLuaMethods(VLuaMethodTable& methods) {
  VUISprite::RegisterLuaMethods(methods);
  const auto docs = methods.Document(kSliderDocs);
  // Without the second argument notify is false, so SetValue(0.5) moves the knob silently. Any
  // value but nil and false counts as true, so SetValue(0.5, 0) notifies.
  methods.AddRaw("SetValue", [this](lua_State* L) {
    SetValue(static_cast<float>(lua_tonumber(L, 1)), lua_toboolean(L, 2) != 0);
    return 0;
  });
  // The value is held as a float, so a script that set 0.1 may read back a slightly different
  // number and should compare with a tolerance.
  methods.AddRaw("GetValue", [this](lua_State* L) {
    lua_pushnumber(L, GetValue());
    return 1;
  });
  // The paging and tick methods take no amount from the script; arguments passed to them are
  // ignored.
  methods.AddRaw("PageUp", [this](lua_State*) {
    PageUp();
    return 0;
  });
  methods.AddRaw("PageDown", [this](lua_State*) {
    PageDown();
    return 0;
  });
  methods.AddRaw("TickUp", [this](lua_State*) {
    TickUp();
    return 0;
  });
  methods.AddRaw("TickDown", [this](lua_State*) {
    TickDown();
    return 0;
  });
  // A missing or non-numeric argument reads as 0, so SetPageSize() passes a page of 0 and does not
  // restore a default.
  methods.AddRaw("SetPageSize", [this](lua_State* L) {
    SetPageSize(static_cast<float>(lua_tonumber(L, 1)));
    return 0;
  });
}
