// The Lua side of the match-three game: the methods of the package "r3" and
// the table that "OnMatchRemoved" hands to the scripts.
#include "framework/core/binding/lua_binding.h"
#include "framework/core/binding/lua_table.h"
#include "game/match_three/game.h"
#include "lua/lua.h"

void R3Game::RegisterLuaMethods(VLuaMethodTable& methods) {
  ILuaEventDispatcher::RegisterLuaMethods(methods);
  methods.Bind("RegisterLevel", this, &R3Game::RegisterLevel);
  methods.AddRaw("RegisterBoard", [this](lua_State* L) { return Lua_RegisterBoard(L); });
  methods.AddRaw("InitGame", [this](lua_State* L) { return Lua_InitGame(L); });
  methods.Bind("IsWon", this, &R3Game::IsWon);
  methods.AddRaw("GetPieceAtPos", [this](lua_State* L) { return Lua_GetPieceAtPos(L); });
  methods.AddRaw("GetLevelData", [this](lua_State* L) { return Lua_GetLevelData(L); });
}

int R3Game::Lua_RegisterBoard(lua_State* L) {
  if (mView) mView->SetBoardNodeFromLua(L, 1);
  return 0;
}

int R3Game::Lua_InitGame(lua_State* L) {
  // The description's "centerx" and "centery" (0 when missing or not a
  // table).
  TVec2 centre;
  if (lua_istable(L, 1)) {
    lua_pushstring(L, "centerx");
    lua_gettable(L, 1);
    centre.x = static_cast<float>(lua_tonumber(L, -1));
    lua_pop(L, 1);
    lua_pushstring(L, "centery");
    lua_gettable(L, 1);
    centre.y = static_cast<float>(lua_tonumber(L, -1));
    lua_pop(L, 1);
  }
  InitGame(centre);
  return 0;
}

int R3Game::Lua_GetPieceAtPos(lua_State* L) {
  const VPoint point = lua_binding::ReadPoint(L, 1);
  const R3PiecePtr piece = GetPieceAtPos({point.x, point.y});
  if (piece) {
    piece->PushProxy(L);
  } else {
    lua_pushnil(L);
  }
  return 1;
}

int R3Game::Lua_GetLevelData(lua_State* L) {
  if (!mLevel) return 0;
  mLevel->PushTable(L);
  return 1;
}

void R3Game::FireMatchRemoved(const R3MatchList& run) {
  const std::shared_ptr<VLuaTable> callbacks = FindCallbackTable("OnMatchRemoved");
  lua_State* L = callbacks ? callbacks->GetState() : nullptr;
  if (L == nullptr) return;
  // Positions from index 0, as the scripts have always read them.
  lua_newtable(L);
  for (size_t i = 0; i < run.Size(); ++i) {
    const R3GridPos pos = run.At(i);
    lua_pushnumber(L, static_cast<double>(i));
    lua_newtable(L);
    lua_pushstring(L, "x");
    lua_pushnumber(L, pos.x);
    lua_settable(L, -3);
    lua_pushstring(L, "y");
    lua_pushnumber(L, pos.y);
    lua_settable(L, -3);
    lua_settable(L, -3);
  }
  const std::shared_ptr<VLuaTable> positions = VLuaTable::FromStack(L);
  FireEvent("OnMatchRemoved", "%l", static_cast<const VLuaWrapper*>(positions.get()));
}
