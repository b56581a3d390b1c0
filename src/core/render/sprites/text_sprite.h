#pragma once

#include <cstdint>
#include <memory>

#include "base/math/vec2.h"
#include "core/platform/text/string.h"
#include "core/render/sprites/sprite.h"

class TTextLayout;

// A sprite whose content is a block of laid-out text in a box: the text
// follows the combined record's translation, rotation, uniform scale and
// alpha, keeps the layout's own colour, and is placed in the box by the
// alignment flags (the layout's: 1 centre, 2 right, 4 centre vertically,
// 8 bottom). Bounds and hit tests are the sprite's (texture and children);
// the text's extent is GetTextBounds.
class TTextSprite : public TSprite {
  DECLARE_KIND(TTextSprite, TSprite)

 public:
  // A text sprite with its colour, flags (when not 0), font (when named)
  // and line height (the font size) set in that order.
  static std::shared_ptr<TTextSprite> Create(TSpriteContext& context, uint32_t width,
                                             uint32_t height, uint32_t flags, const char* fontName,
                                             int32_t lineHeight, const TColorF& colour,
                                             int32_t depth);

  TTextSprite(TSpriteContext& context, uint32_t width, uint32_t height, int32_t depth);
  ~TTextSprite() override;

  void Draw(const TSpriteDrawParams& parent, int32_t depthLimit) override;
  // Whether the point lies in the sprite's bounds; the threshold is not used.
  bool HitTest(int32_t x, int32_t y, const TSpriteDrawParams& parent, int32_t threshold,
               int32_t depthLimit) override;

  void SetText(const TString& text);
  TString GetText() const;
  void SetFont(const char* name);
  void SetLineHeight(int32_t value);
  void SetColor(const TColorF& colour);
  TColorF GetColor() const;
  int GetLineCount() const;
  // The first line shown (scrolling; the fraction moves the text up).
  void SetStartLine(float line);
  void SetLinePadding(int32_t value) { mLinePadding = value; }
  uint32_t GetWidth() const { return mWidth; }
  uint32_t GetHeight() const { return mHeight; }
  // Resizes the box; the anchor follows the flags.
  void SetSize(uint32_t width, uint32_t height);
  void SetFlags(uint32_t flags);
  uint32_t GetFlags() const { return mFlags; }
  // The point of the box the drawing position refers to.
  TVec2 GetAnchorOffset() const { return mAnchor; }
  // The text's bounds at the combined record's scale.
  TRect GetTextBounds(const TSpriteDrawParams& parent) const;
  // The link under a point of the box's frame, or an empty string.
  TString GetLinkAt(int32_t x, int32_t y) const;
  const TTextLayout& Layout() const { return *mLayout; }

  // The uniform scale of a record: the length of its matrix's first row.
  static float GetScale(const TSpriteDrawParams& params);

 private:
  uint32_t mWidth;
  uint32_t mHeight;
  uint32_t mFlags = 0;
  int32_t mLinePadding = 0;
  TVec2 mAnchor;
  std::unique_ptr<TTextLayout> mLayout;
  // The rotation last handed to the layout, so that drawing sets it only
  // when it changes.
  float mRotation = 0.0f;
  int32_t mRotationX = 0;
  int32_t mRotationY = 0;
};
