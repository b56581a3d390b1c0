/*
 * Puts a match-three board's pieces, tile backs and locks into the scene as children of one board
 * node. Tile backs and locks are also recorded by cell, so that later calls can change or remove
 * them; pieces are not, and the caller hands them back to RemoveDealtSprites. Sprites and textures
 * use the context of the board node when it has one, else the one given at construction, so the
 * node belongs in place before a deal. Without a node, tile backs and locks are still made and
 * recorded but stay outside the scene.
 */
#include "game/match_three/sprites/scene_board_view.h"

#include "core/platform/log/content_error.h"
#include "core/render/anim/animated_texture.h"
#include "core/render/texture/texture.h"
#include "framework/core/services/asset_manager.h"
#include "framework/core/services/hadex.h"
#include "framework/scene/nodes/v2d_node.h"
#include "framework/scene/sprites/sprite_object.h"
#include "game/match_three/board.h"
#include "game/match_three/game.h"
#include "game/match_three/sprites/piece.h"
#include "game/match_three/sprites/tileback.h"

R3SceneBoardView::R3SceneBoardView(std::weak_ptr<R3Game> game,
                                   std::shared_ptr<VSceneContext> context)
    : mGame(std::move(game)), mContext(std::move(context)) {}

R3SceneBoardView::~R3SceneBoardView() = default;

// Asked anew on each use, because the board node can be replaced. The result is null when neither
// the node nor the constructor gave a context.
std::shared_ptr<VSceneContext> R3SceneBoardView::Context() const {
  if (mBoard)
    if (std::shared_ptr<VSceneContext> own = mBoard->GetSceneContext()) return own;
  return mContext;
}

// Gives null for an empty name, a missing context or asset manager, a failed load, or an asset
// that is no texture. `animated` chooses the loader and the message, not the kind that is
// accepted.
std::shared_ptr<TTexture> R3SceneBoardView::LoadTexture(const TString& name, bool animated) const {
  const std::shared_ptr<VSceneContext> context = Context();
  if (!context || !context->assets || name.IsEmpty()) return nullptr;
  const std::shared_ptr<TAsset> asset =
      animated ? context->assets->LoadAnimatedTexture(name, TString(), TString())
               : context->assets->LoadTexture(name, TString(), 0);
  if (!asset || !asset->IsKindOf(TTexture::TypeId())) {
    // Named once however many cells ask for it. A file that is there and
    // does not load was named by its reader, with why.
    if (animated && !TAnimatedTexture::HasAnimationFile(name)) {
      ReportContentError(name, 0, 0, "the match-three tile-back animation is not there");
    } else if (!animated && !TTexture::HasImageFile(name)) {
      ReportContentError(name, 0, 0, "the match-three lock image is not there");
    }
    return nullptr;
  }
  // This cast checks nothing itself; the kind test above is what makes it valid.
  return std::static_pointer_cast<TTexture>(asset);
}

void R3SceneBoardView::SetBoardNodeFromLua(lua_State* L, int index) {
  SetBoardNode(VSceneNode::FromLuaValue(L, index));
}

// Sprites added earlier stay under the earlier node, and RemoveDealtSprites then leaves them
// there, since it compares their parent with the new one.
void R3SceneBoardView::SetBoardNode(const std::shared_ptr<VSceneNode>& node) { mBoard = node; }

void R3SceneBoardView::SetBoardOffset(TVec2 offset) {
  if (const auto board = V2DNode::CastFrom(mBoard)) board->SetPositionVec(offset);
}

// With the mouse at (300, 200) and the board node at (100, 50), the result is (200, 150). When the
// board is not a 2D node, the display position is returned unchanged.
TVec2 R3SceneBoardView::GetMousePosition() const {
  const std::shared_ptr<VSceneContext> context = Context();
  if (!context || !context->core) return {};
  const VPoint mouse = context->core->GetMousePosition();
  TVec2 position{static_cast<float>(mouse.x), static_cast<float>(mouse.y)};
  // The mouse is in display pixels; the held piece lives in the board's.
  if (const auto board = V2DNode::CastFrom(mBoard)) position -= board->GetAbsPosition();
  return position;
}

// The new piece has its game and context but no parent; it enters the scene only through AddPiece.
R3PiecePtr R3SceneBoardView::MakePiece() {
  const std::shared_ptr<R3Piece> piece = R3Piece::CreateShared();
  if (!piece) return nullptr;
  piece->SetGame(mGame);
  piece->SetSceneContext(Context());
  return piece;
}

void R3SceneBoardView::AddPiece(const R3PiecePtr& piece) {
  // The handle is to the board's interface, so the cast finds the scene node behind it. A null
  // handle or another kind of piece is ignored.
  const auto node = std::dynamic_pointer_cast<R3Piece>(piece);
  if (node && mBoard) mBoard->AddChild(node);
}

void R3SceneBoardView::AddTileback(R3GridPos pos, TVec2 position, const TString& texture,
                                   int32_t frame) {
  const std::shared_ptr<R3Tileback> tileback = R3Tileback::CreateShared(TString(), TString(), 0.0f);
  // The scene's context first: the animation's frame script runs in the
  // tile back's own script, which needs the scene's task list.
  tileback->SetSceneContext(Context());
  // Has to come before SetTexture, which reads this flag to decide whether the tile back gets a
  // script for the animation.
  tileback->SetRunsFrameScript(mTilebacksRunFrameScript);
  tileback->SetTexture(LoadTexture(texture, true));
  tileback->SetPositionVec(position);
  if (mBoard) mBoard->AddChild(tileback);
  tileback->SetGridPos(pos);
  mTilebacks[pos] = tileback;
  // Comes last, when the animation is already set. A negative frame, such as -1, changes nothing.
  tileback->ShowFrame(frame);
}

void R3SceneBoardView::SetTilebackFrame(R3GridPos pos, int32_t frame) {
  if (const std::shared_ptr<R3Tileback> tileback = GetTilebackAtPos(pos))
    tileback->ShowFrame(frame);
}

// The cost of one tile back, not of a whole deal. It is 0 when the texture does not load or
// carries no frame script.
size_t R3SceneBoardView::TilebackScriptBytes(const TString& texture) {
  mTilebackTexture = LoadTexture(texture, true);
  return R3Tileback::HasFrameScript(mTilebackTexture) ? R3Board::kFrameScriptBytesPerTileback : 0;
}

void R3SceneBoardView::RemoveDealtSprites(const std::vector<R3PiecePtr>& pieces) {
  // Only off the board node: a script that moved the earlier board's
  // sprites elsewhere (to fade them out while the new deal comes in) keeps
  // them there.
  const auto takeOff = [this](const std::shared_ptr<VSceneNode>& node) {
    if (node && mBoard && node->GetParent() == mBoard) mBoard->RemoveChild(node);
  };
  for (const R3PiecePtr& piece : pieces) takeOff(std::dynamic_pointer_cast<R3Piece>(piece));
  for (const auto& [pos, tileback] : mTilebacks) takeOff(tileback);
  // From here on SetTilebackFrame no longer reaches the old tile backs, even those that a script
  // keeps on another node.
  mTilebacks.clear();
  for (const auto& [pos, locks] : mLocks)
    for (const std::shared_ptr<VSpriteObject>& lock : locks) takeOff(lock);
  mLocks.clear();
}

std::shared_ptr<R3Tileback> R3SceneBoardView::GetTilebackAtPos(R3GridPos pos) const {
  const auto found = mTilebacks.find(pos);
  return found != mTilebacks.end() ? found->second : nullptr;
}

void R3SceneBoardView::AddLockSprites(R3GridPos pos, TVec2 position, const TString& texture,
                                      int32_t count) {
  std::vector<std::shared_ptr<VSpriteObject>>& locks = mLocks[pos];
  locks.clear();
  // Loaded once and shared by all the locks of the cell.
  const std::shared_ptr<TTexture> image = LoadTexture(texture, false);
  // A count of 0 or less leaves an empty list, which RemoveLockSprite and GetLockSpriteCount treat
  // like a cell without locks.
  for (int32_t i = 0; i < count; ++i) {
    const std::shared_ptr<VSpriteObject> lock = VSpriteObject::CreateShared();
    lock->SetSceneContext(Context());
    lock->SetTexture(image);
    lock->SetPositionVec(position);
    lock->SetLayer(kLockLayer);
    // Every lock after the first is drawn mirrored, so stacked locks show.
    if (i > 0) lock->SetFlip(true, false);
    if (mBoard) mBoard->AddChild(lock);
    locks.push_back(lock);
  }
}

void R3SceneBoardView::RemoveLockSprite(R3GridPos pos) {
  const auto found = mLocks.find(pos);
  if (found == mLocks.end() || found->second.empty()) return;
  // The last lock added goes first, so of three locks the two mirrored ones leave before the plain
  // one.
  const std::shared_ptr<VSpriteObject> lock = found->second.back();
  found->second.pop_back();
  // Asks the lock for its parent instead of using the board node, so a lock that was moved to
  // another node is taken off too.
  if (const auto parent = lock->GetParent()) parent->RemoveChild(lock);
}

int32_t R3SceneBoardView::GetLockSpriteCount(R3GridPos pos) const {
  const auto found = mLocks.find(pos);
  if (found == mLocks.end()) return 0;
  int32_t count = 0;
  // A lock without a parent is not in the scene and does not count, though it is still in the
  // list.
  for (const auto& lock : found->second)
    if (lock->GetParent()) ++count;
  return count;
}
