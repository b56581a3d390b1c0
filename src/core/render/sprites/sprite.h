#pragma once

#include <cstdint>
#include <list>
#include <memory>

class TTexture;

#include "base/math/rect.h"
#include "base/rtti/type_token.h"
#include "core/render/sprites/sprite_context.h"
#include "core/render/sprites/sprite_draw_params.h"

// The engine's small 2-D scene object: a texture with its own draw record,
// a depth, a visibility flag and child sprites ordered by depth; children of
// negative depth are drawn before the sprite's texture, the others after.
// It reports its bounds on the screen and answers hit tests, by bounds or by
// the alpha of the pixel under the point. Every live sprite counts in the
// setting "current_sprite_count".
class TSprite : public std::enable_shared_from_this<TSprite> {
  DECLARE_ROOT_KIND(TSprite)

 public:
  // The empty box that bounds without a texture start from.
  static constexpr int32_t kNoBounds = 10000000;

  TSprite(TSpriteContext& context, int32_t depth);
  virtual ~TSprite();
  TSprite(const TSprite&) = delete;
  TSprite& operator=(const TSprite&) = delete;

  // Draws the sprite and, while `depthLimit` is not 0, its children to
  // that depth.
  virtual void Draw(const TSpriteDrawParams& parent, int32_t depthLimit);
  virtual bool RemoveChild(const std::shared_ptr<TSprite>& child);
  // The texture's quad under the combined record, united with the
  // children's bounds; integer pixels truncated toward zero.
  virtual TRect GetBounds(const TSpriteDrawParams& parent, int32_t depthLimit);
  // Whether the point lies in the bounds (left and top inclusive) and, for
  // a threshold of 0 or more, the pixel there is at least that opaque: the
  // sprite draws itself into the context's small render target with the
  // point on pixel (1, 1) and reads that pixel's alpha back.
  virtual bool HitTest(int32_t x, int32_t y, const TSpriteDrawParams& parent, int32_t threshold,
                       int32_t depthLimit);
  virtual void SetTexture(std::shared_ptr<TTexture> texture);
  // Stable sort of the children by ascending depth.
  virtual void SortChildren();

  // Adds a child at the end of the list (SortChildren orders it).
  void AddChild(const std::shared_ptr<TSprite>& child);
  void RemoveAllChildren();
  // This sprite's record under a parent's: the own transform first, then
  // the parent's; alphas multiply; the parent's flips toggle ours; a blend
  // mode of -1 becomes the parent's. Colour, centre and source stay ours.
  TSpriteDrawParams GetCombinedDrawParams(const TSpriteDrawParams& parent) const {
    return drawParams.Under(parent);
  }
  std::shared_ptr<TTexture> GetTexture() const { return mTexture; }
  const std::list<std::shared_ptr<TSprite>>& Children() const { return mChildren; }
  TSprite* Parent() const { return mParent; }
  int32_t Depth() const { return mDepth; }

  bool visible = true;
  TSpriteDrawParams drawParams;

 protected:
  // Draws the children of negative depth (`before`) or the others.
  void DrawChildren(const TSpriteDrawParams& combined, int32_t depthLimit, bool before);
  TSpriteContext& mContext;

 private:
  void PublishCount();

  TSprite* mParent = nullptr;
  int32_t mDepth;
  std::shared_ptr<TTexture> mTexture;
  std::list<std::shared_ptr<TSprite>> mChildren;
};
