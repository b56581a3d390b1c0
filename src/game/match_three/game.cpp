#include "game/match_three/game.h"

#include <algorithm>
#include <climits>
#include <vector>

#include "core/platform/log/content_error.h"
#include "framework/core/values/value_manager.h"

namespace {

const TString kPackageName("r3");
const TString kRemoveMatches("removematches");
const TString kMouseMove("mousemove");

}  // namespace

R3Game::R3Game(lua_State* mainState, TTaskList& tasks, VValueManager* values, Random random)
    : ILuaPackage(mainState, kPackageName),
      IUpdateable(tasks),
      mSelf(this, [](R3Game*) {}),
      mMainState(mainState),
      mValues(values),
      mRandom(std::move(random)) {
  Register(mMainState, TString());
}

R3Game::~R3Game() {
  // Pieces that outlive the game no longer reach it.
  mSelf.reset();
  StopUpdate(TString());
  Unregister(mMainState, TString());
  // The sprites go before the view that made them.
  mSelected.reset();
  mPieces.clear();
  mView.reset();
}

TString R3Game::ValueString(const char* name) const {
  return mValues != nullptr ? mValues->GetString(name, TString()) : TString();
}

uint32_t R3Game::PieceSpeed() const {
  return mValues != nullptr ? mValues->GetUint("r3.piece_speed", 0, false) : 0;
}

int32_t R3Game::MinMatchSize() const {
  return mValues != nullptr ? mValues->GetInt("r3.min_match_size", 0, false) : 0;
}

TVec2 R3Game::CellPosition(R3GridPos pos) const {
  const R3Board* board = GetBoard();
  if (board == nullptr) return {};
  return {static_cast<float>(static_cast<int64_t>(board->GetCellWidth()) * pos.x),
          static_cast<float>(static_cast<int64_t>(board->GetCellHeight()) * pos.y)};
}

bool R3Game::RegisterLevel(const TString& fileName) {
  mLevel = std::make_unique<R3Level>();
  return mLevel->LoadFromFile(fileName, mValues);
}

bool R3Game::RegisterLevelText(const TString& fileName, const TString& xml) {
  mLevel = std::make_unique<R3Level>();
  return mLevel->LoadFromText(fileName, xml, mValues);
}

namespace {

// Whether the cell gets a tile back: it is present, or beside one that is.
bool HasTileback(const R3Board& board, int32_t x, int32_t y) {
  return board.IsPresent({x, y}) || board.IsPresent({x, y - 1}) || board.IsPresent({x + 1, y}) ||
         board.IsPresent({x, y + 1}) || board.IsPresent({x - 1, y});
}

}  // namespace

void R3Game::BoundTilebackScripts(const R3Board& board, const TString& texture) {
  const size_t scriptBytes = mView->TilebackScriptBytes(texture);
  bool run = true;
  if (scriptBytes > 0) {
    size_t cells = 0;
    size_t tilebacks = 0;
    for (int32_t x = 0; x < board.ColumnCount(); ++x) {
      for (int32_t y = 0; y < board.RowCount(); ++y) {
        cells += board.IsPresent({x, y}) ? 1 : 0;
        tilebacks += HasTileback(board, x, y) ? 1 : 0;
      }
    }
    // The cells' deal is within the bound (the board reader saw to it).
    const size_t left = R3Board::kMaxDealBytes -
                        std::min(R3Board::kMaxDealBytes, cells * R3Board::kDealBytesPerCell);
    if (tilebacks > left / scriptBytes) {
      run = false;
      ReportContentError(
          texture, 0, 0,
          TString::Format("the tile backs' frame script is not run as the board is dealt: a "
                          "script state for each of the board's %zu tile backs would take some "
                          "%zu MiB, more than the %zu MiB a board may take; a tile back runs it "
                          "when something asks for its script",
                          tilebacks, (tilebacks * scriptBytes) >> 20,
                          R3Board::kMaxDealBytes >> 20));
    }
  }
  mView->SetTilebacksRunFrameScript(run);
}

void R3Game::InitGame(TVec2 centre) {
  ++mDeals;
  mMovingPieces = 0;
  BuildPieceTypes();
  // A new game starts with none of the one-shot events fired yet.
  mLocksCleared = mMarksCleared = mAllGoalsObtained = mGameOver = false;
  mCascadeCount = 0;
  mPendingSwapRuns.clear();
  mMatchesPending = false;
  // The pieces of an earlier deal are out of play: none stays selected.
  const R3PiecePtr earlierSelected = mSelected;
  if (mSelected) {
    Unhighlight(mSelected);
    mSelected.reset();
  }
  if (!mView || !mView->HasBoardNode()) return;

  if (R3Board* board = GetBoard()) {
    board->ResetCells();
    mLevel->ResetGoals();
    mEntryCells.clear();
    // Pieces of an earlier board are no longer in play, also where the new
    // board has no cell to overwrite their entries. The earlier deal's
    // sprites still on the board node go with it (its pieces, the held one
    // too, its tile backs and locks): left there, each deal would add its
    // sprites to the last one's, drawn under the new ones and kept for as
    // long as the board lives. What the scripts put on the board node stays,
    // and so does what they moved elsewhere.
    std::vector<R3PiecePtr> earlier;
    earlier.reserve(mPieces.size() + 1);
    for (const auto& [pos, piece] : mPieces)
      if (piece) earlier.push_back(piece);
    if (earlierSelected) earlier.push_back(earlierSelected);
    mView->RemoveDealtSprites(earlier);
    mPieces.clear();

    // Tile backs under every present cell and around the board's edge.
    const TString tileback = mLevel->TilebackTextureName(ValueString("r3.tileback_root"));
    BoundTilebackScripts(*board, tileback);
    for (int32_t x = 0; x < board->ColumnCount(); ++x) {
      for (int32_t y = 0; y < board->RowCount(); ++y) {
        const R3GridPos pos{x, y};
        if (!HasTileback(*board, x, y)) continue;
        mView->AddTileback(pos, CellPosition(pos), tileback, board->TilebackFrame(pos));
      }
    }

    // Pieces, which avoid standing in runs unless presses remove groups.
    const bool avoid = GetMechanic() != R3Mechanic::kFlood;
    int32_t minX = INT32_MAX, minY = INT32_MAX, maxX = INT32_MIN, maxY = INT32_MIN;
    for (int32_t x = 0; x < board->ColumnCount(); ++x) {
      for (int32_t y = 0; y < board->RowCount(); ++y) {
        const R3GridPos pos{x, y};
        if (!board->IsPresent(pos)) continue;
        const R3PiecePtr piece = CreatePiece(pos, avoid);
        const TVec2 at = CellPosition(pos);
        minX = std::min(minX, static_cast<int32_t>(at.x));
        maxX = std::max(maxX, static_cast<int32_t>(at.x));
        minY = std::min(minY, static_cast<int32_t>(at.y));
        maxY = std::max(maxY, static_cast<int32_t>(at.y));
        if (IsEntryCell(pos)) mEntryCells.push_back(pos);
        if (piece) InitPreviousPosition(piece);
      }
    }
    // The middle of the pieces lands on the centre; a board without
    // present cells stays where it is.
    if (minX <= maxX) {
      const TVec2 middle{minX + (maxX - minX) / 2.0f, minY + (maxY - minY) / 2.0f};
      mView->SetBoardOffset(centre - middle);
    }

    const TString lockTexture = ValueString("r3.lock_path");
    for (int32_t x = 0; x < board->ColumnCount(); ++x) {
      for (int32_t y = 0; y < board->RowCount(); ++y) {
        const R3Cell* cell = board->CellAt({x, y});
        if (cell != nullptr && cell->locks > 0)
          mView->AddLockSprites({x, y}, CellPosition({x, y}), lockTexture, cell->locks);
      }
    }

    if (GetMechanic() == R3Mechanic::kSwap) {
      const R3PiecePtr held = CreatePiece(kR3NoPos, false);
      if (held) {
        // The held piece floats over the board and is in no cell.
        ClearPieceAtIfSame(held, kR3NoPos);
        held->SetPickable(false);
        held->SetLayer(kHeldPieceLayer);
      }
      mSelected = held;
    }
  }

  StartUpdate(kRemoveMatches, kRemoveMatchesMs, false);
  StartUpdate(kMouseMove, kMouseMoveMs, true);
}

bool R3Game::Update(const TString& name, uint32_t now, uint32_t sinceLast, uint32_t sinceStart) {
  (void)now, (void)sinceLast, (void)sinceStart;
  if (name == kRemoveMatches) {
    if (mMatchesPending) RemoveMatches();
  } else if (name == kMouseMove) {
    if (mSelected && GetMechanic() == R3Mechanic::kSwap && mView)
      mSelected->SetBoardPosition(mView->GetMousePosition());
  }
  return true;
}

bool R3Game::IsCellPresent(R3GridPos pos) const {
  const R3Board* board = GetBoard();
  return board != nullptr && board->IsPresent(pos);
}

bool R3Game::IsCellLocked(R3GridPos pos) const {
  const R3Board* board = GetBoard();
  return board != nullptr && board->IsLocked(pos);
}

R3PiecePtr R3Game::GetPieceAtPos(R3GridPos pos) const {
  const auto found = mPieces.find(pos);
  return found != mPieces.end() ? found->second : nullptr;
}

void R3Game::ClearPieceAt(R3GridPos pos) {
  if (IsCellPresent(pos)) {
    mPieces[pos].reset();
  } else {
    mPieces.erase(pos);
  }
}

void R3Game::ClearPieceAtIfSame(const R3PiecePtr& piece, R3GridPos pos) {
  const auto found = mPieces.find(pos);
  if (found != mPieces.end() && found->second == piece) ClearPieceAt(pos);
}

bool R3Game::IsTargetFree(R3GridPos pos) const {
  const auto found = mPieces.find(pos);
  return found != mPieces.end() && !found->second;
}
