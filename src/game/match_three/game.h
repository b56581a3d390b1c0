#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "framework/core/binding/lua_package.h"
#include "framework/core/events/lua_event_dispatcher.h"
#include "framework/core/events/updateable.h"
#include "game/match_three/board_piece.h"
#include "game/match_three/level.h"
#include "game/match_three/match_list.h"

class VValueManager;

// The match-three game, published to Lua as the package "r3". Scripts
// register a level file and the scene node that carries the board, then
// call InitGame; from then on the board plays by itself from presses on its
// pieces: swaps (or placements, or flood presses) remove runs of one type,
// pieces fall along the level's gravity and new ones enter at the upstream
// edge, and every removal counts towards the level's goals, hits locks and
// marks, and is reported through the Lua events "OnMatchRemoved",
// "OnGoalDecremented", "OnGoalObtained", "OnAllGoalsObtained" and
// "OnGameOver". A level is won when every goal is obtained and no cell has
// locks or marks left.
//
// The rules live here; the sprites are behind IR3BoardView, so the whole
// game runs without a scene. Main thread only.
class R3Game : public ILuaPackage, public IUpdateable, public ILuaEventDispatcher {
 public:
  // New pieces may be drawn again this many times to avoid standing in a
  // run at once; after that the last draw stays.
  static constexpr int kMaxAvoidanceDraws = 16;
  // Layer of the held piece of the swap mechanic.
  static constexpr float kHeldPieceLayer = 1000.0f;
  // Intervals of the timed updates.
  static constexpr uint32_t kRemoveMatchesMs = 100;
  static constexpr uint32_t kMouseMoveMs = 16;

  using Random = std::function<uint32_t()>;

  // Publishes "r3" on `mainState` (may be null). Timed updates join
  // `tasks`; values are read from `values` (may be null: every value is 0
  // or ""); new piece types are drawn with `random`.
  R3Game(lua_State* mainState, TTaskList& tasks, VValueManager* values, Random random);
  ~R3Game() override;

  // The drawing of the board; without one nothing is drawn and InitGame
  // builds nothing.
  void SetView(std::unique_ptr<IR3BoardView> view) { mView = std::move(view); }
  IR3BoardView* GetView() const { return mView.get(); }
  // A weak handle on the game, which pieces keep to reach it; it expires
  // when the game goes.
  std::weak_ptr<R3Game> GetWeakHandle() const { return mSelf; }

  // Package and board state. Answers whether the level can be played; when
  // not, its fault was reported and is the level's GetError.
  bool RegisterLevel(const TString& fileName);
  // The same from level text in memory (tests, tools).
  bool RegisterLevelText(const TString& fileName, const TString& xml);
  void BuildPieceTypes();
  // Builds the board: cells, goals and flags back to their start, tile
  // backs, pieces (avoiding runs unless the mechanic is flood), lock
  // overlays and the held piece; the board node is placed so that the
  // middle of the pieces lands on `centre`. Then starts the timed updates.
  void InitGame(TVec2 centre);
  R3Level* GetLevel() const { return mLevel.get(); }
  R3Board* GetBoard() const { return mLevel ? mLevel->GetBoard() : nullptr; }
  R3Mechanic GetMechanic() const { return mLevel ? mLevel->GetMechanic() : R3Mechanic::kNormal; }
  R3Gravity GetGravity() const { return mLevel ? mLevel->GetGravity() : R3Gravity::kDown; }
  bool Update(const TString& name, uint32_t now, uint32_t sinceLast, uint32_t sinceStart) override;

  // Cell queries.
  bool IsCellPresent(R3GridPos pos) const;
  bool IsPlayableCell(R3GridPos pos) const { return IsCellPresent(pos); }
  bool IsCellLocked(R3GridPos pos) const;
  R3PiecePtr GetPieceAtPos(R3GridPos pos) const;
  // Empties the entry of pos: a present cell keeps an empty entry, any
  // other position loses it.
  void ClearPieceAt(R3GridPos pos);
  void ClearPieceAtIfSame(const R3PiecePtr& piece, R3GridPos pos);
  // The present cell has an entry and no piece.
  bool IsTargetFree(R3GridPos pos) const;
  const std::map<R3GridPos, R3PiecePtr>& Pieces() const { return mPieces; }
  const R3PiecePtr& GetSelected() const { return mSelected; }
  const std::vector<R3GridPos>& GetEntryCells() const { return mEntryCells; }

  // Selection, swapping and clicks.
  void OnPieceClicked(const R3PiecePtr& piece);
  void OnPieceMouseEnter(const R3PiecePtr& piece) { (void)piece; }
  void OnPieceMouseLeave(const R3PiecePtr& piece) { (void)piece; }
  bool AreAdjacent(const R3PiecePtr& a, const R3PiecePtr& b) const;
  // Whether the piece is the one the board holds in its cell.
  bool IsOnBoard(const R3PiecePtr& piece) const;
  bool IsBlocked() const { return mMovingPieces > 0; }
  int32_t GetMovingPieces() const { return mMovingPieces; }
  void Highlight(const R3PiecePtr& piece) { piece->SetHighlight(true); }
  void Unhighlight(const R3PiecePtr& piece) { piece->SetHighlight(false); }

  // Match detection and removal.
  bool PiecesMatch(const R3PiecePtr& a, const R3PiecePtr& b) const {
    return a->GetType() == b->GetType();
  }
  // The maximal run through the piece: direction 0 its column, 1 its row.
  R3MatchList CollectLine(const R3PiecePtr& piece, int direction) const;
  bool CheckMatchAt(const R3PiecePtr& piece, R3RunVector& runs) const;
  // Both take their pieces by value: they rewrite the pieces map, which a
  // caller's reference may point into.
  bool WouldMatchAt(R3PiecePtr piece, R3GridPos pos, R3RunVector& runs);
  bool SwapMakesMatch(R3PiecePtr a, R3PiecePtr b, R3RunVector& runs);
  R3RunVector FindAllMatches() const;
  R3MatchList FindFirstMatch() const;
  static bool ContainsMatch(const R3RunVector& runs, const R3MatchList& run);
  R3MatchList CollectConnected(const R3PiecePtr& piece) const;
  void RemoveMatch(const R3MatchList& run);
  void RemoveMatches();
  void HitCell(R3GridPos pos);
  bool HasPossibleMove();
  int32_t GetCascadeCount() const { return mCascadeCount; }
  bool AreMatchesPending() const { return mMatchesPending; }
  int32_t MinMatchSize() const;

  // Gravity, falling and refill.
  TString PickPieceType();
  const std::vector<TString>& GetPieceTypes() const { return mPieceTypes; }
  R3PiecePtr CreatePiece(R3GridPos pos, bool avoid);
  // Starts a piece's move into the cell (x, y): the position maps see it
  // there at once; its arrival comes when the drawn move ends.
  void MovePiece(const R3PiecePtr& piece, R3GridPos target, uint32_t timeMs);
  bool MovePieces();
  bool RefillEntryCells();
  bool FindMoveTarget(const R3PiecePtr& piece, R3GridPos& pos, R3Gravity gravity, bool any) const;
  bool FillCell(R3GridPos pos, R3Gravity gravity, uint32_t timeMs, bool recurse);
  bool IsBlockedFromAbove(R3GridPos pos) const;
  bool HasCellUpstream(R3GridPos pos) const;
  bool CanFeedStraight(R3GridPos pos) const;
  bool CanFeedDiagonally(R3GridPos pos) const;
  bool IsEntryCell(R3GridPos pos) const { return !HasCellUpstream(pos); }
  void OnPieceArrived(const R3PiecePtr& piece);

  // Goals, winning and game over.
  void CountPieceForGoal(R3GridPos pos);
  bool HasLockedCells() const;
  bool HasMarkedCells() const;
  bool AllGoalsObtained() const;
  bool IsWon() const;

  // The Lua side (wrap_game.cpp).
  void RegisterLuaMethods(VLuaMethodTable& methods) override;
  int Lua_RegisterLevel(lua_State* L);
  int Lua_RegisterBoard(lua_State* L);
  int Lua_InitGame(lua_State* L);
  int Lua_GetPieceAtPos(lua_State* L);
  int Lua_GetLevelData(lua_State* L);

 protected:
  // Hooks for derived games; empty here.
  virtual void OnCascade(int32_t count) { (void)count; }
  virtual void OnMatchMade(const R3MatchList& run) { (void)run; }

 private:
  struct Steps;
  static const Steps& StepsOf(R3Gravity gravity);
  uint32_t PieceSpeed() const;
  TString ValueString(const char* name) const;
  TVec2 CellPosition(R3GridPos pos) const;
  // A settled piece in the cell, or null.
  R3PiecePtr UsablePieceAt(R3GridPos pos) const;
  // Moves the source piece into pos and fills the cell it left.
  bool TakeInto(const R3PiecePtr& source, R3GridPos pos, R3Gravity gravity, uint32_t timeMs,
                bool recurse);
  void SpawnInto(R3GridPos pos, uint32_t timeMs);
  void InitPreviousPosition(const R3PiecePtr& piece);
  // Tells the view whether the deal's tile backs run their animation's
  // frame script as they take it: not when a script state for each would
  // take the board past the deal's bound (said once for the animation).
  void BoundTilebackScripts(const R3Board& board, const TString& texture);
  void Deselect(const R3PiecePtr& piece);

  void OnLockHit(R3GridPos pos);
  void OnMarkHit(R3GridPos pos);
  void FireGoalDecremented(int32_t goalIndex);
  void FireGoalObtained(int32_t goalIndex);
  void FireMatchRemoved(const R3MatchList& run);
  void OnLocksCleared();
  void OnMarksCleared();
  void FireAllGoalsObtained();
  void FireGameOver();
  void CheckGameOver();

  std::shared_ptr<R3Game> mSelf;
  lua_State* mMainState;
  VValueManager* mValues;
  Random mRandom;
  std::unique_ptr<IR3BoardView> mView;
  std::unique_ptr<R3Level> mLevel;
  R3PiecePtr mSelected;
  std::map<R3GridPos, R3PiecePtr> mPieces;
  std::vector<R3GridPos> mEntryCells;
  bool mLocksCleared = false;
  bool mMarksCleared = false;
  bool mAllGoalsObtained = false;
  bool mGameOver = false;
  // Deals so far: a script's handler that deals again (on the game's end,
  // say) ends the removal that fired it, whose rest was of the earlier deal.
  uint32_t mDeals = 0;
  std::vector<TString> mPieceTypes;
  int32_t mMovingPieces = 0;
  int32_t mCascadeCount = 0;
  R3RunVector mPendingSwapRuns;
  bool mMatchesPending = false;
};
