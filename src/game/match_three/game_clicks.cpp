// Selection, swapping and clicks: what a press on a piece does under each
// mechanic.
#include <cstdlib>

#include "game/match_three/game.h"

bool R3Game::AreAdjacent(const R3PiecePtr& a, const R3PiecePtr& b) const {
  const R3GridPos pa = a->GetGridPos();
  const R3GridPos pb = b->GetGridPos();
  const int64_t dx = std::llabs(static_cast<int64_t>(pa.x) - pb.x);
  const int64_t dy = std::llabs(static_cast<int64_t>(pa.y) - pb.y);
  if ((dx == 1 && dy == 0) || (dx == 0 && dy == 1)) return true;
  return GetMechanic() == R3Mechanic::kDiagonal && dx == 1 && dy == 1;
}

void R3Game::Deselect(const R3PiecePtr& piece) {
  if (mSelected == piece) mSelected.reset();
}

bool R3Game::IsOnBoard(const R3PiecePtr& piece) const {
  return piece && GetPieceAtPos(piece->GetGridPos()) == piece;
}

void R3Game::OnPieceClicked(const R3PiecePtr& piece) {
  // Only pieces in play take presses: not one left from an earlier deal
  // (or taken off the board) that still reports to the game.
  if (!mLevel || !IsOnBoard(piece)) return;
  const R3Mechanic mechanic = GetMechanic();
  if (mechanic == R3Mechanic::kNormal && IsBlocked()) return;
  if (piece->IsMoving()) return;
  const R3GridPos pos = piece->GetGridPos();
  if (const R3Board* board = GetBoard()) {
    const R3Cell* cell = board->CellAt(pos);
    if (cell != nullptr && cell->locks > 0) return;
  }

  switch (mechanic) {
    case R3Mechanic::kSwap: {
      const R3PiecePtr held = mSelected;
      if (!held || held == piece) return;
      R3RunVector runs;
      if (!WouldMatchAt(held, pos, runs)) return;
      // The held piece takes the pressed piece's place...
      held->SetPickable(true);
      held->SetLayer(0.0f);
      held->SetGridPos(pos);
      held->SetBoardPosition(piece->GetBoardPosition());
      mPieces[pos] = held;
      // ...and the pressed piece is held instead.
      piece->SetPickable(false);
      piece->SetGridPos(kR3NoPos);
      piece->SetLayer(kHeldPieceLayer);
      mSelected = piece;
      const uint32_t deal = mDeals;
      for (const R3MatchList& run : runs) {
        OnMatchMade(run);
        RemoveMatch(run);
        // A handler dealt again: the other runs were of the earlier deal.
        if (deal != mDeals) return;
      }
      MovePieces();
      return;
    }
    case R3Mechanic::kFlood: {
      const R3MatchList group = CollectConnected(piece);
      if (!group.IsBigEnough(MinMatchSize())) return;
      OnMatchMade(group);
      const uint32_t deal = mDeals;
      RemoveMatch(group);
      if (deal == mDeals) MovePieces();
      return;
    }
    case R3Mechanic::kNormal:
    case R3Mechanic::kDiagonal: break;
  }

  // A selection that is no longer on the board is forgotten.
  if (mSelected && !IsOnBoard(mSelected)) {
    Unhighlight(mSelected);
    mSelected.reset();
  }
  const R3PiecePtr selected = mSelected;
  if (!selected) {
    mSelected = piece;
    Highlight(piece);
    return;
  }
  if (selected == piece) {
    Unhighlight(piece);
    mSelected.reset();
    return;
  }
  // A selected piece that has started to fall cannot be swapped before it
  // lands: the press selects the pressed piece instead.
  if (!selected->IsMoving() && AreAdjacent(piece, selected)) {
    const uint32_t time = PieceSpeed();
    mPendingSwapRuns.clear();
    if (SwapMakesMatch(piece, selected, mPendingSwapRuns)) {
      const R3GridPos selectedFrom = selected->GetGridPos();
      const R3GridPos pieceFrom = piece->GetGridPos();
      const R3GridPos selectedPrevious = selected->GetPreviousPos();
      const R3GridPos piecePrevious = piece->GetPreviousPos();
      MovePiece(selected, pieceFrom, time);
      MovePiece(piece, selectedFrom, time);
      // Each keeps the other's previous position from before the swap.
      selected->SetPreviousPos(piecePrevious);
      piece->SetPreviousPos(selectedPrevious);
      Unhighlight(selected);
      mSelected.reset();
      Unhighlight(piece);
      return;
    }
  }
  Unhighlight(selected);
  mSelected = piece;
  Highlight(piece);
}
