/*
 * Turns mouse events and the end of a move effect into calls on the game, which decides what they
 * mean. The game is locked from a weak pointer for each call, so events that come after it is gone
 * are dropped. A move begins in StartMove, which attaches a transform effect to the piece, and
 * ends in OnEffectRemoved, which lets go of the effect and reports the arrival.
 */
#include "game/match_three/sprites/piece.h"

#include "core/platform/log/content_error.h"
#include "core/render/texture/texture.h"
#include "framework/core/framework_platform.h"
#include "framework/core/services/asset_manager.h"
#include "framework/scene/effects/scene_transform.h"
#include "framework/scene/nodes/scene_event.h"
#include "game/match_three/game.h"

R3Piece::R3Piece() { SetHitTest(true, true); }

R3Piece::~R3Piece() {
  if (mMove) mMove->Destroy();
}

VSceneNode* R3Piece::Create() { return new R3Piece(); }

std::shared_ptr<R3Piece> R3Piece::CastFrom(const NodePtr& node) {
  if (!node || !node->IsKindOf(TypeId())) return {};
  return std::static_pointer_cast<R3Piece>(node);
}

std::shared_ptr<R3Piece> R3Piece::CreateShared() {
  return std::static_pointer_cast<R3Piece>(CreateFromFactory(&Create));
}

std::shared_ptr<R3Piece> R3Piece::Self() { return CastFrom(SelfPtr()); }

// Passes the request to the game instead of calling StartMove; without a game nothing moves.
void R3Piece::MoveTo(int32_t x, int32_t y, uint32_t timeMs) {
  const std::shared_ptr<R3Game> game = mGame.lock();
  if (game) game->MovePiece(Self(), {x, y}, timeMs);
}

void R3Piece::OnMouseEnter() {
  if (const std::shared_ptr<R3Game> game = mGame.lock()) game->OnPieceMouseEnter(Self());
}

void R3Piece::OnMouseLeave() {
  if (const std::shared_ptr<R3Game> game = mGame.lock()) game->OnPieceMouseLeave(Self());
}

void R3Piece::OnMouseDown(TVec2& pos, uint32_t buttons) {
  (void)pos;
  // Pieces are played with the left button alone.
  if ((buttons & static_cast<uint32_t>(MouseButton::kLeftButton)) == 0) return;
  if (const std::shared_ptr<R3Game> game = mGame.lock()) game->OnPieceClicked(Self());
}

void R3Piece::OnEffectRemoved(const std::shared_ptr<VSceneEffect>& effect) {
  if (!mMove || effect != mMove) return;
  // Cleared before the game is told, so IsMoving is already false inside OnPieceArrived and a next
  // move can start from there.
  mMove.reset();
  if (const std::shared_ptr<R3Game> game = mGame.lock()) game->OnPieceArrived(Self());
}

// The name changes even without a scene context or asset manager; the texture then stays as it
// was.
void R3Piece::SetType(const TString& type, const TString& texture) {
  SetName(type.CStr());
  const std::shared_ptr<VSceneContext> context = GetSceneContext();
  if (!context || !context->assets) return;
  const std::shared_ptr<TAsset> asset = context->assets->LoadTexture(texture, TString(), 0);
  if (asset && asset->IsKindOf(TTexture::TypeId())) {
    SetTexture(std::static_pointer_cast<TTexture>(asset));
  } else {
    // Named once however many pieces of the type are dealt. A file that is
    // there and does not load was named by its decoder, with why.
    if (!texture.IsEmpty() && !TTexture::HasImageFile(texture))
      ReportContentError(texture, 0, 0,
                         TString::Format("the image of the match-three piece '%s' is not there",
                                         type.CStr()));
    // Keeps the image of an earlier type from showing under the new name.
    SetTexture(nullptr);
  }
}

// A destroyed effect that is still held counts as finished, so StartMove may replace it; its late
// removal no longer matches mMove and reports no arrival.
bool R3Piece::IsMoving() const { return mMove && !mMove->IsDestroyed(); }

// A request during a running move is dropped, not queued. Without a context or platform no effect
// starts, so no arrival follows.
void R3Piece::StartMove(TVec2 delta, uint32_t timeMs) {
  if (IsMoving()) return;
  const std::shared_ptr<VSceneContext> context = GetSceneContext();
  if (!context || !context->platform) return;
  const VEffectContext effects{context->platform->GetTaskList(), {}};
  auto move = VSceneTransform::CreateForNode(effects, static_cast<float>(timeMs), true);
  if (VTrackPtr track = VSceneTransform::MakeTranslateTrack(0.0f, 1.0f, {delta.x, delta.y, 0.0f})) {
    VSceneTransform::SetEasing(*track, static_cast<int32_t>(InterpType::kInterpFunc), 1.0f,
                               "linear");
    move->AddTransformTrack(std::move(track));
  }
  // Set before attaching, so OnEffectRemoved recognises the effect however early it is removed.
  mMove = move;
  AddSceneListener(move);
}

// Switching off sets full alpha and a white tint, not the values from before.
void R3Piece::SetHighlight(bool highlighted) {
  SetAlpha(highlighted ? 0.5f : 1.0f);
  if (highlighted) {
    SetTint(1.0f, 0.0f, 0.0f, 0);
  } else {
    SetTint(1.0f, 1.0f, 1.0f, 0);
  }
}

void R3Piece::RemoveFromBoard() {
  if (const NodePtr parent = GetParent()) parent->RemoveChild(SelfPtr());
}
