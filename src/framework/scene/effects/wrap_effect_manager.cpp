// The Lua package "effect": CreateEffect, WaitForEffect, CancelWaiting, and
// the declaration hook behind SceneFade, SceneGlow and SceneTransform.
#include <cmath>

#include "framework/core/binding/lua_binding.h"
#include "framework/core/binding/lua_table.h"
#include "framework/core/binding/lua_utilities.h"
#include "framework/core/binding/script.h"
#include "framework/scene/effects/effect_manager.h"
#include "framework/scene/effects/effect_waits.h"
#include "framework/scene/nodes/scene_node.h"
#include "lua/lauxlib.h"

namespace {

// A handle on the table at `index` of L.
std::shared_ptr<VLuaTable> TableAt(lua_State* L, int index) {
  lua_pushvalue(L, index);
  return VLuaTable::FromStack(L);
}

// A number (or numeric text) truncated toward zero as a 32-bit unsigned id;
// 0 for anything that is no finite number.
uint32_t IdAt(lua_State* L, int index) {
  const double number = std::trunc(lua_tonumber(L, index));
  // The bound keeps the cast to int64_t in range. The second cast then keeps the low 32 bits, so
  // -1 becomes 4294967295 and 4294967296 becomes 0, which the callers treat as no id.
  if (!std::isfinite(number) || std::fabs(number) >= 9.2e18) return 0;
  return static_cast<uint32_t>(static_cast<int64_t>(number));
}

// For the script reference.
constexpr VLuaDoc kEffectDocs[] = {
    {"WaitForEffect", "(effect: effect or integer) -> nothing",
     "Suspends the calling thread until the effect (or the effect of that id) ends; refuses "
     "anything "
     "else."},
    {"CancelWaiting", "(id: integer) -> nothing",
     "Lets the threads waiting for that effect go on at once."},
    {"CreateEffect", "([type: string], description: table) -> effect",
     "Makes an effect of the type (or the table's \"type\": SceneFade, SceneGlow, SceneTransform), "
     "attached to nothing yet (AddSceneEffect attaches it); an error for an unknown type."},
};

}  // namespace

void VEffectManager::RegisterLuaMethods(VLuaMethodTable& methods) {
  const auto docs = methods.Document(kEffectDocs);
  // The closures hold the waits weakly, so a script that keeps these functions does not keep the
  // waits alive. Once they are gone lock() gives null, which WaitForEffect reports as an error and
  // CancelWaiting ignores.
  const std::weak_ptr<VEffectWaits> waits = mWaits;
  methods.AddRaw("WaitForEffect", [waits](lua_State* L) { return WaitForEffect(L, waits.lock()); });
  methods.AddRaw("CancelWaiting", [waits](lua_State* L) { return CancelWaiting(L, waits.lock()); });
  methods.AddRaw("CreateEffect", [this](lua_State* L) { return CreateEffect(L); });
}

int VEffectManager::CreateEffect(lua_State* L) {
  TString type;
  std::shared_ptr<VSceneEffect> effect;
  // The one-table form is tested first, so a table in the first place decides the type by its own
  // "type" key and a second argument is ignored. A missing key gives an empty type name.
  if (lua_istable(L, 1)) {
    const std::shared_ptr<VLuaTable> table = TableAt(L, 1);
    type = table->GetString("type", TString(""));
    effect = MakeEffect(type, table);
  } else if (lua_isstring(L, 1) && lua_istable(L, 2)) {
    type = LuaToText(L, 1);
    effect = MakeEffect(type, TableAt(L, 2));
  } else {
    return luaL_error(L, "Bad Arguments to 'Create Effect'. Expected 'table' or 'string, table'.");
  }
  if (!effect) {
    const TString message = TString::Format("Failed to make sprite effect of type '%s'", type.CStr());
    effect.reset();
    return luaL_error(L, "%s", message.CStr());
  }
  return effect->PushSelf(L);
}

// Expects the declaration table at index 1 and the type name on top of the stack. It leaves no
// result for Lua; the effect reaches the scene only as a listener of the parent, and without a
// parent it is attached to nothing.
int VEffectManager::DeclareEffect(const std::shared_ptr<VSceneNode>& parent, lua_State* L) {
  if (!lua_istable(L, 1))
    lua_binding::ArgError(L, 1, "Invalid parameter for Sprite Effect Creator. Expected 'table'.");
  const TString type = LuaToText(L, -1);
  // Effects take no keys from styles: only the declaration's own table.
  std::shared_ptr<VSceneEffect> effect = MakeEffect(type, TableAt(L, 1));
  if (!effect) {
    const TString message = TString::Format("Failed to make SpriteEffect of type '%s'", type.CStr());
    return luaL_error(L, "%s", message.CStr());
  }
  if (parent) parent->AddSceneListener(effect);
  return 0;
}

int VEffectManager::DeclareWithoutManager(lua_State* L) {
  const TString type = LuaToText(L, -1);
  return luaL_error(L, "Failed to make SpriteEffect of type '%s': the effect manager no longer exists", type.CStr());
}

// Finds the effect's id, files the calling thread under it and yields. The argument may be a
// number, numeric text or an effect object; VSceneEffect::Wait comes through here too, with the id
// it has pushed.
int VEffectManager::WaitForEffect(lua_State* L, const std::shared_ptr<VEffectWaits>& waits) {
  if (!waits) return luaL_error(L, "WaitForEffect ERROR: Effect Manager no longer exists");
  uint32_t id = 0;
  if (lua_isnumber(L, 1)) {
    id = IdAt(L, 1);
  } else if (lua_istable(L, 1)) {
    if (auto* effect = dynamic_cast<VSceneEffect*>(ILuaMappable::FromLua(L, 1))) {
      // A destroyed effect has nothing left to wait for, so the thread goes on without being
      // suspended.
      if (effect->IsDestroyed()) return 0;
      id = effect->GetId();
    }
  }
  // Still 0 when the argument was of no usable kind, and also when a number was given that IdAt
  // turns into 0.
  if (id == 0) return lua_binding::ArgError(L, 1, "argument is not a VSpriteEffect or effect ID");
  std::shared_ptr<VScript> script = VScript::FindByState(L);
  // A thread that belongs to no script is not suspended; the call simply returns.
  if (!script) return 0;
  // The waiter is filed before the yield, because lua_yield has to be the function's return
  // expression and nothing can follow it here.
  waits->AddWaiter(id, L, std::move(script));
  return lua_yield(L, 0);
}

// More lenient than WaitForEffect: absent waits, a non-numeric argument or an id of 0 are ignored
// without an error.
int VEffectManager::CancelWaiting(lua_State* L, const std::shared_ptr<VEffectWaits>& waits) {
  if (!waits || !lua_isnumber(L, 1)) return 0;
  const uint32_t id = IdAt(L, 1);
  if (id != 0) waits->Cancel(id);
  return 0;
}
