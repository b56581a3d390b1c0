// The Lua methods of slide lists, after the UI sprite's, with the plain
// fields "spacing", "numvisible" and "horizontal" as they were when the
// table was built. The animate flags are Lua truth values.
#include "framework/core/binding/lua_binding.h"
#include "framework/widgets/controls/slide_list.h"

void VSlideList::RegisterLuaMethods(VLuaMethodTable& methods) {
  VUISprite::RegisterLuaMethods(methods);
  lua_State* L = methods.GetState();
  methods.AddNumber("spacing", mSpacing);
  methods.AddNumber("numvisible", mVisible);
  lua_pushstring(L, "horizontal");
  lua_pushboolean(L, mHorizontal ? 1 : 0);
  lua_rawset(L, methods.GetTableIndex());

  methods.AddRaw("RepositionSprites", [this](lua_State*) {
    RepositionSprites();
    return 0;
  });
  const auto step = [&methods](const char* name, void (VSlideList::*member)(bool),
                               VSlideList* self) {
    methods.AddRaw(name, [self, member](lua_State* S) {
      (self->*member)(lua_toboolean(S, 1) != 0);
      return 0;
    });
  };
  step("ScrollBack", &VSlideList::ScrollBack, this);
  step("ScrollForward", &VSlideList::ScrollForward, this);
  step("ScrollToStart", &VSlideList::ScrollToStart, this);
  step("ScrollToEnd", &VSlideList::ScrollToEnd, this);
  methods.AddRaw("ScrollToIndex", [this](lua_State* S) {
    ScrollToIndex(lua_binding::ReadInt(S, 1), lua_toboolean(S, 2) != 0);
    return 0;
  });
  methods.AddRaw("ScrollToChild", [this](lua_State* S) {
    ScrollToChild(lua_binding::ReadText(S, 1).CStr(), lua_toboolean(S, 2) != 0);
    return 0;
  });
  methods.AddRaw("CanScrollBack", [this](lua_State* S) {
    lua_pushboolean(S, CanScrollBack() ? 1 : 0);
    return 1;
  });
  methods.AddRaw("CanScrollForward", [this](lua_State* S) {
    lua_pushboolean(S, CanScrollForward() ? 1 : 0);
    return 1;
  });
  methods.AddRaw("GetTopIndex", [this](lua_State* S) {
    lua_pushnumber(S, GetTopIndex());
    return 1;
  });
  methods.AddRaw("GetNumActive", [this](lua_State* S) {
    lua_pushnumber(S, GetNumActive());
    return 1;
  });
}
