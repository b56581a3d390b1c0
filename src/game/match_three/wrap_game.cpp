// The Lua side of the match-three game: the methods of the package "r3" and
// the table that "OnMatchRemoved" hands to the scripts.
#include "framework/core/binding/lua_binding.h"
#include "framework/core/binding/lua_table.h"
#include "game/match_three/game.h"
#include "lua/lua.h"

namespace {

// For the script reference.
constexpr VLuaDoc kMatchThreeDocs[] = {
    {"RegisterLevel", "(file: string) -> ok: boolean, [error: string]",
     "Reads a match-three level file (the board's cells, pieces and goals) in place of the one "
     "before; false and why when it cannot be read."},
    {"RegisterBoard", "(board: node) -> nothing",
     "The scene node that carries the board's pieces."},
    {"InitGame", "(description: table) -> nothing",
     "Builds and deals the board of the registered level on the board node (centred on centerx, "
     "centery), taking an earlier deal's pieces, tile backs and locks off the board node (those "
     "a script moved elsewhere stay there); from then on it plays from clicks and fires "
     "OnMatchRemoved, OnGoalDecremented, OnGoalObtained, OnAllGoalsObtained, OnGameOver."},
    {"IsWon", "() -> boolean", "Whether every goal is met and no cell is locked or marked."},
    {"GetPieceAtPos", "(cell: point) -> node or nil",
     "The piece in the board cell {column, row}, counted from 0."},
    {"GetLevelData", "() -> table or nothing",
     "The registered level as a new table (nothing before RegisterLevel): filename (string: the "
     "level file as RegisterLevel named it), boardname (string: the board file's whole path, "
     "r3.boards_root .. <boardname> .. r3.boards_extension), gravity (number: pieces fall 0 down, "
     "1 up, 2 right, 3 left; the word \"right\" gives 3 and \"left\" 2), mechanic (number: 0 "
     "normal, 1 diagonal, 2 swap, 3 flood), tileback (string), time (number: <time>), wildfreq "
     "(number from 0 to 1: <wild_frequency>), minpieces (number: <min_pieces>), background "
     "(string), hasmastery (boolean: a goal has a mastery), goals (array of {object: string, "
     "needed: number left to clear, below 0 in the mastery, amount: number, mastery: number}). "
     "time and minpieces are their 32 bits read unsigned (-1 reads 4294967295); a number missing "
     "from the file reads 0, a text \"\". time, wildfreq, minpieces and background are the "
     "scripts' own: the board does not use them."},
};

}  // namespace

// The dispatcher's own methods go in first, then the game's. Each raw method reads its arguments
// from the Lua stack and returns how many results it pushed, while Bind takes a plain member
// function. All of them hold `this`, so the table must not be called once the game is gone.
void R3Game::RegisterLuaMethods(VLuaMethodTable& methods) {
  ILuaEventDispatcher::RegisterLuaMethods(methods);
  const auto docs = methods.Document(kMatchThreeDocs);
  methods.AddRaw("RegisterLevel", [this](lua_State* L) { return Lua_RegisterLevel(L); });
  methods.AddRaw("RegisterBoard", [this](lua_State* L) { return Lua_RegisterBoard(L); });
  methods.AddRaw("InitGame", [this](lua_State* L) { return Lua_InitGame(L); });
  methods.Bind("IsWon", this, &R3Game::IsWon);
  methods.AddRaw("GetPieceAtPos", [this](lua_State* L) { return Lua_GetPieceAtPos(L); });
  methods.AddRaw("GetLevelData", [this](lua_State* L) { return Lua_GetLevelData(L); });
}

int R3Game::Lua_RegisterLevel(lua_State* L) {
  const TString name = lua_binding::ReadText(L, 1);
  // true, or false and the fault's text, so that a scene can say why it
  // cannot start and offer a way back.
  if (RegisterLevel(name)) {
    lua_pushboolean(L, 1);
    return 1;
  }
  lua_pushboolean(L, 0);
  // The text comes from the level that failed, so RegisterLevel has to leave mLevel set even when
  // it returns false.
  lua_pushstring(L, mLevel->GetError().Describe().CStr());
  return 2;
}

int R3Game::Lua_RegisterBoard(lua_State* L) {
  // The view turns the Lua value into a node, which keeps scene types out of the game. Without a
  // view the call does nothing, and the script gets no result either way.
  if (mView) mView->SetBoardNodeFromLua(L, 1);
  return 0;
}

int R3Game::Lua_InitGame(lua_State* L) {
  // The description's "centerx" and "centery", looked up along its
  // "parent" chain as every description is (0 when missing or not a table).
  TVec2 centre;
  if (lua_istable(L, 1)) {
    // A copy goes on top of the stack for FromStack, so the description is found even when more
    // arguments follow it.
    lua_pushvalue(L, 1);
    const std::shared_ptr<VLuaTable> description = VLuaTable::FromStack(L);
    centre = {description->GetFloat("centerx", 0.0f), description->GetFloat("centery", 0.0f)};
  }
  // Runs for any argument. {centerx = 400} centres the board on (400, 0), and a call without a
  // table uses the default centre.
  InitGame(centre);
  return 0;
}

// The point's x is the column and its y the row, so {3, 0} asks for the fourth column of the first
// row. A cell without a piece gives an explicit nil, so there is one result in either case.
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

// Before a level is registered this returns no value at all, which a Lua assignment reads as nil.
// Otherwise the counts in the table are those of this moment; a script that follows the goals has
// to call again.
int R3Game::Lua_GetLevelData(lua_State* L) {
  if (!mLevel) return 0;
  mLevel->PushTable(L);
  return 1;
}

// Tells the scripts which cells a removed match covered. The Lua state is that of the table
// holding the handler, so without a handler nothing is built or fired.
void R3Game::FireMatchRemoved(const R3MatchList& run) {
  const std::shared_ptr<VLuaTable> callbacks = FindCallbackTable("OnMatchRemoved");
  lua_State* L = callbacks ? callbacks->GetState() : nullptr;
  if (L == nullptr) return;
  // Positions from index 0, as the scripts have always read them.
  lua_newtable(L);
  // A run over (2, 5), (3, 5) and (4, 5) becomes {[0] = {x = 2, y = 5}, [1] = {x = 3, y = 5}, [2]
  // = {x = 4, y = 5}}. A script loop that starts at 1 misses the first cell.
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
    // Stores the cell's table under its index. Both are popped, which leaves the outer table on
    // top for the next round and for FromStack.
    lua_settable(L, -3);
  }
  const std::shared_ptr<VLuaTable> positions = VLuaTable::FromStack(L);
  // The event gets a raw pointer, so `positions` has to stay alive until the call returns.
  FireEvent("OnMatchRemoved", "%l", static_cast<const VLuaWrapper*>(positions.get()));
}
