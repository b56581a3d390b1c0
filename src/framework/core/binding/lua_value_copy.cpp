#include "framework/core/binding/lua_value_copy.h"

#include <vector>

lua_State* LuaRootState(lua_State* L) {
  if (!L) return nullptr;
  lua_rawgeti(L, LUA_REGISTRYINDEX, 1);
  lua_State* root = lua_islightuserdata(L, -1) ? static_cast<lua_State*>(lua_touserdata(L, -1)) : nullptr;
  lua_pop(L, 1);
  return root;
}

bool LuaSameOwner(lua_State* a, lua_State* b) {
  if (!a || !b) return false;
  if (a == b) return true;
  lua_State* rootA = LuaRootState(a);
  return rootA != nullptr && rootA == LuaRootState(b);
}

namespace {

// How deep tables nest in a copy: a table nested deeper is left out as a
// table holding itself is. Each level costs the copy a few frames of the C
// stack, which a table nested without bound (one a script built in a loop)
// would overflow.
constexpr size_t kMaxCopyDepth = 200;

// How many tables one copy makes: those met after them are left out as
// tables nested too deep are. A table is copied anew at each place it is
// held, so one held twice at every level (a script builds it in a loop of
// a few steps) would make a copy that doubles with each level.
constexpr size_t kMaxCopyTables = 100000;
// How many pairs one copy makes, for the same reason: a wide table held at
// every place of another is copied whole at each of them.
constexpr size_t kMaxCopyPairs = 1000000;

// One copy's walk: the tables being copied, to cut cycles (a table that
// contains itself would otherwise never finish copying), and how many more
// tables it may make.
struct CopyWalk {
  std::vector<const void*> open;
  size_t tablesLeft = kMaxCopyTables;
  size_t pairsLeft = kMaxCopyPairs;
};

bool CopyTopValue(lua_State* from, lua_State* to, CopyWalk& walk);

// Whether the function on top of `from` is a C function that holds no
// upvalues: only such a function means the same in another world. One that
// holds upvalues (a method bound to its object, a coroutine's wrapper) would
// arrive without them, and its calls would read what is not there.
bool IsBareCFunction(lua_State* from) {
  if (!lua_iscfunction(from, -1)) return false;
  if (lua_getupvalue(from, -1, 1) == nullptr) return true;
  lua_pop(from, 1);
  return false;
}

bool CopyTable(lua_State* from, lua_State* to, CopyWalk& walk) {
  if (!lua_istable(from, -1)) {
    lua_pop(from, 1);
    return false;
  }
  const void* identity = lua_topointer(from, -1);
  std::vector<const void*>& open = walk.open;
  if (open.size() >= kMaxCopyDepth || walk.tablesLeft == 0) {
    lua_pop(from, 1);
    return false;
  }
  for (const void* seen : open) {
    if (seen == identity) {
      lua_pop(from, 1);
      return false;
    }
  }
  open.push_back(identity);
  --walk.tablesLeft;
  const int source = lua_gettop(from);
  lua_newtable(to);
  lua_pushnil(from);
  while (lua_next(from, source)) {
    if (walk.pairsLeft == 0) {
      lua_pop(from, 2);  // the key and value: the walk of this table ends
      break;
    }
    const int keyType = lua_type(from, -2);
    if (keyType == LUA_TNUMBER) {
      lua_pushnumber(to, lua_tonumber(from, -2));
    } else if (keyType == LUA_TSTRING) {
      lua_pushlstring(to, lua_tostring(from, -2), lua_strlen(from, -2));
    } else {
      lua_pop(from, 1);
      continue;
    }
    --walk.pairsLeft;  // before the value: the pairs inside it come after this one
    if (CopyTopValue(from, to, walk)) {
      lua_rawset(to, -3);
    } else {
      ++walk.pairsLeft;
      lua_pop(to, 1);  // the key
    }
  }
  lua_pop(from, 1);
  open.pop_back();
  return true;
}

bool CopyTopValue(lua_State* from, lua_State* to, CopyWalk& walk) {
  switch (lua_type(from, -1)) {
    case LUA_TBOOLEAN:
      lua_pushboolean(to, lua_toboolean(from, -1));
      break;
    case LUA_TNUMBER:
      lua_pushnumber(to, lua_tonumber(from, -1));
      break;
    case LUA_TTABLE:
      return CopyTable(from, to, walk);
    case LUA_TFUNCTION:
      if (!IsBareCFunction(from)) {
        lua_pop(from, 1);
        return false;
      }
      lua_pushcfunction(to, lua_tocfunction(from, -1));
      break;
    case LUA_TWSTRING:
      // Wide text stays wide: its characters have no byte form to copy.
      lua_pushlwstring(to, lua_towstring(from, -1), lua_strlen(from, -1));
      break;
    default:
      if (!lua_isstring(from, -1)) {
        lua_pop(from, 1);
        return false;
      }
      lua_pushlstring(to, lua_tostring(from, -1), lua_strlen(from, -1));
      break;
  }
  lua_pop(from, 1);
  return true;
}

}  // namespace

bool LuaCopyTopValue(lua_State* from, lua_State* to) {
  if (!from) return false;
  if (from == to) return true;
  if (!to) {
    lua_pop(from, 1);
    return false;
  }
  if (LuaSameOwner(from, to)) {
    lua_xmove(from, to, 1);
    return true;
  }
  CopyWalk walk;
  return CopyTopValue(from, to, walk);
}

bool LuaCopyTable(lua_State* from, lua_State* to) {
  if (!from || !to) return false;
  CopyWalk walk;
  return CopyTable(from, to, walk);
}

int LuaCopyArgs(lua_State* from, lua_State* to, int first) {
  if (!from || !to) return 0;
  const int top = lua_gettop(from);
  if (first > top) return 0;
  int count = 0;
  for (int index = first; index <= top; ++index) {
    lua_pushvalue(from, index);
    if (to == from || LuaCopyTopValue(from, to)) ++count;
  }
  return count;
}
