#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "framework/core/binding/lua_table_text.h"
#include "lua/lua.h"

namespace {

// Whether the tables at stack places `a` and `b` hold the same pairs,
// nested tables compared the same way (walked with a work list of their
// own, not by recursion: the reader builds tables however deep). Keys and
// values are numbers, strings, booleans and tables, as the reader makes
// them; a table key is never made.
bool SameTables(lua_State* L, int a, int b) {
  std::vector<std::pair<int, int>> pending{{a, b}};
  while (!pending.empty()) {
    const auto [left, right] = pending.back();
    pending.pop_back();
    int count = 0;
    lua_pushnil(L);
    while (lua_next(L, left)) {
      ++count;
      lua_pushvalue(L, -2);
      lua_rawget(L, right);
      // The key, the left value, the right value.
      const int type = lua_type(L, -2);
      if (lua_type(L, -1) != type) return false;
      if (type == LUA_TTABLE) {
        // Both kept on the stack until the walk ends, below the key.
        lua_insert(L, -3);
        lua_insert(L, -3);
        pending.emplace_back(lua_gettop(L) - 2, lua_gettop(L) - 1);
        continue;
      }
      const bool same =
          type == LUA_TNUMBER ? lua_tonumber(L, -1) == lua_tonumber(L, -2)
          : type == LUA_TBOOLEAN
              ? lua_toboolean(L, -1) == lua_toboolean(L, -2)
              : lua_strlen(L, -1) == lua_strlen(L, -2) &&
                    std::memcmp(lua_tostring(L, -1), lua_tostring(L, -2), lua_strlen(L, -1)) == 0;
      if (!same) return false;
      lua_pop(L, 2);
    }
    lua_pushnil(L);
    while (lua_next(L, right)) {
      --count;
      lua_pop(L, 1);
    }
    if (count != 0) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  lua_State* L = lua_open();
  const char* text = reinterpret_cast<const char*>(data);
  if (LuaTextToTable(L, text, size)) {
    if (lua_gettop(L) != 1 || lua_type(L, -1) != LUA_TTABLE) std::abort();
    // The stored form takes no call form: what was read reads back as the
    // same table, every key, number and string as it was.
    TString stored;
    if (LuaValueToStoredText(L, kMaxTableTextBytes, &stored)) {
      if (!LuaTextToTable(L, stored) || lua_gettop(L) != 2) std::abort();
      // Bookkeeping in the input may leave keys out on purpose.
      const bool bookkeeping = memmem(data, size, "__vlua_metrics", 14) != nullptr;
      if (!bookkeeping && !SameTables(L, 1, 2)) std::abort();
      lua_settop(L, 1);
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
