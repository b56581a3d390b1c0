#pragma once

#include <memory>

#include "framework/scene/effects/scene_effect.h"
#include "framework/scene/sprites/sprite_object.h"
#include "game/match_three/board_piece.h"

class R3Game;
class VSceneTransform;

// A match-three piece: a sprite object under the board node whose name is
// its type and whose texture is named from the type. A press on it goes to
// the game; each move is a transform effect that carries it one cell, and
// the game hears of its arrival when the effect leaves it. Pieces keep a
// weak handle on their game: once the game is gone they are plain sprites.
class R3Piece : public VSpriteObject, public IR3BoardPiece, public IEffectRemovedHandler {
 public:
  R3Piece();
  ~R3Piece() override;

  static VSceneNode* Create();
  DECLARE_KIND_MADE_BY(R3Piece, VSpriteObject, Create)
  static std::shared_ptr<R3Piece> CastFrom(const NodePtr& node);
  static std::shared_ptr<R3Piece> CreateShared();


  // The game this piece reports to.
  void SetGame(std::weak_ptr<R3Game> game) { mGame = std::move(game); }
  // One move to the grid cell (x, y), lasting `timeMs`.
  void MoveTo(int32_t x, int32_t y, uint32_t timeMs);

  // The mouse, reported to the game.
  void OnMouseEnter() override;
  void OnMouseLeave() override;
  void OnMouseDown(TVec2& pos, uint32_t buttons) override;
  void OnEffectRemoved(const std::shared_ptr<VSceneEffect>& effect) override;

  // IR3BoardPiece.
  TString GetType() const override { return TString(GetName().c_str()); }
  void SetType(const TString& type, const TString& texture) override;
  bool IsMoving() const override;
  void StartMove(TVec2 delta, uint32_t timeMs) override;
  TVec2 GetBoardPosition() const override { return GetPosition(); }
  void SetBoardPosition(TVec2 position) override { SetPositionVec(position); }
  void SetPickable(bool pickable) override { SetHitTest(pickable, pickable); }
  void SetLayer(float layer) override { VSpriteObject::SetLayer(layer); }
  void SetHighlight(bool highlighted) override;
  void RemoveFromBoard() override;
  void PushProxy(lua_State* L) override { PushToLua(L); }

 private:
  std::shared_ptr<R3Piece> Self();

  std::weak_ptr<R3Game> mGame;
  std::shared_ptr<VSceneTransform> mMove;
};
