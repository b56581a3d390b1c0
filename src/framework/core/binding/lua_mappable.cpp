/*
 * Gives C++ objects an identity that Lua can hold without a pointer. PushToLua assigns an id,
 * records it in two process-wide maps and builds a proxy table around it. Every access to a
 * missing field of the proxy goes through ProxyIndex, which looks the id up again before it hands
 * out a method. Destroying or releasing the object removes it from both maps, and from then on its
 * proxies resolve to null.
 */
#include "framework/core/binding/lua_mappable.h"

#include <cmath>
#include <map>

#include "core/platform/log/log.h"
#include "core/platform/text/string.h"
#include "framework/core/binding/lua_binding.h"
#include "framework/core/binding/lua_utilities.h"
#include "lua/luaerrorplace.h"

namespace {

// The two maps mirror each other and must change together. Ids start at 1, which leaves 0 free to
// mean "no id".
struct IdMaps {
  std::map<const ILuaMappable*, uint32_t> idOf;
  std::map<uint32_t, ILuaMappable*> objectOf;
  uint32_t nextId = 1;
};

IdMaps& Maps() {
  static IdMaps maps;
  return maps;
}

uint32_t ReadId(lua_State* L, int index) {
  const double number = lua_tonumber(L, index);
  // Converting a NaN, negative or too large double to uint32_t is undefined in C++, so these
  // become 0 first. A fraction is cut off: 3.7 reads as 3.
  if (!std::isfinite(number) || number < 0 || number >= 4294967296.0) return 0;
  return static_cast<uint32_t>(number);
}

int ProxyExists(lua_State* L) {
  lua_pushboolean(L, ILuaMappable::FindById(ReadId(L, lua_upvalueindex(1))) != nullptr);
  return 1;
}

int ProxyEquals(lua_State* L) {
  lua_pushboolean(L, ILuaMappable::FromLua(L, 1) == ILuaMappable::FromLua(L, 2));
  return 1;
}

// Lua calls this only for keys the proxy lacks as raw fields, so "Exists" still answers on a dead
// object. "id" is handled before the liveness check for the same reason.
int ProxyIndex(lua_State* L) {
  const bool hasText = lua_type(L, 2) == LUA_TSTRING || lua_type(L, 2) == LUA_TNUMBER;
  const TString key = hasText ? LuaToText(L, 2) : TString("");
  if (hasText && key == "id") {
    lua_pushstring(L, "__id");
    lua_rawget(L, 1);
    return 1;
  }
  if (ILuaMappable::FromLua(L, 1) == nullptr) {
    lua_pushstring(L, "__id");
    lua_rawget(L, 1);
    const uint32_t id = ReadId(L, -1);
    lua_pop(L, 1);
    // This call does not return, so the method lookup below runs only for a live object.
    ILuaMappable::RaiseDeadObjectError(L, key.CStr(), id);
  }
  lua_pushstring(L, "__methods");
  lua_rawget(L, 1);
  if (!lua_istable(L, -1)) return 0;
  if (!hasText) {
    lua_pushnil(L);
    return 1;
  }
  lua_pushstring(L, key.CStr());
  // Raw access makes an unknown method name read as nil.
  lua_rawget(L, -2);
  return 1;
}

}  // namespace

ILuaMappable::~ILuaMappable() { ReleaseLuaIdentity(); }

void ILuaMappable::ReleaseLuaIdentity() {
  IdMaps& maps = Maps();
  const auto it = maps.idOf.find(this);
  if (it == maps.idOf.end()) return;
  // The id is read through `it`, so this erase must come before the one that invalidates the
  // iterator.
  maps.objectOf.erase(it->second);
  maps.idOf.erase(it);
}

uint32_t ILuaMappable::GetLuaId() const {
  const auto it = Maps().idOf.find(this);
  return it == Maps().idOf.end() ? 0 : it->second;
}

ILuaMappable* ILuaMappable::FindById(uint32_t id) {
  const auto it = Maps().objectOf.find(id);
  return it == Maps().objectOf.end() ? nullptr : it->second;
}

ILuaMappable* ILuaMappable::FromLua(lua_State* L, int index) {
  if (!lua_istable(L, index)) return nullptr;
  if (index < 0 && index > LUA_REGISTRYINDEX) --index;  // corrected for the pushed key
  lua_pushstring(L, "__id");
  lua_rawget(L, index);
  const uint32_t id = lua_type(L, -1) == LUA_TNUMBER ? ReadId(L, -1) : 0;
  lua_pop(L, 1);
  return FindById(id);
}

void ILuaMappable::EnsureProxyCache(lua_State* L) {
  lua_pushstring(L, "__ilm_cache");
  lua_rawget(L, LUA_REGISTRYINDEX);
  if (lua_istable(L, -1)) return;
  lua_pop(L, 1);
  lua_newtable(L);
  // Weak values let Lua collect a proxy that no script holds any more; a strong cache would keep
  // each one for the life of the state.
  lua_newtable(L);
  lua_pushstring(L, "__mode");
  lua_pushstring(L, "v");
  lua_rawset(L, -3);
  lua_setmetatable(L, -2);
  lua_pushstring(L, "__ilm_cache");
  // The registry write consumes one reference, and this copy leaves the table on top for the
  // caller.
  lua_pushvalue(L, -2);
  lua_rawset(L, LUA_REGISTRYINDEX);
}

void ILuaMappable::EnsureProxyMetatable(lua_State* L) {
  lua_pushstring(L, "__ilm_meta");
  lua_rawget(L, LUA_REGISTRYINDEX);
  if (lua_istable(L, -1)) return;
  lua_pop(L, 1);
  lua_newtable(L);
  lua_pushstring(L, "__eq");
  lua_pushcfunction(L, ProxyEquals);
  lua_rawset(L, -3);
  lua_pushstring(L, "__index");
  lua_pushcfunction(L, ProxyIndex);
  lua_rawset(L, -3);
  lua_pushstring(L, "__ilm_meta");
  lua_pushvalue(L, -2);
  lua_rawset(L, LUA_REGISTRYINDEX);
}

void ILuaMappable::RaiseDeadObjectError(lua_State* L, const char* key, uint32_t id) {
  // The proxy's text form: the only state it keeps is its id.
  const TString proxy = TString::Format("proxy = {\n\t__id = %u,\n}", id);
  const TString message =
      TString::Format("LuaMapper Error: Tried to call '%s' on an invalid object\n%s", key, proxy.CStr());
  Log("%s", message.CStr());
  lua_pushstring(L, message.CStr());
  // The script's line that called on the object is named beside the text.
  lua_placederror(L);
  __builtin_unreachable();
}

void ILuaMappable::PushToLua(lua_State* L) {
  EnsureProxyCache(L);
  IdMaps& maps = Maps();
  uint32_t id = 0;
  const auto it = maps.idOf.find(this);
  if (it != maps.idOf.end()) {
    id = it->second;
    // An object can have an id but no proxy in this state, either because the proxy was collected
    // or because another state was served first. The code below then builds a new one under the
    // old id.
    lua_rawgeti(L, -1, static_cast<int>(id));
    if (lua_istable(L, -1)) {
      lua_remove(L, -2);
      return;
    }
    lua_pop(L, 1);
  } else {
    id = maps.nextId++;
    maps.idOf[this] = id;
    maps.objectOf[id] = this;
  }
  lua_newtable(L);
  lua_pushvalue(L, -1);
  // The stack is cache, proxy, proxy here, so -3 is the cache. Removing the cache afterwards
  // leaves just the proxy.
  lua_rawseti(L, -3, static_cast<int>(id));
  lua_remove(L, -2);
  lua_pushstring(L, "__id");
  lua_pushnumber(L, id);
  lua_rawset(L, -3);
  lua_pushstring(L, "Exists");
  lua_pushnumber(L, id);
  lua_pushcclosure(L, ProxyExists, 1);
  lua_rawset(L, -3);
  lua_pushstring(L, "__methods");
  lua_newtable(L);
  {
    // The method table is passed by its absolute index, which stays right while registration
    // pushes more values. It must be back on top when the block ends, as the raw set below stores
    // it under "__methods".
    VLuaMethodTable methods(L, lua_gettop(L), id);
    RegisterLuaMethods(methods);
  }
  lua_rawset(L, -3);
  EnsureProxyMetatable(L);
  lua_setmetatable(L, -2);
}

int ILuaMappable::PushSelf(lua_State* L) {
  PushToLua(L);
  return 1;
}
