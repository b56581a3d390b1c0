/*
 * Draws a block of laid-out text as a sprite, leaving text, font and colour to a layout object it
 * owns. Box size and alignment flags fix an anchor, which drawing subtracts from the combined
 * translation and uses as the centre of rotation. Position, scale and angle are taken from the
 * combined matrix on each visible draw.
 */
#include "core/render/sprites/text_sprite.h"

#include <cmath>

#include "core/render/text/text_layout.h"
#include "core/render/texture/texture.h"

std::shared_ptr<TTextSprite> TTextSprite::Create(TSpriteContext& context, uint32_t width,
                                                 uint32_t height, uint32_t flags,
                                                 const char* fontName, int32_t lineHeight,
                                                 const TColorF& colour, int32_t depth) {
  auto sprite = std::make_shared<TTextSprite>(context, width, height, depth);
  sprite->SetColor(colour);
  if (flags != 0) sprite->SetFlags(flags);
  if (fontName && *fontName) sprite->SetFont(fontName);
  sprite->SetLineHeight(lineHeight);
  return sprite;
}

TTextSprite::TTextSprite(TSpriteContext& context, uint32_t width, uint32_t height, int32_t depth)
    : TSprite(context, depth), mWidth(width), mHeight(height) {
  TTextLayout::Options options = TTextLayout::Options::FromSettings(context.settings);
  options.textSpriteRender = true;
  mLayout = TTextLayout::Create(context.fonts, options, TString(), static_cast<int32_t>(width),
                                static_cast<int32_t>(height), 0, "", 10, TColorF(0, 0, 0, 1));
}

// Defined here because the header only forward-declares the layout type, and the unique_ptr needs
// it complete to delete it.
TTextSprite::~TTextSprite() = default;

float TTextSprite::GetScale(const TSpriteDrawParams& params) {
  // Rotation leaves this length unchanged: a quarter turn at scale 2 gives the row (0, 2), still
  // 2. A different vertical scale goes unnoticed.
  return params.matrix.Row(0).Length();
}

void TTextSprite::Draw(const TSpriteDrawParams& parent, int32_t depthLimit) {
  if (!visible) return;
  const TSpriteDrawParams combined = GetCombinedDrawParams(parent);
  DrawChildren(combined, depthLimit, true);
  if (const auto texture = GetTexture()) texture->Draw(combined.ToDrawParams());

  const TMatrix3& m = combined.matrix;
  // The anchor is subtracted unscaled: a translation of 300 with an anchor of 100 starts at 200.
  const TVec2 position = TVec2(m.m[2][0], m.m[2][1]) - mAnchor;
  const float scale = GetScale(combined);
  // A first row of (0, 1) gives pi/2, hence 90 degrees.
  const float degrees =
      std::atan2(m.m[0][1], m.m[0][0]) / (2.0f * static_cast<float>(M_PI)) * 360.0f;
  const auto centreX = static_cast<int32_t>(mAnchor.x);
  const auto centreY = static_cast<int32_t>(mAnchor.y);
  // The remembered values start at 0, so a first draw with no angle or anchor skips SetRotation
  // and relies on a new layout being unrotated.
  if (degrees != mRotation || centreX != mRotationX || centreY != mRotationY) {
    mLayout->SetRotation(degrees, centreX, centreY);
    mRotation = degrees;
    mRotationX = centreX;
    mRotationY = centreY;
  }
  // On the display, or into the texture of a render-target block that is
  // open on it: the rasteriser draws through the renderer either way.
  if (std::optional<TTextCanvas> canvas = mContext.DisplayCanvas()) {
    // Without a canvas only the text is skipped; texture and children are still drawn.
    mLayout->Draw(*canvas, position, mHeight, scale, mLinePadding, combined.alpha, nullptr);
  }
  DrawChildren(combined, depthLimit, false);
}

bool TTextSprite::HitTest(int32_t x, int32_t y, const TSpriteDrawParams& parent, int32_t,
                          int32_t depthLimit) {
  const TRect bounds = GetBounds(parent, depthLimit);
  return x >= bounds.left && x < bounds.right && y >= bounds.top && y < bounds.bottom;
}

void TTextSprite::SetText(const TString& text) { mLayout->SetText(text); }
TString TTextSprite::GetText() const { return mLayout->GetText(); }
void TTextSprite::SetFont(const char* name) { mLayout->SetFont(name); }
void TTextSprite::SetLineHeight(int32_t value) { mLayout->SetFontSize(value); }
void TTextSprite::SetColor(const TColorF& colour) { mLayout->SetColor(colour); }
TColorF TTextSprite::GetColor() const { return mLayout->GetColor(); }
int TTextSprite::GetLineCount() const { return mLayout->GetLineCount(); }
void TTextSprite::SetStartLine(float line) { mLayout->firstShownLine = line; }

void TTextSprite::SetSize(uint32_t width, uint32_t height) {
  mWidth = width;
  mHeight = height;
  mLayout->SetSize(static_cast<int32_t>(width), static_cast<int32_t>(height));
  // The anchor derives from the size, so it is worked out again: widening a centred box from 200
  // to 300 moves it from 100 to 150.
  SetFlags(mFlags);
}

void TTextSprite::SetFlags(uint32_t flags) {
  mFlags = flags;
  mLayout->SetFlags(flags);
  mAnchor = TVec2();
  // Centre wins over right when both are set, as vertical centre does over bottom. With neither,
  // the anchor stays at 0.
  if (flags & kTextCenter) {
    mAnchor.x = static_cast<float>(mWidth) * 0.5f;
  } else if (flags & kTextRight) {
    mAnchor.x = static_cast<float>(mWidth);
  }
  if (flags & kTextVCenter) {
    mAnchor.y = static_cast<float>(mHeight) * 0.5f;
  } else if (flags & kTextBottom) {
    mAnchor.y = static_cast<float>(mHeight);
  }
}

TRect TTextSprite::GetTextBounds(const TSpriteDrawParams& parent) const {
  return mLayout->GetTextBounds(GetScale(GetCombinedDrawParams(parent)));
}

TString TTextSprite::GetLinkAt(int32_t x, int32_t y) const {
  // Passes the same line padding as Draw, so that lines are found where they were drawn.
  return mLayout->GetLinkAt(x - static_cast<int32_t>(mAnchor.x),
                            y - static_cast<int32_t>(mAnchor.y), mLinePadding);
}
