// Goals, winning and game over: removed pieces count towards the goals of
// their type, and the one-shot events report progress and the win.
#include "game/match_three/game.h"

void R3Game::CountPieceForGoal(R3GridPos pos) {
  const R3PiecePtr piece = GetPieceAtPos(pos);
  if (!piece || !mLevel) return;
  const TString type = piece->GetType();
  // A piece that a script renamed to a type without a goal counts for none.
  const int32_t index = mLevel->FindGoal(type);
  if (index < 0) return;
  const R3Goal& goal = mLevel->Goals()[static_cast<size_t>(index)];
  if (goal.IsObtained() && (!goal.HasMastery() || goal.IsMastered())) return;
  const bool wasObtained = goal.IsObtained();
  mLevel->DecrementGoal(type);
  const uint32_t deal = mDeals;
  if (!wasObtained && goal.IsObtained()) FireGoalObtained(index);
  // A handler that dealt again has started another game.
  if (deal == mDeals) FireGoalDecremented(index);
}

void R3Game::FireGoalDecremented(int32_t goalIndex) {
  if (!mLevel || goalIndex < 0 || static_cast<size_t>(goalIndex) >= mLevel->Goals().size()) return;
  FireEvent("OnGoalDecremented", "%s",
            mLevel->Goals()[static_cast<size_t>(goalIndex)].object.CStr());
  if (AllGoalsObtained()) FireAllGoalsObtained();
}

void R3Game::FireGoalObtained(int32_t goalIndex) {
  if (!mLevel || goalIndex < 0 || static_cast<size_t>(goalIndex) >= mLevel->Goals().size()) return;
  FireEvent("OnGoalObtained", "%s", mLevel->Goals()[static_cast<size_t>(goalIndex)].object.CStr());
}

bool R3Game::HasLockedCells() const {
  if (mLocksCleared) return false;
  const R3Board* board = GetBoard();
  return board != nullptr && board->AnyLocks();
}

bool R3Game::HasMarkedCells() const {
  if (mMarksCleared) return false;
  const R3Board* board = GetBoard();
  return board != nullptr && board->AnyMarks();
}

bool R3Game::AllGoalsObtained() const {
  if (mAllGoalsObtained) return true;
  return mLevel && mLevel->AllGoalsObtained();
}

void R3Game::OnLocksCleared() {
  if (mLocksCleared) return;
  mLocksCleared = true;
  CheckGameOver();
}

void R3Game::OnMarksCleared() {
  if (mMarksCleared) return;
  mMarksCleared = true;
  CheckGameOver();
}

void R3Game::FireAllGoalsObtained() {
  if (mAllGoalsObtained) return;
  // Noted before the handler runs: one that deals again starts a game whose
  // events fire afresh.
  mAllGoalsObtained = true;
  const uint32_t deal = mDeals;
  FireEvent("OnAllGoalsObtained", "");
  if (deal == mDeals) CheckGameOver();
}

void R3Game::FireGameOver() {
  if (mGameOver) return;
  mGameOver = true;
  FireEvent("OnGameOver", "");
}

void R3Game::CheckGameOver() {
  if (!mGameOver && IsWon()) FireGameOver();
}

bool R3Game::IsWon() const { return !HasLockedCells() && !HasMarkedCells() && AllGoalsObtained(); }
