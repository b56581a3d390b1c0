#include "framework/scene/sprites/sprite.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/math/matrix3.h"
#include "core/platform/log/content_error.h"
#include "core/platform/log/log.h"
#include "core/render/anim/animated_texture.h"
#include "core/render/renderer/renderer.h"
#include "core/render/texture/texture.h"
#include "framework/core/binding/lua_table.h"
#include "framework/core/services/asset_manager.h"
#include "framework/core/services/hadex.h"
#include "framework/scene/description/scene_description.h"
#include "framework/scene/drawing/scene_drawing.h"
#include "framework/scene/drawing/scene_quads.h"
#include "framework/scene/drawing/scene_renderer.h"
#include "framework/scene/nodes/scene_walk_stack.h"

namespace {

constexpr int32_t kFirstMouseEvent = 1;
constexpr int32_t kLastMouseEvent = 49;
constexpr int32_t kFirstDrawingEvent = 101;
constexpr int32_t kLastDrawingEvent = 199;
// The pixel test draws into a target of this many pixels a side.
constexpr int32_t kProbeSide = 2;
// Probe results that are not an alpha: no display to draw the probe on (the
// rectangle then decides), and a target that could not be read.
constexpr int kProbeNoDisplay = -1;
constexpr int kProbeUnreadable = -2;

std::shared_ptr<TTexture> AsTexture(const std::shared_ptr<TAsset>& asset) {
  if (!asset || !asset->IsKindOf(TTexture::TypeId())) return {};
  return std::static_pointer_cast<TTexture>(asset);
}

// The folder prefix of a "dir" value: empty, or ending in one slash.
TString DirectoryPrefix(const TString& dir) {
  if (dir.IsEmpty()) return dir;
  const char last = dir.CStr()[dir.Length() - 1];
  return last == '/' || last == '\\' ? dir : dir + "/";
}

}  // namespace

// Makes the drawing event's renderer the one the draw handlers use while
// the event is handled, and restores the previous one after.
class VSprite::DrawRendererScope {
 public:
  DrawRendererScope(VSprite& sprite, ISceneRenderer* renderer)
      : mSprite(sprite), mPrevious(std::exchange(sprite.mDrawRenderer, renderer)) {}
  ~DrawRendererScope() { mSprite.mDrawRenderer = mPrevious; }
  DrawRendererScope(const DrawRendererScope&) = delete;
  DrawRendererScope& operator=(const DrawRendererScope&) = delete;

 private:
  VSprite& mSprite;
  ISceneRenderer* mPrevious;
};

VSceneNode* VSprite::Create() { return new VSprite(); }

std::shared_ptr<VSprite> VSprite::CastFrom(const NodePtr& node) {
  if (!node || !node->IsKindOf(TypeId())) return {};
  return std::static_pointer_cast<VSprite>(node);
}

std::shared_ptr<VSprite> VSprite::CreateShared() {
  return std::static_pointer_cast<VSprite>(CreateFromFactory(&VSprite::Create));
}

// Drawing.

void VSprite::OnEvent(const VSceneEvent& event, const VDrawSpec& parentState) {
  if (event.type >= kFirstDrawingEvent && event.type <= kLastDrawingEvent) {
    DrawRendererScope scope(*this, event.renderer);
    HandleRenderEvent(event, parentState);
  } else if (event.type >= kFirstMouseEvent && event.type <= kLastMouseEvent) {
    HandleMouseEvent(event, parentState);
  }
}

void VSprite::OnDraw(const VDrawSpec& state) {
  if (mTexture) DrawTexture(mTexture, state);
}

void VSprite::DrawTexture(const std::shared_ptr<TTexture>& texture, const VDrawSpec& state) {
  if (mDrawRenderer) VSceneDrawing::DrawTextureQuad(*mDrawRenderer, texture, state);
}

// Geometry and picking.

TRect VSprite::GetLocalRect() const {
  if (!mTexture) return {};
  const int32_t w = mTexture->GetWidth();
  const int32_t h = mTexture->GetHeight();
  int32_t left = -(w / 2);
  int32_t top = -(h / 2);
  const VDrawSpec& drawState = DrawSpec();
  if (drawState.HasFlag(DrawFlag::kCenter)) {
    left = static_cast<int32_t>(-drawState.centre.x);
    top = static_cast<int32_t>(-drawState.centre.y);
  }
  return {left, top, left + w, top + h};
}

VSceneNode::NodePtr VSprite::HitTest(VScenePoint point, const VDrawSpec& parentState, VDrawSpec* hitState) {
  // The hit test recurses down the tree: what stays on the stack while the
  // children are asked is kept to the state they are asked with, the copy
  // of the children and the answer.
  NodePtr hit;
  if (!IsVisible() && (mHitTestSelf || mHitTestChildren)) return hit;
  const VDrawSpec combined = DrawSpec().Combine(parentState);
  const bool searchChildren =
      RendersChildren() && mHitTestChildren && !GetChildren().empty() && scene_walk::MayGoDeeper(GetDepth());
  const std::vector<NodePtr> children = searchChildren ? ChildrenSnapshot() : std::vector<NodePtr>();
  // Walked from the last child (drawn last, so on top) towards the first;
  // the children on negative layers lie under the sprite's own image.
  size_t next = children.size();
  for (; next > 0 && !hit && children[next - 1]->GetSortKey() >= 0.0f; --next) {
    hit = children[next - 1]->HitTest(point, combined, hitState);
  }
  if (!hit && RendersSelf() && (mHitTestSelf || mLeaf) && HitTestPixel(point, combined, mHitAlpha)) {
    if (hitState) *hitState = parentState;
    return SelfPtr();
  }
  for (; next > 0 && !hit; --next) hit = children[next - 1]->HitTest(point, combined, hitState);
  // A leaf sprite answers for the sprites below it.
  if (hit && hit->IsKindOf(TypeId()) && static_cast<const VSprite&>(*hit).IsLeaf()) {
    if (hitState) *hitState = parentState;
    return SelfPtr();
  }
  return hit;
}

bool VSprite::HitTestPixel(VScenePoint point, const VDrawSpec& state, uint8_t threshold) {
  const TVec2 local =
      TMatrix3::TransformPoint(TVec2(static_cast<float>(point.x), static_cast<float>(point.y)),
                               VSceneQuads::ScreenToNodeMatrix(state.transform));
  const auto ix = static_cast<int32_t>(std::floor(local.x));
  const auto iy = static_cast<int32_t>(std::floor(local.y));
  const TRect rect = GetLocalRect();
  if (ix < rect.left || ix >= rect.right || iy < rect.top || iy >= rect.bottom) return false;
  if (threshold == 0 || !HasTexture()) return true;
  if (state.tint.a * 255.0f < static_cast<float>(threshold)) return false;
  const int alpha = ProbeAlpha(ix, iy, state);
  if (alpha == kProbeNoDisplay) return true;
  return alpha >= threshold;
}

int VSprite::ProbeAlpha(int32_t ix, int32_t iy, const VDrawSpec& state) {
  const std::shared_ptr<VSceneContext> context = GetSceneContext();
  if (!context || !context->textures) return kProbeNoDisplay;
  TTextureContext& textures = *context->textures;
  const std::shared_ptr<TTexture> target = TTexture::CreateRenderTarget(textures, kProbeSide, kProbeSide, true);
  if (!target) return kProbeNoDisplay;

  VDrawSpec probe(TVec2(static_cast<float>(-ix), static_cast<float>(-iy)), TVec2(1.0f, 1.0f), 0.0f);
  probe.tint = state.tint;
  probe.blend = state.blend;
  probe.flags = state.flags;
  probe.centre = state.centre;
  probe.source = state.source;

  TRenderer& renderer = textures.Renderer();
  if (renderer.BeginRenderTarget(target, TRenderTargetMode::kAlphaPass)) {
    if (renderer.Begin2d()) {
      VSceneRendererAdapter adapter(renderer);
      DrawRendererScope scope(*this, &adapter);
      OnDraw(probe);
      renderer.End2d();
    }
    renderer.EndRenderTarget();
  }
  uint32_t* pixels = nullptr;
  int32_t pitch = 0;
  if (!target->Lock(&pixels, &pitch) || !pixels) return kProbeUnreadable;
  uint32_t alpha = 0;
  for (int32_t y = 0; y < kProbeSide; ++y)
    for (int32_t x = 0; x < kProbeSide; ++x) alpha = std::max(alpha, pixels[y * pitch + x] >> 24);
  target->Unlock();
  return static_cast<int>(alpha);
}

void VSprite::SetHitTest(bool self, bool children) {
  const bool changed = self != mHitTestSelf || children != mHitTestChildren;
  mHitTestSelf = self;
  mHitTestChildren = children;
  if (changed) RequestFakeMouseMove();
}

void VSprite::RequestFakeMouseMove() {
  const std::shared_ptr<VSceneContext> context = GetSceneContext();
  if (context && context->core) context->core->FakeMouseMove();
}

// Descriptions.

bool VSprite::LoadDescribedTexture(const VLuaTable& table, std::shared_ptr<TTexture>& out) const {
  const bool animated = table.HasField("anim");
  if (!animated && !table.HasField("image")) return false;
  const TString dir = DirectoryPrefix(table.GetString("dir", TString()));
  const auto name = [&](const char* key) {
    return table.HasField(key) ? dir + table.GetString(key, TString()) : TString();
  };
  const TString image = name("image"), mask = name("mask"), anim = name("anim");
  const std::shared_ptr<VSceneContext> context = GetSceneContext();
  out.reset();
  if (context && context->assets) {
    out = AsTexture(animated ? context->assets->LoadAnimatedTexture(anim, image, mask)
                             : context->assets->LoadTexture(image, mask, 0));
  } else if (context && context->textures) {
    if (animated) {
      out = TAnimatedTexture::Get(*context->textures, anim, image, mask);
    } else {
      out = mask.IsEmpty() ? TTexture::Get(*context->textures, image, 0)
                           : TTexture::GetMasked(*context->textures, image, mask, 0);
    }
  }
  // An image that is there and does not load was named once, with why, by
  // its decoder. A missing one is named once as well, however many sprites
  // ask for it; the log tells each sprite that goes without.
  // An animation file that is there and does not read was named by its
  // reader, and a missing frame sheet by the animation; a missing animation
  // file is named here, once, as a missing image is.
  if (!out && (animated || !TTexture::HasImageFile(image))) {
    const TString& missing = animated ? anim : image;
    if (!animated)
      ReportContentError(missing, 0, 0, "the image file is not there");
    else if (!TAnimatedTexture::HasAnimationFile(anim))
      ReportContentError(missing, 0, 0, "the animation file is not there");
    Log("Sprite '%s' could not load its image '%s'.", GetName().c_str(), missing.CStr());
  }
  return true;
}

void VSprite::ReadDescription(const VLuaTable& table) {
  V2DNode::ReadDescription(table);
  SetLeaf(table.GetBool("leaf", mLeaf));
  const bool children = table.GetBool("hittestchildren", mHitTestChildren);
  const bool self = table.GetBool("hittestself", mHitTestSelf);
  SetHitTest(self, children);
  mHitAlpha = static_cast<uint8_t>(table.GetInt("opacity", mHitAlpha) & 0xFF);
  std::shared_ptr<TTexture> texture;
  if (LoadDescribedTexture(table, texture) && texture != GetTexture()) SetTexture(texture);
}

void VSprite::WriteDescription(VSceneDescription& out) const {
  if (mLeaf) out.SetBool("leaf", true);
  if (mHitAlpha != kDefaultHitAlpha) out.SetNumber("opacity", mHitAlpha);
  if (mHitTestSelf) out.SetBool("hittestself", true);
  if (!mHitTestChildren) out.SetBool("hittestchildren", false);
  const std::shared_ptr<VSceneContext> context = GetSceneContext();
  if (mTexture && context && context->assets) {
    const TextureSource source = context->assets->GetTextureSource(mTexture);
    if (!source.anim.IsEmpty()) out.SetString("anim", source.anim.CStr());
    if (!source.image.IsEmpty()) out.SetString("image", source.image.CStr());
    if (!source.mask.IsEmpty()) out.SetString("mask", source.mask.CStr());
  }
  V2DNode::WriteDescription(out);
}
