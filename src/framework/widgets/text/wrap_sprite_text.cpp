// The Lua methods of text labels: the UI sprite's, the twenty text methods
// and "SetMonitor" (a function or a value name, then an optional period in
// milliseconds; anything else stops the monitor).
#include "framework/core/binding/lua_binding.h"
#include "framework/core/binding/lua_wrapper.h"
#include "framework/widgets/text/sprite_text.h"

namespace {

// For the script reference.
constexpr VLuaDoc kSpriteTextDocs[] = {
    {"SetMonitor", "(source: function or string, [period: integer]) -> nothing",
     "Shows what the function answers, or the display text of the named game value, checked every "
     "period ms (100); anything else stops it."},
};

}  // namespace

void VSpriteText::RegisterLuaMethods(VLuaMethodTable& methods) {
  VUISprite::RegisterLuaMethods(methods);
  ITextRenderable::RegisterLuaMethods(methods);
  const auto docs = methods.Document(kSpriteTextDocs);
  methods.AddRaw("SetMonitor", [this](lua_State* L) { return SetMonitor(L); });
}

int VSpriteText::SetMonitor(lua_State* L) {
  const uint32_t period = lua_isnumber(L, 2)
                              ? static_cast<uint32_t>(std::max(lua_binding::ReadInt(L, 2), 0))
                              : kDefaultMonitorDelay;
  if (lua_type(L, 1) == LUA_TFUNCTION) {
    lua_pushvalue(L, 1);
    SetMonitorFunction(VLuaFunction::FromStack(L), period);
  } else if (lua_isstring(L, 1)) {
    SetMonitorValue(lua_binding::ReadText(L, 1), period);
  } else {
    StopMonitor();
  }
  return 0;
}
