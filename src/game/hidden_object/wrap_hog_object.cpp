// The Lua methods of hidden objects: the sprite object's, then the game
// fields. Arguments are converted, never checked: a non-number reads as 0, a
// group that is neither a string nor a number as the empty string.
#include "framework/core/binding/lua_binding.h"
#include "game/hidden_object/hog_object.h"

void VHOGObject::RegisterLuaMethods(VLuaMethodTable& methods) {
  Base::RegisterLuaMethods(methods);
  methods.AddRaw("GetObjectState", [this](lua_State* L) {
    lua_pushnumber(L, HOGStateBits(mState));
    return 1;
  });
  methods.AddRaw("SetObjectState", [this](lua_State* L) {
    SetObjectState(static_cast<HOGObjectState>(lua_binding::ReadInt(L, 1)));
    return 0;
  });
  methods.AddRaw("GetObjectGroup", [this](lua_State* L) {
    lua_binding::Push(L, mGroup);
    return 1;
  });
  methods.AddRaw("SetObjectGroup", [this](lua_State* L) {
    mGroup = lua_binding::ReadText(L, 1);
    return 0;
  });
  methods.AddRaw("GetDifficulty", [this](lua_State* L) {
    lua_pushnumber(L, mDifficulty);
    return 1;
  });
  methods.AddRaw("SetDifficulty", [this](lua_State* L) {
    mDifficulty = lua_binding::ReadInt(L, 1);
    return 0;
  });
  methods.AddRaw("GetListOrder", [this](lua_State* L) {
    lua_pushnumber(L, mListOrder);
    return 1;
  });
  methods.AddRaw("SetObjectActive", [this](lua_State* L) {
    mActive = lua_toboolean(L, 1) != 0;
    return 0;
  });
  methods.AddRaw("CreateCopy", [this](lua_State* L) {
    const std::shared_ptr<VHOGObject> copy = CreateCopy(VSceneNode::FromLuaValue(L, 1));
    if (!copy) {
      lua_pushnil(L);
      return 1;
    }
    return copy->PushSelf(L);
  });
}
