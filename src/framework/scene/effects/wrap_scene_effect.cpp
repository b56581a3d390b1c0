// The Lua side of every effect: the field "id", Wait and CancelWait.
#include "framework/core/binding/lua_binding.h"
#include "framework/scene/effects/effect_manager.h"
#include "framework/scene/effects/scene_effect.h"

namespace {

// For the script reference.
constexpr VLuaDoc kEffectObjectDocs[] = {
    {"id", ": integer", "The effect's id (what effect.WaitForEffect and CancelWaiting take)."},
    {"Wait", "() -> nothing", "Suspends the calling thread until the effect ends."},
    {"CancelWait", "() -> nothing", "Lets the threads waiting for the effect go on at once."},
};

}  // namespace

void VSceneEffect::RegisterLuaMethods(VLuaMethodTable& methods) {
  const auto docs = methods.Document(kEffectObjectDocs);
  lua_State* L = methods.GetState();
  const int top = lua_gettop(L);
  // The method table is on top; the proxy being built lies two below it.
  // Reading "id" on a proxy answers its raw field before the proxy's own id,
  // so the effect id goes there too: scripts wait for effects by that number.
  methods.NoteField("id");
  lua_pushstring(L, "id");
  lua_pushnumber(L, mId);
  lua_rawset(L, top);
  if (top >= 3 && lua_istable(L, top - 2)) {
    lua_pushstring(L, "__id");
    lua_rawget(L, top - 2);
    const bool isProxy = lua_type(L, -1) == LUA_TNUMBER && lua_tonumber(L, -1) == GetLuaId();
    lua_pop(L, 1);
    if (isProxy) {
      lua_pushstring(L, "id");
      lua_pushnumber(L, mId);
      lua_rawset(L, top - 2);
    }
  }
  lua_settop(L, top);
  methods.AddRaw("Wait", [this](lua_State* state) { return Wait(state); });
  methods.AddRaw("CancelWait", [this](lua_State* state) { return CancelWait(state); });
}

int VSceneEffect::Wait(lua_State* L) {
  if (IsDestroyed()) return 0;
  lua_pushnumber(L, mId);
  return VEffectManager::WaitForEffect(L, mWaits.lock());
}

int VSceneEffect::CancelWait(lua_State* L) {
  if (IsDestroyed()) return 0;
  lua_pushnumber(L, mId);
  return VEffectManager::CancelWaiting(L, mWaits.lock());
}
