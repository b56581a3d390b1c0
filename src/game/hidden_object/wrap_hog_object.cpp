// The Lua methods of hidden objects: the sprite object's, then the game
// fields. Arguments are converted, never checked: a non-number reads as 0, a
// group that is neither a string nor a number as the empty string.
#include "framework/core/binding/lua_binding.h"
#include "game/hidden_object/hog_object.h"

namespace {

// For the script reference.
constexpr VLuaDoc kHOGObjectDocs[] = {
    {"GetObjectState", "() -> integer",
     "The object's state, a hoggame.OBJECT_STATE bit: 1 normal, 2 hidden (to find), 4 distractor, "
     "8 quest, 16 found."},
    {"SetObjectState", "(state: integer) -> nothing",
     "Sets the object's state (an OBJECT_STATE value)."},
    {"GetObjectGroup", "() -> string",
     "The name of the object's group (its description's \"group\")."},
    {"SetObjectGroup", "(group: string) -> nothing", "Puts the object into the named group."},
    {"GetDifficulty", "() -> integer",
     "The object's \"rating\" (the game itself does not use it)."},
    {"SetDifficulty", "(rating: integer) -> nothing", "Sets the object's rating."},
    {"GetListOrder", "() -> integer", "The object's place in the find list."},
    {"SetObjectActive", "(active: boolean) -> nothing",
     "Whether the object can be found (a click on an inactive one is a miss)."},
    {"CreateCopy", "(parent: node) -> node or nil",
     "A copy of the object (look, state, group, rating) added under the parent, not part of the "
     "game's list."},
};

}  // namespace

// Adds the object's methods after those of its base. The lambdas hold a bare pointer to the object
// and read its fields when called, so a script sees the current values, and no method may run
// after the object is destroyed.
void VHOGObject::RegisterLuaMethods(VLuaMethodTable& methods) {
  Base::RegisterLuaMethods(methods);
  const auto docs = methods.Document(kHOGObjectDocs);
  methods.AddRaw("GetObjectState", [this](lua_State* L) {
    lua_pushnumber(L, HOGStateBits(mState));
    return 1;
  });
  methods.AddRaw("SetObjectState", [this](lua_State* L) {
    // Goes through the member function, where the group and rating setters write their fields
    // directly. The cast accepts any integer: 3 gives a state equal to none of the enum's values.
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
    // Stored without a range test, so a negative rating is kept.
    mDifficulty = lua_binding::ReadInt(L, 1);
    return 0;
  });
  methods.AddRaw("GetListOrder", [this](lua_State* L) {
    lua_pushnumber(L, mListOrder);
    return 1;
  });
  methods.AddRaw("SetObjectActive", [this](lua_State* L) {
    // Follows Lua's truth rule: only nil, false and a missing argument make the object inactive,
    // while 0 and the empty string make it active.
    mActive = lua_toboolean(L, 1) != 0;
    return 0;
  });
  methods.AddRaw("CreateCopy", [this](lua_State* L) {
    const std::shared_ptr<VHOGObject> copy = CreateCopy(VSceneNode::FromLuaValue(L, 1));
    // An empty result becomes an explicit nil, so the script receives one value in this case too.
    if (!copy) {
      lua_pushnil(L);
      return 1;
    }
    // The result count comes from PushSelf.
    return copy->PushSelf(L);
  });
}
