#pragma once

#include <cstdint>

#include "lua/lua.h"

class VLuaMethodTable;

// A framework object that scripts can see. Lua never holds its address: it
// holds a proxy table naming the object by a numeric id, whose methods are
// C closures (see lua_binding.h). Ids are handed out on the first push and
// never reused; the process-wide id maps forget an object when it is
// destroyed, so a proxy of a dead object reports "LuaMapper Error" instead of
// reaching freed memory.
//
// A proxy has the raw fields "__id", "Exists" (a function answering whether
// the object lives) and "__methods"; reading "id" answers the id even after
// the object died; proxies of one object compare equal. Each Lua state keeps
// its proxies in a weak cache in the registry ("__ilm_cache") and shares one
// metatable ("__ilm_meta"). Main thread only.
class ILuaMappable {
 public:
  ILuaMappable() = default;
  virtual ~ILuaMappable();
  ILuaMappable(const ILuaMappable&) = delete;
  ILuaMappable& operator=(const ILuaMappable&) = delete;

  // Pushes the object's proxy: the cached one while Lua still holds it,
  // else a new one with the same id.
  void PushToLua(lua_State* L);
  // Pushes the proxy and answers 1, for use as a Lua result count.
  int PushSelf(lua_State* L);
  // Fills the method table of a new proxy.
  virtual void RegisterLuaMethods(VLuaMethodTable& methods) = 0;

  // The id given on the first push; 0 before.
  uint32_t GetLuaId() const;

  // The live object behind the proxy at the index, or null (not a table,
  // no "__id", or a dead object).
  static ILuaMappable* FromLua(lua_State* L, int index);
  // The live object of an id, or null.
  static ILuaMappable* FindById(uint32_t id);
  // Push the registry's "__ilm_cache" / "__ilm_meta", creating them first.
  static void EnsureProxyCache(lua_State* L);
  static void EnsureProxyMetatable(lua_State* L);
  // Logs and raises the dead-object error for `key` on the proxy of `id`.
  [[noreturn]] static void RaiseDeadObjectError(lua_State* L, const char* key, uint32_t id);

  // Makes the object's proxies dead already, for an object whose deletion
  // has to wait or has begun (the destructor then finds nothing to do).
  void ReleaseLuaIdentity();
};
