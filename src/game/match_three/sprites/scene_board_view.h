#pragma once

#include <map>
#include <memory>
#include <vector>

#include "framework/scene/nodes/scene_context.h"
#include "game/match_three/board_piece.h"

class R3Game;
class R3Tileback;
class VSceneNode;
class VSpriteObject;

// Draws a match-three board under the scene node the scripts registered:
// pieces (R3Piece), a tile back per cell and around the edge (R3Tileback)
// and plain sprite objects for the locks. Textures load through the asset
// manager of the board node's scene (or of `context` until a board node is
// known).
class R3SceneBoardView final : public IR3BoardView {
 public:
  // Lock overlays are drawn on this layer.
  static constexpr float kLockLayer = 2.0f;

  R3SceneBoardView(std::weak_ptr<R3Game> game, std::shared_ptr<VSceneContext> context);
  ~R3SceneBoardView() override;

  void SetBoardNodeFromLua(lua_State* L, int index) override;
  void SetBoardNode(const std::shared_ptr<VSceneNode>& node);
  bool HasBoardNode() const override { return mBoard != nullptr; }
  const std::shared_ptr<VSceneNode>& GetBoardNode() const { return mBoard; }
  void SetBoardOffset(TVec2 offset) override;
  TVec2 GetMousePosition() const override;

  R3PiecePtr MakePiece() override;
  void AddPiece(const R3PiecePtr& piece) override;
  void AddTileback(R3GridPos pos, TVec2 position, const TString& texture, int32_t frame) override;
  void SetTilebackFrame(R3GridPos pos, int32_t frame) override;
  size_t TilebackScriptBytes(const TString& texture) override;
  void SetTilebacksRunFrameScript(bool run) override { mTilebacksRunFrameScript = run; }
  void RemoveDealtSprites(const std::vector<R3PiecePtr>& pieces) override;
  void AddLockSprites(R3GridPos pos, TVec2 position, const TString& texture,
                      int32_t count) override;
  void RemoveLockSprite(R3GridPos pos) override;
  int32_t GetLockSpriteCount(R3GridPos pos) const override;

  std::shared_ptr<R3Tileback> GetTilebackAtPos(R3GridPos pos) const;

 private:
  std::shared_ptr<VSceneContext> Context() const;
  std::shared_ptr<class TTexture> LoadTexture(const TString& name, bool animated) const;

  std::weak_ptr<R3Game> mGame;
  std::shared_ptr<VSceneContext> mContext;
  std::shared_ptr<VSceneNode> mBoard;
  std::map<R3GridPos, std::shared_ptr<R3Tileback>> mTilebacks;
  bool mTilebacksRunFrameScript = true;
  // The tile backs' animation TilebackScriptBytes looked at, held so that
  // the deal after it does not load it again.
  std::shared_ptr<class TTexture> mTilebackTexture;
  std::map<R3GridPos, std::vector<std::shared_ptr<VSpriteObject>>> mLocks;
};
