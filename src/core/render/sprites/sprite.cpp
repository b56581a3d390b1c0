/*
 * Draws a tree of sprites and finds which of them lies under a point. Draw and GetBounds walk the
 * tree alike: each combines its own record with the parent's and hands the result down. HitTest
 * joins the two, rejecting by bounds first and then drawing the subtree into the context's shared
 * target to read one pixel. A parent owns its children jointly with other holders, while the link
 * back is a plain pointer that must be cleared whenever a child leaves.
 */
#include "core/render/sprites/sprite.h"

#include <algorithm>
#include <cmath>

#include "core/platform/settings/settings_keys.h"
#include "core/platform/settings/settings_store.h"
#include "core/render/renderer/renderer.h"
#include "core/render/texture/texture.h"

TSprite::TSprite(TSpriteContext& context, int32_t depth) : mContext(context), mDepth(depth) {
  ++mContext.liveSprites;
  PublishCount();
}

TSprite::~TSprite() {
  // Children may be held elsewhere and outlive this sprite, so their parent pointers are cleared
  // first.
  RemoveAllChildren();
  --mContext.liveSprites;
  if (mContext.liveSprites == 0) mContext.ReleaseHitTarget();
  PublishCount();
}

void TSprite::PublishCount() {
  mContext.settings.SetConfig(kSettingCurrentSpriteCount,
                              TString::Format("%d", mContext.liveSprites));
}

void TSprite::DrawChildren(const TSpriteDrawParams& combined, int32_t depthLimit, bool before) {
  // A limit of 1 draws the children but not the grandchildren; a negative limit counts away from 0
  // and so does not stop the walk.
  if (depthLimit == 0) return;
  for (const auto& child : mChildren) {
    // The sign of the depth alone picks the half, so an unsorted list still splits correctly;
    // within a half, list order decides what lies on top.
    if ((child->Depth() < 0) != before) continue;
    child->Draw(combined, depthLimit - 1);
  }
}

void TSprite::Draw(const TSpriteDrawParams& parent, int32_t depthLimit) {
  // Hiding a sprite hides its whole subtree, as the children are reached only from here.
  if (!visible) return;
  const TSpriteDrawParams combined = GetCombinedDrawParams(parent);
  DrawChildren(combined, depthLimit, true);
  if (mTexture) mTexture->Draw(combined.ToDrawParams());
  DrawChildren(combined, depthLimit, false);
}

bool TSprite::RemoveChild(const std::shared_ptr<TSprite>& child) {
  const auto found = std::find(mChildren.begin(), mChildren.end(), child);
  if (found == mChildren.end()) return false;
  (*found)->mParent = nullptr;
  mChildren.erase(found);
  return true;
}

// The child must not be null, and must be removed from a former parent first: that parent's list
// is not touched here and would go on drawing it.
void TSprite::AddChild(const std::shared_ptr<TSprite>& child) {
  child->mParent = this;
  mChildren.push_back(child);
}

void TSprite::RemoveAllChildren() {
  for (const auto& child : mChildren) child->mParent = nullptr;
  mChildren.clear();
}

void TSprite::SortChildren() {
  mChildren.sort([](const auto& a, const auto& b) { return a->Depth() < b->Depth(); });
}

void TSprite::SetTexture(std::shared_ptr<TTexture> texture) { mTexture = std::move(texture); }

TRect TSprite::GetBounds(const TSpriteDrawParams& parent, int32_t depthLimit) {
  const TSpriteDrawParams combined = GetCombinedDrawParams(parent);
  // Left and top start above right and bottom, so a sprite that adds nothing to this box fails the
  // bounds check in HitTest.
  TRect bounds(kNoBounds, kNoBounds, -kNoBounds, -kNoBounds);
  if (mTexture) {
    const bool source = (combined.flags & TSpriteDrawParams::kSourceRect) != 0;
    const auto x1 = static_cast<float>(source ? combined.source.right : mTexture->GetWidth());
    const auto y1 = static_cast<float>(source ? combined.source.bottom : mTexture->GetHeight());
    // Without a set centre the quad lies around its own origin: a 64 x 32 texture runs from (-32,
    // -16) to (32, 16).
    const TVec2 a = (drawParams.flags & TSpriteDrawParams::kCentre) ? -drawParams.centre
                                                                    : TVec2(-x1 * 0.5f, -y1 * 0.5f);
    const TVec2 corners[] = {a, a + TVec2(x1, 0), a + TVec2(0, y1), a + TVec2(x1, y1)};
    float minX = 0, minY = 0, maxX = 0, maxY = 0;
    // Rotation can make any corner the outermost, so all four are transformed: a 64 x 32 quad
    // turned by 90 degrees is 32 wide and 64 high.
    for (size_t i = 0; i < 4; ++i) {
      const TVec2 p = TMatrix3::TransformPoint(corners[i], combined.matrix);
      minX = i == 0 ? p.x : std::min(minX, p.x);
      minY = i == 0 ? p.y : std::min(minY, p.y);
      maxX = i == 0 ? p.x : std::max(maxX, p.x);
      maxY = i == 0 ? p.y : std::max(maxY, p.y);
    }
    bounds = TRect(static_cast<int32_t>(minX), static_cast<int32_t>(minY),
                   static_cast<int32_t>(maxX), static_cast<int32_t>(maxY));
  }
  if (depthLimit != 0) {
    for (const auto& child : mChildren)
      bounds.Union(bounds, child->GetBounds(combined, depthLimit - 1));
  }
  return bounds;
}

bool TSprite::HitTest(int32_t x, int32_t y, const TSpriteDrawParams& parent, int32_t threshold,
                      int32_t depthLimit) {
  if (!mTexture && !mContext.settings.IsEnabled(kSettingHitTestChildren)) return false;
  if (!visible) return false;
  const TRect bounds = GetBounds(parent, depthLimit);
  if (x < bounds.left || x >= bounds.right || y < bounds.top || y >= bounds.bottom) return false;
  // A negative threshold asks for the bounds only and needs no renderer.
  if (threshold < 0) return true;
  TRenderer* renderer = mContext.Renderer();
  const std::shared_ptr<TTexture> target = mContext.HitTarget();
  if (!renderer || !target) return false;
  // The renderer refuses this while a frame or another render target is open, so pixel tests made
  // between BeginDraw and EndDraw answer false.
  if (!renderer->BeginRenderTarget(target, TRenderTargetMode::kAlphaPass)) return false;
  // The target keeps its pixels between tests; the one read below is cleared so that an earlier
  // sprite's alpha can't count.
  renderer->FillRect(TRect(1, 1, 2, 2), TColorF(0, 0, 0, 0));
  bool began = renderer->Begin2d();
  // Drawn with the point moved onto pixel (1, 1) of the target.
  TSpriteDrawParams moved = parent;
  // For x = 100 the shift is -99, which brings screen column 100 to column 1.
  moved.matrix.m[2][0] -= static_cast<float>(x - 1);
  moved.matrix.m[2][1] -= static_cast<float>(y - 1);
  Draw(moved, depthLimit);
  renderer->End2dIfBegun(began);
  // Must come before Lock: closing the target is what moves the drawn pixels into the texture.
  renderer->EndRenderTarget();

  uint32_t* pixels = nullptr;
  int32_t pitch = 0;
  if (!target->Lock(&pixels, &pitch)) return false;
  // Row 1, column 1, with alpha in the top byte.
  const uint32_t alpha = pixels[pitch + 1] >> 24;
  target->Unlock();
  // A 16-bit display keeps alpha in steps of 16: a threshold above 240
  // could never be met.
  if (renderer->GetRenderHint("16bitmode").ToInt() != 0 && threshold > 240) threshold &= ~15;
  return alpha >= static_cast<uint32_t>(threshold);
}
