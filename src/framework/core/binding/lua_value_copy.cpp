#include "framework/core/binding/lua_value_copy.h"

#include <set>
#include <string>
#include <unordered_map>
#include <utility>

#include "core/platform/log/log.h"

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

// What a copy may take to copy again tables it has copied before. Every
// table of the source is copied once, whatever its size: the copy costs
// about what the source does, which exists already. But a table is copied
// anew at each further place it is held, so one held twice at every level
// (a script builds it in a loop of a few steps) would make a copy that
// doubles with each level, and a wide table held at every place of another
// would be copied whole at each. The copies again are measured by the
// memory they take (a table and a pair as the language keeps them); once
// they would take more, the tables met again are left out, as a table
// holding itself is, and the copy says so. In a table copied again every
// pair the walk passes over counts, whether it crosses or not: a wide table
// of values that do not cross (functions, userdata), held at every place of
// another, makes next to nothing but would be walked whole at each place.
constexpr size_t kMaxAgainBytes = size_t{64} << 20;
constexpr size_t kTableBytes = 64;
constexpr size_t kPairBytes = 40;

// The purpose named by the innermost LuaCopyPurpose, or null.
const TString* gPurpose = nullptr;

// Says what a copy left out: a cut on standard error the first time for
// its purpose (`named`) and in the log each time; a table holding itself
// in the log, once for its purpose.
void SayCopyFault(const char* kind, bool named, const TString& message) {
  static std::set<std::string> said;
  const std::string key = std::string(kind) + '\n' + (gPurpose ? gPurpose->CStr() : "");
  const TString purpose = gPurpose ? *gPurpose : TString("a copy between Lua worlds");
  const TString line = purpose + ": " + message;
  if (named) {
    LogErrorFirstTime(said.insert(key).second, line);
  } else if (said.insert(key).second) {
    Log("%s", line.CStr());
  }
}

// One copy's walk. The tables are walked with a work stack of their own,
// not by native recursion, so that a table nested however deep (a list a
// script built in a loop) copies whole: each level open in the walk holds
// the source table and its current key on the stack of `from` and the copy
// on the stack of `to`, which grow as far as memory allows. One walk may
// copy several values (the arguments of one call): a table they share
// counts as copied again.
class CopyWalk {
 public:
  CopyWalk(lua_State* from, lua_State* to) : mFrom(from), mTo(to) {}
  CopyWalk(const CopyWalk&) = delete;
  CopyWalk& operator=(const CopyWalk&) = delete;
  // What was left out is said once the walk is done.
  ~CopyWalk() {
    if (mAgainLeftOut > 0)
      SayCopyFault("again", true,
                   TString::Format("the copy is cut: tables held at several places are copied "
                                   "anew at each, and doing so would take more than %zu MiB; "
                                   "%zu of them were left out or cut short",
                                   kMaxAgainBytes >> 20, mAgainLeftOut));
    // A table that holds itself (an object whose methods are its own
    // index) is common and cannot be copied whole: the log says it.
    if (mCyclesLeftOut > 0)
      SayCopyFault("cycle", false,
                   TString::Format("%zu places where a table holds itself (directly or "
                                   "inside) were left out of the copy",
                                   mCyclesLeftOut));
  }

  // Copies the value on top of `from` onto `to` and pops it; false, with
  // nothing pushed, for a value that cannot cross.
  bool CopyTop() {
    if (!lua_istable(mFrom, -1)) return CopyScalar();
    const Entry entry = Enter(lua_topointer(mFrom, -1));
    if (entry == Entry::kRefused) {
      lua_pop(mFrom, 1);
      return false;
    }
    lua_newtable(mTo);
    CopyNested(entry == Entry::kAgain);
    return true;
  }

 private:
  enum class Mark { kOpen, kDone };
  // Whether the walk goes into a table, and whether it has copied it before.
  enum class Entry { kRefused, kFirst, kAgain };

  // Copies the pairs of the table on top of `from` into the table on top of
  // `to`, and those of every table inside it, level by level; pops the
  // source and leaves the copy. `again` tells whether the table on top is
  // one copied before.
  void CopyNested(bool again) {
    size_t levels = 1;
    lua_pushnil(mFrom);  // the first key
    // The level from which the tables open in the walk are copied again
    // (0 while none is): every pair met there counts.
    size_t againFrom = again ? 1 : 0;
    while (levels > 0) {
      // `from`: ... source, key; `to`: ... copy.
      const bool counted = againFrom != 0;
      bool more = false;
      if (counted && mAgainBytesLeft < kPairBytes) {
        // The copies again have taken what they may: this one ends here.
        ++mAgainLeftOut;
        lua_pop(mFrom, 1);  // the key
      } else {
        more = lua_next(mFrom, -2) != 0;
      }
      if (!more) {
        mMarks[lua_topointer(mFrom, -1)] = Mark::kDone;
        lua_pop(mFrom, 1);  // the source
        if (levels == againFrom) againFrom = 0;
        if (--levels > 0) lua_pop(mTo, 1);  // a nested copy, already stored in its parent
        continue;
      }
      // `from`: ... source, key, value. The pair counts before its value is
      // copied: the pairs inside the value come after this one.
      if (counted) mAgainBytesLeft -= kPairBytes;
      if (!PushKey()) {
        lua_pop(mFrom, 1);
        continue;
      }
      if (!lua_istable(mFrom, -1)) {
        if (CopyScalar()) {
          lua_rawset(mTo, -3);
        } else {
          lua_pop(mTo, 1);  // the key
        }
        continue;
      }
      const Entry entry = Enter(lua_topointer(mFrom, -1));
      if (entry == Entry::kRefused) {
        lua_pop(mFrom, 1);
        lua_pop(mTo, 1);  // the key
        continue;
      }
      // The nested copy is stored before it is filled (a table always
      // crosses), and stays on top of `to` while its pairs are copied.
      lua_newtable(mTo);
      lua_pushvalue(mTo, -1);
      lua_insert(mTo, -3);  // `to`: ... copy, nested, key, nested
      lua_rawset(mTo, -4);
      lua_pushnil(mFrom);  // `from`: ... source, key, nested source, first key
      ++levels;
      if (entry == Entry::kAgain && againFrom == 0) againFrom = levels;
    }
  }

  // Pushes onto `to` the key below the value on top of `from`; false for a
  // key that is neither a number nor a string.
  bool PushKey() {
    switch (lua_type(mFrom, -2)) {
      case LUA_TNUMBER:
        lua_pushnumber(mTo, lua_tonumber(mFrom, -2));
        return true;
      case LUA_TSTRING:
        lua_pushlstring(mTo, lua_tostring(mFrom, -2), lua_strlen(mFrom, -2));
        return true;
      default:
        return false;
    }
  }

  // Whether the copy goes into the table: not when it is being copied
  // already (it holds itself), nor when it was copied before and copying it
  // again would take more than the copies again may; and whether it copied
  // it before.
  Entry Enter(const void* table) {
    const auto [mark, first] = mMarks.try_emplace(table, Mark::kOpen);
    if (first) return Entry::kFirst;
    if (mark->second == Mark::kOpen) {
      ++mCyclesLeftOut;
      return Entry::kRefused;
    }
    if (mAgainBytesLeft < kTableBytes) {
      ++mAgainLeftOut;
      return Entry::kRefused;
    }
    mAgainBytesLeft -= kTableBytes;
    mark->second = Mark::kOpen;
    return Entry::kAgain;
  }

  // Copies the value on top of `from`, which is no table, and pops it.
  bool CopyScalar() {
    switch (lua_type(mFrom, -1)) {
      case LUA_TBOOLEAN:
        lua_pushboolean(mTo, lua_toboolean(mFrom, -1));
        break;
      case LUA_TNUMBER:
        lua_pushnumber(mTo, lua_tonumber(mFrom, -1));
        break;
      case LUA_TFUNCTION:
        if (!IsBareCFunction(mFrom)) {
          lua_pop(mFrom, 1);
          return false;
        }
        lua_pushcfunction(mTo, lua_tocfunction(mFrom, -1));
        break;
      case LUA_TWSTRING:
        // Wide text stays wide: its characters have no byte form to copy.
        lua_pushlwstring(mTo, lua_towstring(mFrom, -1), lua_strlen(mFrom, -1));
        break;
      default:
        if (!lua_isstring(mFrom, -1)) {
          lua_pop(mFrom, 1);
          return false;
        }
        lua_pushlstring(mTo, lua_tostring(mFrom, -1), lua_strlen(mFrom, -1));
        break;
    }
    lua_pop(mFrom, 1);
    return true;
  }

  // Whether the function on top of `from` is a C function that holds no
  // upvalues: only such a function means the same in another world. One that
  // holds upvalues (a method bound to its object, a coroutine's wrapper) would
  // arrive without them, and its calls would read what is not there.
  static bool IsBareCFunction(lua_State* from) {
    if (!lua_iscfunction(from, -1)) return false;
    if (lua_getupvalue(from, -1, 1) == nullptr) return true;
    lua_pop(from, 1);
    return false;
  }

  lua_State* mFrom;
  lua_State* mTo;
  // The source tables met: those being copied (to cut cycles) and those
  // copied before.
  std::unordered_map<const void*, Mark> mMarks;
  size_t mAgainBytesLeft = kMaxAgainBytes;
  // What was left out: tables met again (or cut short) once the copies
  // again had taken what they may, and places where a table holds itself.
  size_t mAgainLeftOut = 0;
  size_t mCyclesLeftOut = 0;
};

}  // namespace

LuaCopyPurpose::LuaCopyPurpose(TString what) : mWhat(std::move(what)), mOuter(gPurpose) {
  gPurpose = &mWhat;
}

LuaCopyPurpose::~LuaCopyPurpose() { gPurpose = mOuter; }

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
  return CopyWalk(from, to).CopyTop();
}

bool LuaCopyTable(lua_State* from, lua_State* to) {
  if (!from || !to) return false;
  if (!lua_istable(from, -1)) {
    lua_pop(from, 1);
    return false;
  }
  return CopyWalk(from, to).CopyTop();
}

int LuaCopyArgs(lua_State* from, lua_State* to, int first) {
  if (!from || !to) return 0;
  const int top = lua_gettop(from);
  if (first > top) return 0;
  // Within one world the values themselves go across.
  if (to == from || LuaSameOwner(from, to)) {
    for (int index = first; index <= top; ++index) {
      lua_pushvalue(from, index);
      if (to != from) lua_xmove(from, to, 1);
    }
    return top - first + 1;
  }
  // One walk for all: a table two arguments share is copied again at the
  // second, as a table held at two places in one argument is.
  CopyWalk walk(from, to);
  int count = 0;
  for (int index = first; index <= top; ++index) {
    lua_pushvalue(from, index);
    if (walk.CopyTop()) ++count;
  }
  return count;
}
