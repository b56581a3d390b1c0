#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "framework/core/binding/lua_table_text.h"
#include "lua/lua.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  lua_State* L = lua_open();
  const char* text = reinterpret_cast<const char*>(data);
  if (LuaTextToTable(L, text, size)) {
    if (lua_gettop(L) != 1 || lua_type(L, -1) != LUA_TTABLE) std::abort();
    // The stored form takes no call form: what was read reads back.
    TString stored;
    if (LuaValueToStoredText(L, kMaxTableTextBytes, &stored)) {
      if (!LuaTextToTable(L, stored) || lua_gettop(L) != 2) std::abort();
      lua_pop(L, 1);
    }
    const TString written = LuaValueToText(L, "", false, true, 0, 2);
    lua_settop(L, 0);
    // Bookkeeping keys in the input may ask for forms the reader does not
    // take (calls), so reading back may fail, but it must leave the stack.
    if (LuaTextToTable(L, written) != (lua_gettop(L) == 1)) std::abort();
  } else if (lua_gettop(L) != 0) {
    std::abort();
  }
  lua_close(L);
  return 0;
}
