// The level table of the scripts ("r3.GetLevelData").
#include "game/match_three/level.h"

#include <cstdint>

#include "lua/lua.h"

namespace {

// Expects the table on top of the stack and leaves it there: with key and value pushed, the table
// sits at -3. The length is passed along, so a zero byte does not cut the text short.
void SetString(lua_State* L, const char* key, const TString& value) {
  lua_pushstring(L, key);
  lua_pushlstring(L, value.CStr(), value.Length());
  lua_settable(L, -3);
}

void SetNumber(lua_State* L, const char* key, double value) {
  lua_pushstring(L, key);
  lua_pushnumber(L, value);
  lua_settable(L, -3);
}

}  // namespace

// Leaves exactly one new value on the stack, the finished table.
void R3Level::PushTable(lua_State* L) const {
  lua_newtable(L);
  SetString(L, "filename", mFilename);
  SetString(L, "boardname", mBoardname);
  SetNumber(L, "gravity", static_cast<double>(mGravity));
  SetNumber(L, "mechanic", static_cast<double>(mMechanic));
  SetString(L, "tileback", mTileback);
  // The 32 bits of "time" and "min_pieces" read as unsigned: -1 is
  // 4294967295, a level without a limit.
  SetNumber(L, "time", static_cast<uint32_t>(mTime));
  SetNumber(L, "wildfreq", mWildFrequency);
  SetNumber(L, "minpieces", static_cast<uint32_t>(mMinimumPieces));
  SetString(L, "background", mBackground);
  lua_pushstring(L, "hasmastery");
  lua_pushboolean(L, mHasMastery);
  lua_settable(L, -3);
  lua_pushstring(L, "goals");
  lua_newtable(L);
  for (size_t i = 0; i < mGoals.size(); ++i) {
    const R3Goal& goal = mGoals[i];
    // Goals count from 1, as Lua arrays do, unlike the positions of OnMatchRemoved.
    lua_pushnumber(L, static_cast<double>(i + 1));
    lua_newtable(L);
    SetString(L, "object", goal.object);
    SetNumber(L, "needed", goal.remaining);
    SetNumber(L, "amount", goal.amount);
    SetNumber(L, "mastery", goal.mastery);
    lua_settable(L, -3);
  }
  // The goals table is on top with its key below it, so this puts it into the level table.
  lua_settable(L, -3);
}
