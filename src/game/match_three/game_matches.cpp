// Match detection and removal: runs along columns and rows, groups of the
// flood mechanic, tentative swaps and placements, the removal of a run
// (goals, locks, marks) and the removal pass of a resting board.
#include <algorithm>

#include "game/match_three/game.h"

namespace {

// Restores a pieces-map entry (or its absence) when it goes out of scope.
class EntryRestorer {
 public:
  EntryRestorer(std::map<R3GridPos, R3PiecePtr>& pieces, R3GridPos pos)
      : mPieces(pieces), mPos(pos) {
    const auto found = pieces.find(pos);
    // An absent entry and one holding null are told apart, so that the map gets back exactly the
    // keys it had.
    mExisted = found != pieces.end();
    if (mExisted) mFormer = found->second;
  }
  ~EntryRestorer() {
    if (mExisted) {
      mPieces[mPos] = mFormer;
    } else {
      mPieces.erase(mPos);
    }
  }
  // A copy would restore the entry a second time, possibly over a later change.
  EntryRestorer(const EntryRestorer&) = delete;
  EntryRestorer& operator=(const EntryRestorer&) = delete;

 private:
  std::map<R3GridPos, R3PiecePtr>& mPieces;
  R3GridPos mPos;
  R3PiecePtr mFormer;
  bool mExisted = false;
};

}  // namespace

// Direction 0 runs along the column, 1 along the row. Both ends grow outwards together and each
// closes at its first failure: with matching pieces at x 1 to 3 and the origin at x 2, k = 1 adds
// both neighbours and k = 2 closes both ends.
R3MatchList R3Game::CollectLine(const R3PiecePtr& piece, int direction) const {
  const R3GridPos origin = piece->GetGridPos();
  R3MatchList list(origin);
  bool lowerOpen = true, upperOpen = true;
  const auto extends = [&](R3GridPos pos) {
    const R3PiecePtr other = GetPieceAtPos(pos);
    // A moving piece holds its destination's entry before it gets there, so it ends the run.
    if (!other || other->IsMoving() || !PiecesMatch(piece, other)) return false;
    list.AddUnique(pos);
    return true;
  };
  for (int32_t k = 1; lowerOpen || upperOpen; ++k) {
    if (lowerOpen)
      lowerOpen = extends(direction == 0 ? R3GridPos{origin.x, origin.y - k}
                                         : R3GridPos{origin.x - k, origin.y});
    if (upperOpen)
      upperOpen = extends(direction == 0 ? R3GridPos{origin.x, origin.y + k}
                                         : R3GridPos{origin.x + k, origin.y});
  }
  return list;
}

// Appends to runs without clearing it, so the caller decides what is kept. A piece where a column
// and a row cross adds two runs.
bool R3Game::CheckMatchAt(const R3PiecePtr& piece, R3RunVector& runs) const {
  if (piece->IsMoving()) return false;
  const int32_t minimum = MinMatchSize();
  bool found = false;
  for (int direction = 0; direction < 2; ++direction) {
    R3MatchList run = CollectLine(piece, direction);
    if (!run.IsBigEnough(minimum)) continue;
    runs.push_back(std::move(run));
    found = true;
  }
  return found;
}

// Places the piece for real, checks, then undoes it; the runs hold positions and stay valid. Any
// entry at the piece's old cell is left in place, so the piece should not be on the board
// elsewhere: callers pass a new piece or the held one.
bool R3Game::WouldMatchAt(R3PiecePtr piece, R3GridPos pos, R3RunVector& runs) {
  const R3GridPos home = piece->GetGridPos();
  bool found = false;
  {
    EntryRestorer restore(mPieces, pos);
    mPieces[pos] = piece;
    piece->PlaceAt(pos);
    found = CheckMatchAt(piece, runs);
  }
  piece->PlaceAt(home);
  return found;
}

// Both pieces must have their entries in the map. The trial is undone even when it succeeds, as
// the visible swap is left to MovePiece.
bool R3Game::SwapMakesMatch(R3PiecePtr a, R3PiecePtr b, R3RunVector& runs) {
  const R3GridPos pa = a->GetGridPos();
  const R3GridPos pb = b->GetGridPos();
  mPieces[pa] = b;
  b->PlaceAt(pa);
  mPieces[pb] = a;
  a->PlaceAt(pb);
  // Both checks run before the results are combined; a short circuit would lose the second piece's
  // runs, which RemoveMatches needs to tell the player's matches from cascades.
  const bool fromA = CheckMatchAt(a, runs);
  const bool fromB = CheckMatchAt(b, runs);
  mPieces[pa] = a;
  a->PlaceAt(pa);
  mPieces[pb] = b;
  b->PlaceAt(pb);
  return fromA || fromB;
}

bool R3Game::ContainsMatch(const R3RunVector& runs, const R3MatchList& run) {
  return std::find(runs.begin(), runs.end(), run) != runs.end();
}

R3RunVector R3Game::FindAllMatches() const {
  R3RunVector all;
  const int32_t minimum = MinMatchSize();
  for (const auto& [pos, piece] : mPieces) {
    if (!piece || piece->IsMoving()) continue;
    for (int direction = 0; direction < 2; ++direction) {
      R3MatchList run = CollectLine(piece, direction);
      // Each piece of a run finds that same run, so three in a row would be listed three times.
      // Crossing runs differ and are both kept.
      if (run.IsBigEnough(minimum) && !ContainsMatch(all, run)) all.push_back(std::move(run));
    }
  }
  return all;
}

R3MatchList R3Game::FindFirstMatch() const {
  const int32_t minimum = MinMatchSize();
  for (const auto& [pos, piece] : mPieces) {
    if (!piece || piece->IsMoving()) continue;
    for (int direction = 0; direction < 2; ++direction) {
      R3MatchList run = CollectLine(piece, direction);
      if (run.IsBigEnough(minimum)) return run;
    }
  }
  // An empty list means that no run was found.
  return {};
}

// Every candidate is compared with the starting piece, and passes repeat until one adds nothing.
// Positions appended during a pass lie behind the backward index and get their turn in the next.
R3MatchList R3Game::CollectConnected(const R3PiecePtr& piece) const {
  R3MatchList group(piece->GetGridPos());
  for (bool grew = true; grew;) {
    grew = false;
    for (size_t i = group.Size(); i-- > 0;) {
      // Copied, because Append may move the list's storage while the neighbours are visited.
      const R3GridPos at = group.At(i);
      for (const R3GridPos next : {R3GridPos{at.x, at.y - 1}, R3GridPos{at.x, at.y + 1},
                                   R3GridPos{at.x - 1, at.y}, R3GridPos{at.x + 1, at.y}}) {
        if (group.Contains(next)) continue;
        const R3PiecePtr other = GetPieceAtPos(next);
        if (!other || other->IsMoving() || !PiecesMatch(piece, other)) continue;
        group.Append(next);
        grew = true;
      }
    }
  }
  return group;
}

void R3Game::RemoveMatch(const R3MatchList& run) {
  const uint32_t deal = mDeals;
  for (const R3GridPos pos : run.Positions()) {
    // Read before the hit: a cell with one lock is open afterwards, yet its piece must survive
    // this match.
    const bool locked = IsCellLocked(pos);
    // Comes before the removal, since the goal is found through the piece still standing at pos. A
    // piece in a locked cell counts too.
    CountPieceForGoal(pos);
    // A handler of the goals' events dealt again: the rest of the run was
    // of the earlier deal, and the new one stays as dealt.
    if (deal != mDeals) return;
    HitCell(pos);
    if (deal != mDeals) return;
    if (locked) continue;
    // Null when a crossing run has already taken the piece; the shared cell is still hit once for
    // each run.
    if (const R3PiecePtr piece = GetPieceAtPos(pos)) {
      // A removed piece is no longer the one selected for a swap.
      Deselect(piece);
      piece->RemoveFromBoard();
    }
    ClearPieceAt(pos);
  }
  FireMatchRemoved(run);
}

void R3Game::RemoveMatches() {
  mMatchesPending = false;
  // All runs are found before any is removed, or taking the first would break those that cross it.
  R3RunVector all = FindAllMatches();
  const uint32_t deal = mDeals;
  for (const R3MatchList& run : all) {
    RemoveMatch(run);
    // Dealt again by a handler: the runs found were of the earlier deal.
    if (deal != mDeals) return;
  }
  // The player's own runs are not cascades.
  for (auto pending = mPendingSwapRuns.begin(); pending != mPendingSwapRuns.end();) {
    const auto found = std::find(all.begin(), all.end(), *pending);
    if (found == all.end()) {
      ++pending;
      continue;
    }
    // Taken out of the list so that only cascades remain in it. A pending run that was not found
    // stays for a later pass.
    all.erase(found);
    OnMatchMade(*pending);
    pending = mPendingSwapRuns.erase(pending);
  }
  if (!all.empty()) {
    // Counts passes, not runs: two runs falling into place together add one. A pass with no run
    // beyond the player's own resets the count.
    ++mCascadeCount;
    OnCascade(mCascadeCount);
  } else {
    mCascadeCount = 0;
  }
  MovePieces();
}

void R3Game::HitCell(R3GridPos pos) {
  R3Board* board = GetBoard();
  R3Cell* cell = board != nullptr ? board->CellAt(pos) : nullptr;
  if (cell == nullptr || cell->present == 0) return;
  // A hit takes one off the byte that holds the count: a count kept as
  // negative wraps from -128 round to 127 and so still reaches 0.
  if (cell->locks != 0) {
    // One hit never reaches both counters: with one lock and one mark, the first hit opens the
    // cell and the second takes the mark.
    cell->locks = static_cast<int8_t>(static_cast<uint8_t>(cell->locks) - 1u);
    OnLockHit(pos);
  } else if (cell->marks != 0) {
    cell->marks = static_cast<int8_t>(static_cast<uint8_t>(cell->marks) - 1u);
    OnMarkHit(pos);
  }
}

void R3Game::OnLockHit(R3GridPos pos) {
  if (mView) mView->RemoveLockSprite(pos);
  // The lock has already been taken off, so this sees the board as it is after the hit.
  if (!HasLockedCells()) OnLocksCleared();
}

void R3Game::OnMarkHit(R3GridPos pos) {
  const R3Board* board = GetBoard();
  // The frame is asked for after the count has dropped, so the view shows the new state.
  if (mView && board != nullptr) mView->SetTilebackFrame(pos, board->TilebackFrame(pos));
  if (!HasMarkedCells()) OnMarksCleared();
}

// Not const, because the trial placements write to the map before they are undone. Returns at the
// first move found.
bool R3Game::HasPossibleMove() {
  const R3Board* board = GetBoard();
  if (board == nullptr) return false;
  const int32_t minimum = MinMatchSize();
  R3RunVector scratch;
  for (int32_t x = 0; x < board->ColumnCount(); ++x) {
    for (int32_t y = 0; y < board->RowCount(); ++y) {
      const R3GridPos pos{x, y};
      // A press on a locked cell is refused, so its piece offers no move.
      if (!board->IsPresent(pos) || board->IsLocked(pos)) continue;
      const R3PiecePtr piece = GetPieceAtPos(pos);
      if (!piece) continue;
      switch (GetMechanic()) {
        case R3Mechanic::kFlood:
          if (CollectConnected(piece).IsBigEnough(minimum)) return true;
          break;
        case R3Mechanic::kSwap:
          // Only the held piece can be played, so with none held there is no move.
          if (mSelected && WouldMatchAt(mSelected, pos, scratch)) return true;
          break;
        case R3Mechanic::kNormal:
        case R3Mechanic::kDiagonal:
          for (const R3GridPos next : {R3GridPos{x, y - 1}, R3GridPos{x + 1, y},
                                       R3GridPos{x, y + 1}, R3GridPos{x - 1, y}}) {
            if (!board->IsPresent(next) || board->IsLocked(next)) continue;
            const R3PiecePtr other = GetPieceAtPos(next);
            if (other && SwapMakesMatch(piece, other, scratch)) return true;
          }
          break;
      }
    }
  }
  return false;
}
