#pragma once

#include <cstddef>

#include <cstdint>
#include <memory>
#include <vector>

#include "base/math/vec2.h"
#include "core/platform/text/string.h"
#include "game/match_three/grid_pos.h"

struct lua_State;

// A piece as the match-three rules see it: its type, the cell it is in and
// the cell it last left, and the few things the rules ask of its drawing.
// The game's sprites implement it (R3Piece); tests and benchmarks use
// pieces of their own. A piece reports the end of a move it was asked to
// start through R3Game::OnPieceArrived.
class IR3BoardPiece {
 public:
  virtual ~IR3BoardPiece() = default;

  // The piece type (the sprite's name) and the texture it is drawn with.
  virtual TString GetType() const = 0;
  virtual void SetType(const TString& type, const TString& texture) = 0;
  // Whether a move was started and has not ended.
  virtual bool IsMoving() const = 0;
  // Starts a travel of `delta` pixels from wherever the piece is drawn,
  // lasting `timeMs`; ignored while moving.
  virtual void StartMove(TVec2 delta, uint32_t timeMs) = 0;
  // The piece's position in the board node's coordinates.
  virtual TVec2 GetBoardPosition() const = 0;
  virtual void SetBoardPosition(TVec2 position) = 0;
  // Whether the mouse finds the piece (and its children).
  virtual void SetPickable(bool pickable) = 0;
  virtual void SetLayer(float layer) = 0;
  // The selected look (half transparent, tinted red) or the normal one.
  virtual void SetHighlight(bool highlighted) = 0;
  // Takes the piece off the board node.
  virtual void RemoveFromBoard() = 0;
  // Pushes the piece's Lua proxy (nil when it has none).
  virtual void PushProxy(lua_State* L) = 0;

  R3GridPos GetGridPos() const { return mGridPos; }
  // Moves the piece to another cell: the cell it was in becomes its
  // previous position.
  void SetGridPos(R3GridPos pos) {
    mPreviousPos = mGridPos;
    mGridPos = pos;
  }
  // Sets the cell alone, for tentative placements that are undone again.
  void PlaceAt(R3GridPos pos) { mGridPos = pos; }
  R3GridPos GetPreviousPos() const { return mPreviousPos; }
  void SetPreviousPos(R3GridPos pos) { mPreviousPos = pos; }

 private:
  R3GridPos mGridPos = kR3NoPos;
  R3GridPos mPreviousPos = kR3NoPos;
};

using R3PiecePtr = std::shared_ptr<IR3BoardPiece>;

// The drawing of a board: the board node the scripts registered, and the
// sprites on it (pieces, tile backs, lock overlays). The game's scene
// implementation puts them under the board node; tests record them.
class IR3BoardView {
 public:
  virtual ~IR3BoardView() = default;

  // Stores the board node from the Lua value at the index (a value that is
  // not a scene node stores none).
  virtual void SetBoardNodeFromLua(lua_State* L, int index) = 0;
  virtual bool HasBoardNode() const = 0;
  // Places the board node (its position in its parent).
  virtual void SetBoardOffset(TVec2 offset) = 0;
  // The mouse position in the board node's coordinates.
  virtual TVec2 GetMousePosition() const = 0;

  // A new piece that is not on the board yet; null when none can be made.
  virtual R3PiecePtr MakePiece() = 0;
  // Puts a piece made by MakePiece on the board node.
  virtual void AddPiece(const R3PiecePtr& piece) = 0;

  // A tile back for the cell at pos (replacing the one the view knew
  // there), drawn with the animation named `texture` at `frame` (-1: the
  // first).
  virtual void AddTileback(R3GridPos pos, TVec2 position, const TString& texture,
                           int32_t frame) = 0;
  virtual void SetTilebackFrame(R3GridPos pos, int32_t frame) = 0;
  // What a tile back drawn with the animation named `texture` holds beside
  // its cell's deal: a script state of its own
  // (R3Board::kFrameScriptBytesPerTileback) when the animation carries a
  // frame script of its own, which a tile back runs as it takes the
  // animation; 0 otherwise.
  virtual size_t TilebackScriptBytes(const TString& texture) {
    (void)texture;
    return 0;
  }
  // Whether the tile backs made from now on run their animation's frame
  // script as they take it (they do unless a deal too large for a script
  // state a tile back said otherwise); one that does not runs it when
  // something asks for its script.
  virtual void SetTilebacksRunFrameScript(bool run) { (void)run; }
  // Takes an earlier deal's sprites that are still on the board node off
  // it: `pieces`, and the tile backs and lock overlays made so far, which
  // it forgets (a new deal replaces them all). A sprite a script moved to
  // another node stays where the script put it.
  virtual void RemoveDealtSprites(const std::vector<R3PiecePtr>& pieces) {
    for (const R3PiecePtr& piece : pieces) piece->RemoveFromBoard();
  }

  // `count` lock overlays for the cell at pos (the first plain, the others
  // flipped), replacing the ones the view knew there.
  virtual void AddLockSprites(R3GridPos pos, TVec2 position, const TString& texture,
                              int32_t count) = 0;
  // Takes the most recently made lock overlay of the cell off the board.
  virtual void RemoveLockSprite(R3GridPos pos) = 0;
  // The number of lock overlays of the cell still on the board.
  virtual int32_t GetLockSpriteCount(R3GridPos pos) const = 0;
};
