// Gravity, falling and refill: new pieces and their types, the fill of an
// empty cell from upstream, diagonally or sideways, the look-ahead of an
// arriving piece, and the end of each move.
#include <array>

#include "game/match_three/game.h"

// The steps of one gravity code: the travel, the way upstream, the two
// upstream and the two downstream diagonals in the order they are tried,
// and whether sideways means along the row (x) or along the column (y).
struct R3Game::Steps {
  R3GridPos travel;
  R3GridPos upstream;
  std::array<R3GridPos, 2> upstreamDiagonals;
  std::array<R3GridPos, 2> downstreamDiagonals;
  // True when pieces travel along y, so that a sideways step changes x; false when they travel
  // along x and it changes y.
  bool sidewaysAlongX;
};

const R3Game::Steps& R3Game::StepsOf(R3Gravity gravity) {
  // The numeric value of the gravity picks the row, so the rows must stay in the order of the
  // enum. The table is static, which lets callers keep the returned reference.
  static const std::array<Steps, 4> kSteps{{
      {{0, 1}, {0, -1}, {{{-1, -1}, {1, -1}}}, {{{1, 1}, {-1, 1}}}, true},
      {{0, -1}, {0, 1}, {{{1, 1}, {-1, 1}}}, {{{-1, -1}, {1, -1}}}, true},
      {{1, 0}, {-1, 0}, {{{-1, -1}, {-1, 1}}}, {{{1, 1}, {1, -1}}}, false},
      {{-1, 0}, {1, 0}, {{{1, 1}, {1, -1}}}, {{{-1, -1}, {-1, 1}}}, false},
  }};
  const auto index = static_cast<size_t>(gravity);
  // A value outside the table, negative ones included once cast to size_t, falls back to the first
  // row.
  return kSteps[index < kSteps.size() ? index : 0];
}

// Adds one entry per goal without dropping repeats, so a type named by two goals would be drawn
// twice as often. Without a level the list stays empty and PickPieceType returns an empty type.
void R3Game::BuildPieceTypes() {
  mPieceTypes.clear();
  if (!mLevel) return;
  for (const R3Goal& goal : mLevel->Goals()) mPieceTypes.push_back(goal.object);
}

TString R3Game::PickPieceType() {
  if (mPieceTypes.empty()) return TString();
  if (mPieceTypes.size() == 1) return mPieceTypes.front();
  // Without a random source the first type is used every time. Otherwise the remainder picks the
  // entry: a draw of 10 with 4 types gives index 2.
  const uint32_t r = mRandom ? mRandom() : 0;
  return mPieceTypes[r % mPieceTypes.size()];
}

// Returns null when there is no view or it makes no piece. Without a level the piece is returned
// but enters neither the view nor the map.
R3PiecePtr R3Game::CreatePiece(R3GridPos pos, bool avoid) {
  if (!mView) return nullptr;
  const R3PiecePtr piece = mView->MakePiece();
  if (!piece) return nullptr;
  const TString root = ValueString("r3.piece_root");
  const TString extension = ValueString("r3.piece_extension");
  // Sets the type and the string built from it together, so a redraw never leaves one of them from
  // the draw before.
  const auto draw = [&] {
    const TString type = PickPieceType();
    piece->SetType(type, root + type + extension);
  };
  draw();
  if (avoid) {
    // Bounded: with a single type, or a minimum match size of 0, every
    // draw would stand in a run; the last draw then stays.
    R3RunVector scratch;
    // WouldMatchAt tries the piece at pos and undoes the placement, so nothing is registered until
    // the type is settled. It appends to scratch, hence the clear before each redraw.
    for (int i = 0; i < kMaxAvoidanceDraws && WouldMatchAt(piece, pos, scratch); ++i) {
      scratch.clear();
      draw();
    }
  }
  if (mLevel) {
    piece->SetBoardPosition(CellPosition(pos));
    piece->SetGridPos(pos);
    mView->AddPiece(piece);
    mPieces[pos] = piece;
  }
  return piece;
}

// The piece takes the map entry of its target as the move starts, not on landing, so no other
// piece is sent to that cell meanwhile. A null or already moving piece is ignored. The target must
// differ from the piece's own cell, as the entry there is cleared after the target's is written.
void R3Game::MovePiece(const R3PiecePtr& piece, R3GridPos target, uint32_t timeMs) {
  const R3Board* board = GetBoard();
  if (!piece || piece->IsMoving() || board == nullptr) return;
  const R3GridPos from = piece->GetGridPos();
  // The difference is taken in 64 bits so that far apart coordinates cannot overflow. From x 3 to
  // x 1 with cells 40 wide, the offset is -80.
  const TVec2 delta{
      static_cast<float>((static_cast<int64_t>(target.x) - from.x) * board->GetCellWidth()),
      static_cast<float>((static_cast<int64_t>(target.y) - from.y) * board->GetCellHeight())};
  piece->StartMove(delta, timeMs);
  mPieces[target] = piece;
  // Clears the old entry only while it still holds this piece. In a swap of A at (2, 3) with B at
  // (3, 3), A takes (3, 3) first; when B then leaves, that entry is A's and must stay.
  ClearPieceAtIfSame(piece, from);
  piece->SetGridPos(target);
  // Balanced by the decrement in OnPieceArrived.
  ++mMovingPieces;
}

// A moving piece already owns the entry of its destination, so finding an entry is not enough to
// show that the piece can be taken from there.
R3PiecePtr R3Game::UsablePieceAt(R3GridPos pos) const {
  R3PiecePtr piece = GetPieceAtPos(pos);
  return piece && !piece->IsMoving() ? piece : nullptr;
}

bool R3Game::HasCellUpstream(R3GridPos pos) const {
  const R3Board* board = GetBoard();
  if (board == nullptr) return false;
  const R3GridPos up = StepsOf(GetGravity()).upstream;
  for (R3GridPos at = pos + up; board->Contains(at); at = at + up)
    if (board->IsPresent(at)) return true;
  return false;
}

// Looks at the cell only, not at whether it holds a piece: an empty source still counts, because
// it can pass on a piece later.
bool R3Game::CanFeedStraight(R3GridPos pos) const {
  const R3GridPos source = pos + StepsOf(GetGravity()).upstream;
  return IsCellPresent(source) && !IsCellLocked(source);
}

bool R3Game::CanFeedDiagonally(R3GridPos pos) const {
  for (const R3GridPos step : StepsOf(GetGravity()).upstreamDiagonals) {
    const R3GridPos source = pos + step;
    if (IsCellPresent(source) && !IsCellLocked(source)) return true;
  }
  return false;
}

// A lock upstream blocks, and so does a gap with present cells beyond it. With gravity down, a gap
// at y 1 below a present cell at y 0 blocks y 2; if y 0 is absent too, the gap runs to the edge
// and does not block.
bool R3Game::IsBlockedFromAbove(R3GridPos pos) const {
  const R3Board* board = GetBoard();
  if (board == nullptr) return false;
  const R3GridPos up = StepsOf(GetGravity()).upstream;
  for (R3GridPos at = pos + up; board->Contains(at); at = at + up) {
    if (board->IsLocked(at)) return true;
    if (!board->IsPresent(at) && HasCellUpstream(at)) return true;
  }
  return false;
}

void R3Game::SpawnInto(R3GridPos pos, uint32_t timeMs) {
  // The piece starts one step upstream and slides in: for a cell at (3, 0) with gravity down it is
  // made at (3, -1). MovePiece then shifts its map entry to pos.
  const R3PiecePtr piece = CreatePiece(pos + StepsOf(GetGravity()).upstream, false);
  if (piece) MovePiece(piece, pos, timeMs);
}

bool R3Game::TakeInto(const R3PiecePtr& source, R3GridPos pos, R3Gravity gravity, uint32_t timeMs,
                      bool recurse) {
  // Read before the move, which changes the piece's grid position. The vacated cell is filled in
  // turn, so one call can shift a whole chain; pieces already moving are not taken again, which
  // ends it.
  const R3GridPos old = source->GetGridPos();
  MovePiece(source, pos, timeMs);
  if (recurse) FillCell(old, gravity, timeMs, recurse);
  return true;
}

bool R3Game::FillCell(R3GridPos pos, R3Gravity gravity, uint32_t timeMs, bool recurse) {
  if (!IsTargetFree(pos)) return false;
  // Entry cells get new pieces only and never draw on their neighbours.
  if (IsEntryCell(pos)) {
    SpawnInto(pos, timeMs);
    return true;
  }
  const Steps& steps = StepsOf(gravity);
  const R3GridPos straight = pos + steps.upstream;
  if (IsCellPresent(straight) && !IsCellLocked(straight)) {
    const R3PiecePtr source = UsablePieceAt(straight);
    // An open cell straight upstream is the sole source. If its piece is missing or still moving,
    // this cell waits rather than taking one from the side.
    return source ? TakeInto(source, pos, gravity, timeMs, recurse) : false;
  }
  for (const R3GridPos step : steps.upstreamDiagonals) {
    const R3GridPos diagonal = pos + step;
    if (!IsCellPresent(diagonal) || IsCellLocked(diagonal)) continue;
    if (const R3PiecePtr source = UsablePieceAt(diagonal))
      return TakeInto(source, pos, gravity, timeMs, recurse);
  }
  const R3Board* board = GetBoard();
  if (board == nullptr) return false;
  // Sideways: the neighbour nearer the board's centre line first, so that
  // pieces move outwards.
  const TVec2 centre = board->GetCentre();
  std::array<R3GridPos, 2> sideways;
  if (steps.sidewaysAlongX) {
    // With the centre at x 4, a cell at x 2 tries x 3 and then x 1. On the centre line itself x +
    // 1 comes first here, while the y branch tries y - 1 first.
    sideways = pos.x <= centre.x
                   ? std::array<R3GridPos, 2>{{{pos.x + 1, pos.y}, {pos.x - 1, pos.y}}}
                   : std::array<R3GridPos, 2>{{{pos.x - 1, pos.y}, {pos.x + 1, pos.y}}};
  } else {
    sideways = pos.y < centre.y
                   ? std::array<R3GridPos, 2>{{{pos.x, pos.y + 1}, {pos.x, pos.y - 1}}}
                   : std::array<R3GridPos, 2>{{{pos.x, pos.y - 1}, {pos.x, pos.y + 1}}};
  }
  for (const R3GridPos neighbour : sideways) {
    if (!IsCellPresent(neighbour) || IsCellLocked(neighbour)) continue;
    const R3PiecePtr source = UsablePieceAt(neighbour);
    // A piece whose previous position is this cell is refused, or two neighbours could pass it to
    // and fro for ever.
    if (source && source->GetPreviousPos() != pos)
      return TakeInto(source, pos, gravity, timeMs, recurse);
  }
  return false;
}

bool R3Game::MovePieces() {
  const R3Board* board = GetBoard();
  if (board == nullptr) return false;
  const uint32_t time = PieceSpeed();
  const R3Gravity gravity = GetGravity();
  const int32_t columns = board->ColumnCount();
  const int32_t rows = board->RowCount();
  bool any = false;
  const auto fill = [&](R3GridPos pos) {
    if (IsCellPresent(pos) && FillCell(pos, gravity, time, true)) any = true;
  };
  // Each sweep starts at the downstream end. With gravity down, y 2 empty and an entry cell at y
  // 0, filling y 2 takes the piece of y 1, then y 1 takes that of y 0, and y 0 gets a new one, all
  // in one step.
  switch (gravity) {
    case R3Gravity::kDown:
      for (int32_t x = 0; x < columns; ++x)
        for (int32_t y = rows - 1; y >= 0; --y) fill({x, y});
      break;
    case R3Gravity::kUp:
      for (int32_t x = 0; x < columns; ++x)
        for (int32_t y = 0; y < rows; ++y) fill({x, y});
      break;
    case R3Gravity::kRight:
      for (int32_t y = 0; y < rows; ++y)
        for (int32_t x = columns - 1; x >= 0; --x) fill({x, y});
      break;
    case R3Gravity::kLeft:
      for (int32_t y = 0; y < rows; ++y)
        for (int32_t x = 0; x < columns; ++x) fill({x, y});
      break;
  }
  return any;
}

bool R3Game::RefillEntryCells() {
  const uint32_t time = PieceSpeed();
  bool made = false;
  for (const R3GridPos pos : mEntryCells) {
    if (GetPieceAtPos(pos)) continue;
    SpawnInto(pos, time);
    made = true;
  }
  return made;
}

// Here pos is both input and output: it moves to the chosen neighbour on true and is left alone on
// false. Passing any as true lets a piece go sideways into a cell that is not blocked from above.
bool R3Game::FindMoveTarget(const R3PiecePtr& piece, R3GridPos& pos, R3Gravity gravity,
                            bool any) const {
  const Steps& steps = StepsOf(gravity);
  const R3GridPos next = pos + steps.travel;
  if (IsTargetFree(next)) {
    pos = next;
    return true;
  }
  for (const R3GridPos step : steps.downstreamDiagonals) {
    const R3GridPos diagonal = pos + step;
    // The diagonal cell must be cut off from its own upstream supply, or this piece would take the
    // place of one due to fall there.
    if (IsTargetFree(diagonal) && !CanFeedStraight(diagonal) && IsBlockedFromAbove(diagonal)) {
      pos = diagonal;
      return true;
    }
  }
  const R3Board* board = GetBoard();
  if (board == nullptr) return false;
  // Sideways: away from the board's centre line first.
  const TVec2 centre = board->GetCentre();
  R3GridPos first, second;
  if (steps.sidewaysAlongX) {
    first = centre.x > pos.x ? R3GridPos{pos.x - 1, pos.y} : R3GridPos{pos.x + 1, pos.y};
    second = centre.x > pos.x ? R3GridPos{pos.x + 1, pos.y} : R3GridPos{pos.x - 1, pos.y};
  } else {
    first = centre.y < pos.y ? R3GridPos{pos.x, pos.y + 1} : R3GridPos{pos.x, pos.y - 1};
    second = centre.y < pos.y ? R3GridPos{pos.x, pos.y - 1} : R3GridPos{pos.x, pos.y + 1};
  }
  const R3GridPos previous = piece->GetPreviousPos();
  // The previous position is barred on both sides, so a piece does not swing back to where it came
  // from.
  if (previous != first && IsTargetFree(first) && !CanFeedStraight(first) &&
      (any || IsBlockedFromAbove(first))) {
    pos = first;
    return true;
  }
  if (previous == second) return false;
  if (IsTargetFree(second) && !CanFeedStraight(second) && (any || IsBlockedFromAbove(second))) {
    pos = second;
    return true;
  }
  return false;
}

void R3Game::OnPieceArrived(const R3PiecePtr& piece) {
  // A moving piece always holds the entry of the cell it moves to; one that
  // does not belongs to an earlier game (its board was emptied and dealt
  // again while it moved) and is not counted.
  if (!piece || GetPieceAtPos(piece->GetGridPos()) != piece) return;
  --mMovingPieces;
  if (mMovingPieces < 0) mMovingPieces = 0;
  if (!mLevel) return;
  R3GridPos target = piece->GetGridPos();
  const R3Gravity gravity = GetGravity();
  if (FindMoveTarget(piece, target, gravity, true)) {
    const uint32_t time = PieceSpeed();
    const R3GridPos old = piece->GetGridPos();
    MovePiece(piece, target, time);
    // The next piece follows at once and at the same speed, without waiting for a pass over the
    // board.
    if (IsEntryCell(old)) SpawnInto(old, time);
    return;
  }
  // The order of the tests matters: MovePieces runs only when the game is not blocked, and matches
  // are looked for only once it finds nothing to move. Flood groups go on a press instead.
  if (!IsBlocked() && !MovePieces() && GetMechanic() != R3Mechanic::kFlood) mMatchesPending = true;
}

// Seeds the position that the sideways rules refuse to return to, and so steers a piece's first
// sideways step.
void R3Game::InitPreviousPosition(const R3PiecePtr& piece) {
  const R3Board* board = GetBoard();
  if (board == nullptr) return;
  const R3GridPos pos = piece->GetGridPos();
  const TVec2 centre = board->GetCentre();
  const bool alongX = StepsOf(GetGravity()).sidewaysAlongX;
  // A is the sideways neighbour towards the centre line, B the one away.
  const float here = alongX ? static_cast<float>(pos.x) : static_cast<float>(pos.y);
  const float middle = alongX ? centre.x : centre.y;
  const int32_t towards = middle > here ? 1 : -1;
  const auto offset = [&](R3GridPos at, int32_t d) {
    return alongX ? R3GridPos{at.x + d, at.y} : R3GridPos{at.x, at.y + d};
  };
  const R3GridPos a = offset(pos, towards);
  R3GridPos b = offset(pos, -towards);
  // Walks outwards to the first cell that has a feed of its own, or off the present cells. With
  // the centre at x 4 and the piece at x 2, b goes 1, 0, -1.
  while (IsCellPresent(b) && !CanFeedStraight(b) && !CanFeedDiagonally(b)) {
    const float bHere = alongX ? static_cast<float>(b.x) : static_cast<float>(b.y);
    b = offset(b, middle > bHere ? -1 : 1);
  }
  if (!IsCellPresent(b)) {
    piece->SetPreviousPos(a);
  } else {
    // A fed cell lies further out, so the side towards the centre is barred only if it is fed as
    // well.
    piece->SetPreviousPos(CanFeedStraight(a) || CanFeedDiagonally(a) ? a : kR3NoPos);
  }
}
