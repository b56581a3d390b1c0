#include "game/match_three/sprites/tileback.h"

#include "core/render/anim/animated_texture.h"
#include "game/match_three/board.h"

VSceneNode* R3Tileback::Create() { return new R3Tileback(); }

std::shared_ptr<R3Tileback> R3Tileback::CastFrom(const NodePtr& node) {
  if (!node || !node->IsKindOf(TypeId())) return {};
  return std::static_pointer_cast<R3Tileback>(node);
}

std::shared_ptr<R3Tileback> R3Tileback::CreateShared(const TString& name, const TString& unused,
                                                     float layer) {
  (void)unused;
  auto tileback = std::static_pointer_cast<R3Tileback>(CreateFromFactory(&Create));
  tileback->SetName(name.CStr());
  tileback->SetLayer(layer);
  return tileback;
}

void R3Tileback::UpdateFrame(const R3Board* board) {
  if (board != nullptr) ShowFrame(board->TilebackFrame(mGridPos));
}

void R3Tileback::SetTexture(const std::shared_ptr<TTexture>& texture) {
  // An animation that carries a frame script of its own runs it in the
  // tile back's script, which is made for it, as for every sprite; one
  // without leaves the script to be made when something asks for it.
  if (HasScript() || (mRunsFrameScript && HasFrameScript(texture))) {
    VSpriteObject::SetTexture(texture);
    return;
  }
  VSprite::SetTexture(texture);
}

bool R3Tileback::HasFrameScript(const std::shared_ptr<TTexture>& texture) {
  if (!texture || !texture->IsKindOf(TAnimatedTexture::TypeId())) return false;
  return static_cast<const TAnimatedTexture&>(*texture).HasOwnScript();
}
