/*
 * Shows one marked-up text, either by drawing a text sprite directly or by drawing a texture into
 * which that sprite was rendered earlier. Setters such as SetFont store the value, hand it to the
 * sprite and finish in AfterChange, which refits the line height, asks for a new render and
 * reports the change as needed. The sprite is made on first use from the stored fields, so values
 * set before a context exists are not lost. In texture mode ScheduleRender queues a task whose run
 * calls RenderText, and DrawText then picks the texture or the glyphs.
 */
#include "framework/widgets/text/text_renderable.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "core/platform/log/log.h"
#include "core/platform/tasks/task_list.h"
#include "core/render/renderer/renderer.h"
#include "core/render/sprites/text_sprite.h"
#include "core/render/texture/texture.h"
#include "framework/core/binding/lua_table.h"
#include "framework/core/framework_platform.h"
#include "framework/scene/drawing/texture_refresh_handler.h"
#include "framework/widgets/description_keys.h"
#include "framework/widgets/drawing/widget_drawing.h"
#include "framework/widgets/table_elements.h"

namespace {

bool HasAlignBit(int32_t flags, TextAlign bit) { return (flags & static_cast<int32_t>(bit)) != 0; }

// A box size as the text sprite takes it: never below 0.
uint32_t BoxSize(int32_t size) { return static_cast<uint32_t>(std::max(size, 0)); }

// The third row of the matrix holds the translation, as ToSpriteDrawParams lays it out.
void Translate(TSpriteDrawParams& params, float dx, float dy) {
  params.matrix.m[2][0] += dx;
  params.matrix.m[2][1] += dy;
}

// A colour channel as a markup byte: times 255, truncated; channels outside
// 0 to 1 are held to the byte's range so that the markup keeps two digits.
unsigned ColourByte(float channel) {
  const float scaled = channel * 255.0f;
  // Written as a negated test so that a channel that is not a number also gives 0. A channel of
  // 0.5 gives 127.5, so 127.
  if (!(scaled > 0.0f)) return 0;
  return scaled >= 255.0f ? 255u : static_cast<unsigned>(scaled);
}

}  // namespace

// The queued render of one mix-in. It reaches its owner through a link that
// both share, so a cancelled render, or one whose owner is gone, does nothing
// however long the task list keeps the task.
class ITextRenderable::RenderTask : public TTask {
 public:
  explicit RenderTask(std::shared_ptr<RenderLink> link) : mLink(std::move(link)) {}
  bool Run() override {
    ITextRenderable* owner = mLink->owner;
    if (!owner) return false;
    // The owner lets go of the link before it renders; mLink keeps the link alive for the write
    // after the render.
    owner->mPendingRender.reset();
    owner->RenderText();
    mLink->owner = nullptr;
    return false;
  }

 private:
  std::shared_ptr<RenderLink> mLink;
};

// Renders the text texture again after a display reset.
class ITextRenderable::TextureRefresh : public ITextureRefreshHandler {
 public:
  TextureRefresh(TTaskList& restoreTasks, ITextRenderable& owner)
      : ITextureRefreshHandler(restoreTasks), mOwner(owner) {}
  bool RefreshTextures() override { return mOwner.RefreshTexture(); }

 private:
  // A plain reference will do, because the owner holds this handler in mRefresh and destroys it in
  // its own destructor.
  ITextRenderable& mOwner;
};

ITextRenderable::ITextRenderable(std::shared_ptr<VSceneContext> context) : mContext(std::move(context)) {}

ITextRenderable::~ITextRenderable() {
  // A task still in the list must find no owner from here on.
  CancelPendingRender();
  mRefresh.reset();
  mRenderTexture.reset();
  mSprite.reset();
}

TSpriteDrawParams ITextRenderable::ToSpriteDrawParams(const VDrawSpec& drawState) {
  TSpriteDrawParams params;
  const TMatrix4& t = drawState.transform;
  // Drops the depth axis: the upper left 2 x 2 part is kept, and the x and y of the fourth row
  // become the third row's translation.
  params.matrix = TMatrix3(t.m[0][0], t.m[0][1], 0.0f, t.m[1][0], t.m[1][1], 0.0f, t.m[3][0], t.m[3][1], 1.0f);
  params.alpha = drawState.tint.a;
  params.colour = TColorF(drawState.tint.r, drawState.tint.g, drawState.tint.b, drawState.tint.a);
  if (drawState.HasFlag(DrawFlag::kFlipHorizontal)) params.flags |= TSpriteDrawParams::kFlipX;
  if (drawState.HasFlag(DrawFlag::kFlipVertical)) params.flags |= TSpriteDrawParams::kFlipY;
  if (drawState.HasFlag(DrawFlag::kCenter)) {
    params.flags |= TSpriteDrawParams::kCentre;
    params.centre = TVec2(drawState.centre.x, drawState.centre.y);
  }
  if (drawState.HasFlag(DrawFlag::kSourceRect)) {
    params.flags |= TSpriteDrawParams::kSourceRect;
    params.source = drawState.source;
  }
  params.blendMode = drawState.RendererBlend();
  return params;
}

bool ITextRenderable::RefreshTexture() {
  if (mRenderToTexture) RenderText();
  return mRenderToTexture;
}

std::shared_ptr<TTextSprite> ITextRenderable::GetTextSprite() {
  if (mSprite) return mSprite;
  const std::shared_ptr<VSceneContext> context = GetTextContext();
  // Nothing is stored on failure, so a later call tries again once the context has its sprites.
  if (!context || !context->sprites) return nullptr;
  mSprite = TTextSprite::Create(*context->sprites, BoxSize(mBoxWidth), BoxSize(mBoxHeight),
                                static_cast<uint32_t>(mFlags), mFont.CStr(), mLineHeight, mColour, 0);
  mSprite->SetLinePadding(mLinePadding);
  mSprite->SetStartLine(mStartLine);
  if (!mMarkedUp.IsEmpty()) {
    mSprite->SetText(mMarkedUp);
    // mSprite is already set here, so AutoFit's own GetTextSprite call returns it at once instead
    // of coming back into this creation.
    if (mFit) AutoFit();
  }
  return mSprite;
}

// The default parameters keep a widget's position and scale out of the result, since it is
// compared with the box and sets the texture's size.
TRect ITextRenderable::MeasureAtUnitScale(TTextSprite& sprite) const {
  return sprite.GetTextBounds(TSpriteDrawParams());
}

TRect ITextRenderable::GetTextBounds(const VDrawSpec& drawState) {
  const std::shared_ptr<TTextSprite> sprite = GetTextSprite();
  if (!sprite) return TRect();
  return sprite->GetTextBounds(ToSpriteDrawParams(drawState));
}

int32_t ITextRenderable::GetBoundsWidth() {
  const TRect bounds = GetTextBounds(VDrawSpec());
  return bounds.right - bounds.left;
}

int32_t ITextRenderable::GetBoundsHeight() {
  const TRect bounds = GetTextBounds(VDrawSpec());
  return bounds.bottom - bounds.top;
}

int32_t ITextRenderable::GetLineCount() {
  const std::shared_ptr<TTextSprite> sprite = GetTextSprite();
  return sprite ? sprite->GetLineCount() : 0;
}

// The flags ask for a step, and the fit and the render also need their mode to be on. The fit
// comes before the render because RenderText measures the sprite at its fitted line height, and
// ScheduleRender may render at once.
void ITextRenderable::AfterChange(bool fit, bool render, bool changed) {
  if (fit && mFit) AutoFit();
  if (render && mRenderToTexture) ScheduleRender();
  if (changed) OnTextChanged();
}

void ITextRenderable::SetTextSize(int32_t width, int32_t height) {
  if (width == mBoxWidth && height == mBoxHeight) return;
  mBoxWidth = width;
  mBoxHeight = height;
  // The fields keep the size as given, even a negative one; only the sprite gets it held to 0.
  if (const auto sprite = GetTextSprite()) sprite->SetSize(BoxSize(width), BoxSize(height));
  AfterChange(true, true, true);
}

void ITextRenderable::SetFont(const TString& name) {
  if (name == mFont) return;
  mFont = name;
  if (const auto sprite = GetTextSprite()) sprite->SetFont(name.CStr());
  AfterChange(true, true, true);
}

void ITextRenderable::SetLineHeight(int32_t height) {
  if (height == mLineHeight) return;
  // mLineHeight is the configured height. AutoFit shrinks only the sprite's, so each new fit
  // starts again from this value.
  mLineHeight = height;
  if (const auto sprite = GetTextSprite()) sprite->SetLineHeight(height);
  AfterChange(true, true, true);
}

void ITextRenderable::SetLinePadding(int32_t padding) {
  if (padding == mLinePadding) return;
  mLinePadding = padding;
  if (const auto sprite = GetTextSprite()) sprite->SetLinePadding(padding);
  AfterChange(true, true, true);
}

void ITextRenderable::SetStartLine(float line) {
  mStartLine = line;
  if (const auto sprite = GetTextSprite()) sprite->SetStartLine(line);
}

void ITextRenderable::SetFlags(int32_t flags) {
  if (flags == mFlags) return;
  mFlags = flags;
  if (const auto sprite = GetTextSprite()) sprite->SetFlags(static_cast<uint32_t>(flags));
  AfterChange(false, true, true);
}

void ITextRenderable::SetColor(const TColorF& colour) {
  if (!colour.NotEqual(mColour)) return;
  mColour = colour;
  if (const auto sprite = GetTextSprite()) sprite->SetColor(colour);
  // A colour leaves the layout as it was, so there is no refit and no report, only a new render.
  AfterChange(false, true, false);
}

void ITextRenderable::SetBold(bool on) {
  if (on == mBold) return;
  mBold = on;
  LayOutTextAgain();
}

void ITextRenderable::SetItalics(bool on) {
  if (on == mItalic) return;
  mItalic = on;
  LayOutTextAgain();
}

void ITextRenderable::LayOutTextAgain() {
  if (!mText.IsEmpty()) {
    const TString former = mText;
    // ApplyText returns early for a text equal to mText, so the field is emptied first; the copy
    // keeps the text meanwhile.
    mText = TString();
    if (mLiteral) {
      ApplyText(former, true);
    } else {
      SetText(former);
    }
  }
  OnTextChanged();
}

TString ITextRenderable::OutlineMarkup(const TString& text) const {
  // A colour of (1, 0.5, 0) is written as FF7F00.
  return TString::Format("<outline color='%.2X%.2X%.2X' size='%i'>%s</outline>", ColourByte(mOutlineColour.r),
                         ColourByte(mOutlineColour.g), ColourByte(mOutlineColour.b), mOutlineSize, text.CStr());
}

void ITextRenderable::SetOutline(const TColorF& colour, int32_t size) {
  if (!colour.NotEqual(mOutlineColour) && size == mOutlineSize) return;
  mOutlineColour = colour;
  mOutlineSize = size;
  // Built from the marked-up text, so the outline has the same bold and italic shapes as the
  // glyphs. ApplyText rebuilds it when the text changes.
  mOutlineText = size != 0 ? OutlineMarkup(mMarkedUp) : TString();
  // The outline's size is part of the margin in AutoFit, hence the refit.
  AfterChange(true, true, true);
}

void ITextRenderable::SetText(const TString& text) { ApplyText(text, false); }

void ITextRenderable::SetLiteralText(const TString& text) { ApplyText(text, true); }

TString ITextRenderable::EscapeMarkup(const TString& text) {
  std::string escaped;
  for (const char* c = text.CStr(); *c != '\0'; ++c) {
    // The backslash is the escape sign itself, so it needs one too, or it would act on the
    // character after it. The loop ends at the first zero byte.
    if (*c == '<' || *c == '\\') escaped += '\\';
    escaped += *c;
  }
  return TString(escaped.c_str(), static_cast<int>(escaped.size()));
}

void ITextRenderable::ApplyText(const TString& text, bool literal) {
  // The same characters count as a change when they switch between literal and markup.
  if (text == mText && literal == mLiteral) return;
  mText = text;
  mLiteral = literal;
  // Escaping comes before the bold and italic tags are added; the other way round, those tags
  // would show up as text.
  TString marked = literal ? EscapeMarkup(text) : text;
  if (mBold) marked = TString::Format("<b>%s</b>", marked.CStr());
  if (mItalic) marked = TString::Format("<i>%s</i>", marked.CStr());
  mMarkedUp = marked;
  if (const auto sprite = GetTextSprite()) {
    // An earlier AutoFit may have left the sprite at a smaller height; the new text starts from
    // the configured one, and AfterChange fits it again if needed.
    sprite->SetLineHeight(mLineHeight);
    sprite->SetText(marked);
  }
  if (mOutlineSize != 0) mOutlineText = OutlineMarkup(marked);
  AfterChange(true, true, true);
}

// Unlike SetTextSize, this neither refits nor renders nor reports a change.
void ITextRenderable::SetSpriteBoxSize(int32_t width, int32_t height) {
  mBoxWidth = width;
  mBoxHeight = height;
  if (const auto sprite = GetTextSprite()) sprite->SetSize(BoxSize(width), BoxSize(height));
}

// Reaches the sprite only: mText and mMarkedUp keep their former values.
void ITextRenderable::RawSetText(const TString& text) {
  if (const auto sprite = GetTextSprite()) sprite->SetText(text);
  AfterChange(false, true, true);
}

void ITextRenderable::SetLabel(const TString& label) {
  mLabel = TString();
  if (label.IsEmpty()) {
    SetText(TString());
  } else if (label.CharAt(0) == '#') {
    // A leading '#' marks the rest as the text itself: "#Start" shows Start. mLabel stays empty,
    // so ResetLabel leaves such a text alone.
    SetText(label.Substr(1));
  } else {
    mLabel = label;
    const std::shared_ptr<VSceneContext> context = GetTextContext();
    IStringTable* strings = context ? context->strings : nullptr;
    // Without a string table the label itself is shown, as the table shows
    // a label it does not know.
    SetText(strings ? strings->GetString(label) : label);
  }
}

void ITextRenderable::ResetLabel() {
  if (mLabel.IsEmpty()) return;
  const TString label = mLabel;  // SetLabel empties the field first
  // Emptied so that ApplyText does not skip the work when the table gives the same string as
  // before.
  mText = TString();
  SetLabel(label);
}

void ITextRenderable::SetRenderToTexture(bool on) {
  if (on == mRenderToTexture) return;
  mRenderToTexture = on;
  if (on) {
    // Until this render has run there is no texture, and DrawFromTexture draws nothing.
    ScheduleRender();
  } else {
    mRenderTexture.reset();
    // A render left in the queue would make the texture again after the mode was turned off.
    CancelPendingRender();
  }
}

void ITextRenderable::AutoFit() {
  if (mText.IsEmpty()) return;
  const std::shared_ptr<TTextSprite> sprite = GetTextSprite();
  if (!sprite) return;
  // Room for the outline on both sides and one more pixel at each: size 3 gives 8. RenderText adds
  // the same margin to its texture.
  const int32_t margin = 2 * mOutlineSize + 2;
  // Sets the sprite's line height and tells whether the text fits the box.
  const auto fitsAt = [&](int32_t height) {
    sprite->SetLineHeight(height);
    const TRect bounds = MeasureAtUnitScale(*sprite);
    return (bounds.right - bounds.left) + margin <= mBoxWidth && (bounds.bottom - bounds.top) + margin <= mBoxHeight;
  };
  const auto giveUp = [&](int32_t height) {
    sprite->SetLineHeight(height);
    Log("%s", kAutoFitZeroMessage);
  };

  // The largest height at or below the configured one at which the text
  // fits. Normal sizes fit within a few one-pixel steps; past those, the
  // search jumps down in doubling steps and halves the last gap (text that
  // fits at a height fits at every smaller one), so that a script's absurd
  // size costs a few dozen measurements instead of one per pixel.
  int32_t height = mLineHeight;
  if (fitsAt(height)) return;
  // The check against INT32_MIN keeps the subtraction from overflowing.
  if (height <= 0) return giveUp(height > INT32_MIN ? height - 1 : height);
  for (int32_t step = 0; step < kFitSingleSteps; ++step) {
    --height;
    if (height <= 0) return giveUp(height);
    if (fitsAt(height)) return;
  }
  // From here on tooLarge is a height that is known not to fit. Say it is 900 and 880 is the
  // largest that fits: the jumps try 899, 897, 893, 885 and then 869, which fits, and the halving
  // between 869 and 885 tries 877, 881, 879 and 880.
  int32_t tooLarge = height;
  int32_t jump = 1;
  int32_t fits = 0;
  for (;;) {
    // Never below 1, the smallest height worth trying; if that fails too, the search gives up.
    const int32_t candidate = tooLarge > jump ? tooLarge - jump : 1;
    if (fitsAt(candidate)) {
      fits = candidate;
      break;
    }
    if (candidate == 1) return giveUp(0);
    tooLarge = candidate;
    // Doubling stops at 2 to the power of 30, the largest that fits the type.
    jump = jump < (1 << 30) ? jump * 2 : jump;
  }
  // `fits` always fits and `tooLarge` never does, so when they are neighbours `fits` is the
  // answer.
  while (tooLarge - fits > 1) {
    const int32_t middle = fits + (tooLarge - fits) / 2;
    if (fitsAt(middle)) {
      fits = middle;
    } else {
      tooLarge = middle;
    }
  }
  // The last height tried may have been too large, so the sprite is set to the found one again.
  fitsAt(fits);
}

void ITextRenderable::ScheduleRender() {
  // One queued render covers all the changes made before it runs, since RenderText reads the state
  // of that moment.
  if (mPendingRender) return;
  const std::shared_ptr<VSceneContext> context = GetTextContext();
  // With no task list to wait in, the render happens at once.
  if (!context || !context->platform) {
    RenderText();
    return;
  }
  mPendingRender = std::make_shared<RenderLink>();
  mPendingRender->owner = this;
  context->platform->GetTaskList().Add(std::make_unique<RenderTask>(mPendingRender));
}

void ITextRenderable::CancelPendingRender() {
  if (mPendingRender) mPendingRender->owner = nullptr;
  mPendingRender.reset();
}

void ITextRenderable::RenderText() {
  const std::shared_ptr<VSceneContext> context = GetTextContext();
  const std::shared_ptr<TTextSprite> sprite = GetTextSprite();
  if (sprite && context && context->textures) {
    const TRect bounds = MeasureAtUnitScale(*sprite);
    const int32_t margin = 2 * mOutlineSize + 2;
    // Bounds of 100 x 20 with an outline of 2 have a margin of 6 and need a texture of 106 x 26.
    const int32_t width = (bounds.right - bounds.left) + margin;
    const int32_t height = (bounds.bottom - bounds.top) + margin;
    // A texture of the right size is used again, which saves making a new render target for each
    // change of text.
    if (mRenderTexture && mRenderTexture->GetWidth() == width && mRenderTexture->GetHeight() == height) {
      mRenderTexture->Fill();
    } else {
      mRenderTexture = TTexture::CreateRenderTarget(*context->textures, width, height, true);
    }
    if (mRenderTexture) {
      const int32_t flags = static_cast<int32_t>(sprite->GetFlags());
      // The anchor is the point of the texture that the text is aligned to. For a width of 106 it
      // is 53 when centred, 105 when right-aligned and 0 otherwise; DrawFromTexture puts this
      // point at the draw position.
      mTextureAnchor.x = HasAlignBit(flags, TextAlign::kCentre)  ? static_cast<float>(width) * 0.5f
                         : HasAlignBit(flags, TextAlign::kRight) ? static_cast<float>(width - 1)
                                                                 : 0.0f;
      mTextureAnchor.y = HasAlignBit(flags, TextAlign::kVCentre) ? static_cast<float>(height) * 0.5f
                         : HasAlignBit(flags, TextAlign::kBottom) ? static_cast<float>(height - 1)
                                                                  : 0.0f;
      if (!mText.IsEmpty()) {
        // The empty texels get the colour of the outermost glyph edge with no alpha, so that soft
        // edges do not mix with a foreign colour.
        TColorF clear = mOutlineSize != 0 ? mOutlineColour : mColour;
        clear.a = 0.0f;
        TRenderer& renderer = context->textures->Renderer();
        if (renderer.BeginRenderTarget(mRenderTexture, TRenderTargetMode::kColourPass)) {
          renderer.Begin2d();
          renderer.FillRect(TRect(0, 0, width, height), clear);
          // `direct` is true because texture mode is on: without it DrawText would draw the
          // texture into itself.
          DrawText(VDrawSpec(), mTextureAnchor, true);
          renderer.End2d();
          renderer.EndRenderTarget();
        }
        // The second pass draws the same glyphs for the alpha and does not fill first, as the
        // colour pass has already cleared the target.
        if (renderer.BeginRenderTarget(mRenderTexture, TRenderTargetMode::kAlphaPass)) {
          renderer.Begin2d();
          DrawText(VDrawSpec(), mTextureAnchor, true);
          renderer.End2d();
          renderer.EndRenderTarget();
        }
      }
      // Made with the first texture and then kept, as it renders into whichever texture is
      // current.
      if (!mRefresh && context->restoreTasks) mRefresh = std::make_unique<TextureRefresh>(*context->restoreTasks, *this);
      if (mRefresh) mRefresh->EnsureRefreshTask();
    }
  }
  // This render already shows the latest state, so one that is still queued has nothing left to
  // do.
  CancelPendingRender();
}

void ITextRenderable::DrawText(const VDrawSpec& drawState, const TVec2& offset, bool direct, ISceneRenderer* renderer) {
  if (!direct && mRenderToTexture) {
    DrawFromTexture(drawState, offset, renderer);
  } else {
    DrawGlyphs(drawState, offset);
  }
}

void ITextRenderable::DrawFromTexture(const VDrawSpec& drawState, const TVec2& offset, ISceneRenderer* renderer) {
  if (!mRenderTexture) return;
  VDrawSpec placed = drawState;
  float& x = placed.transform.m[3][0];
  float& y = placed.transform.m[3][1];
  x += offset.x;
  y += offset.y;
  placed.SetCenter(TVec3(mTextureAnchor.x, mTextureAnchor.y, 0.0f));
  // Floored after the offset is added, so that the final position is a whole pixel: 10.7 becomes
  // 10 and -0.3 becomes -1.
  if (mSnap) {
    x = std::floor(x);
    y = std::floor(y);
  }
  VWidgetDrawing::DrawTextureQuad(renderer, mRenderTexture, placed);
}

// Draws from back to front with one sprite: shadow, outline, then the text. The first two change
// the sprite for their own draw and must put it back, or the text would come out in their colour.
void ITextRenderable::DrawGlyphs(const VDrawSpec& drawState, const TVec2& offset) {
  const std::shared_ptr<TTextSprite> sprite = GetTextSprite();
  if (!sprite || mText.IsEmpty()) return;
  const std::shared_ptr<VSceneContext> context = GetTextContext();
  if (context && context->textures) {
    TRenderer& renderer = context->textures->Renderer();
    renderer.SetWorldTransform(TMatrix4());
    renderer.SetBlendMode(0);
  }
  TSpriteDrawParams params = ToSpriteDrawParams(drawState);
  Translate(params, offset.x, offset.y);

  // An offset of 0 in both directions means no shadow.
  if (mShadowOffset.x != 0.0f || mShadowOffset.y != 0.0f) {
    const TColorF saved = sprite->GetColor();
    sprite->SetColor(mShadowColour);
    TSpriteDrawParams shadow = params;
    Translate(shadow, mShadowOffset.x, mShadowOffset.y);
    sprite->Draw(shadow, 0);
    sprite->SetColor(saved);
  }
  if (mOutlineSize != 0) {
    const TColorF saved = sprite->GetColor();
    const uint32_t width = sprite->GetWidth();
    const uint32_t height = sprite->GetHeight();
    const int32_t s = mOutlineSize;
    // The outlined text is larger by s on each side, so the box grows to match and wraps its lines
    // in the same places: with s = 2, a width of 100 becomes 104.
    sprite->SetSize(BoxSize(static_cast<int32_t>(width) + 2 * s), BoxSize(static_cast<int32_t>(height) + 2 * s));
    sprite->SetText(mOutlineText);
    sprite->SetColor(mOutlineColour);
    const int32_t flags = static_cast<int32_t>(sprite->GetFlags());
    // Lines the glyphs up again in the wider box: left-aligned text moves s to the left,
    // right-aligned text s to the right, and centred text stays.
    const float dx = HasAlignBit(flags, TextAlign::kRight)    ? static_cast<float>(s)
                     : HasAlignBit(flags, TextAlign::kCentre) ? 0.0f
                                                              : -static_cast<float>(s);
    TSpriteDrawParams outline = params;
    Translate(outline, dx, 0.0f);
    sprite->Draw(outline, 0);
    // Text, colour and size all go back before the last draw and before the next measurement.
    sprite->SetText(mMarkedUp);
    sprite->SetColor(saved);
    sprite->SetSize(width, height);
  }
  sprite->Draw(params, 0);
}

// A missing key keeps the current value. The style fields are set first because the later setters
// and the label's markup use them.
void ITextRenderable::ReadTextDescription(const VLuaTable& table) {
  const VDescriptionKeys keys(table);
  mSnap = keys.Bool("snap", mSnap);
  mFit = keys.Bool("fit", mFit);
  mBold = keys.Bool("bold", mBold);
  mItalic = keys.Bool("italic", mItalic);
  if (const std::shared_ptr<VLuaTable> shadow = keys.Table("shadow")) {
    // The shadow table holds a colour, then the x and y offset; without a colour it is black at
    // half alpha.
    mShadowColour = VTableElements::ColorAt(shadow.get(), 1, TColorF(0.0f, 0.0f, 0.0f, 0.5f));
    mShadowOffset = TVec2(VTableElements::FloatAt(shadow.get(), 2, 0.0f), VTableElements::FloatAt(shadow.get(), 3, 0.0f));
  }
  if (const std::shared_ptr<VLuaTable> outline = keys.Table("outline")) {
    SetOutline(VTableElements::ColorAt(outline.get(), 1, mOutlineColour),
               VTableElements::IntAt(outline.get(), 2, mOutlineSize));
  }
  if (const std::shared_ptr<VLuaTable> font = keys.Table("font")) {
    SetFont(VTableElements::StringAt(font.get(), 1, mFont));
    SetLineHeight(VTableElements::IntAt(font.get(), 2, mLineHeight));
    SetColor(VTableElements::ColorAt(font.get(), 3, mColour));
  }
  SetLinePadding(keys.Int("padding", mLinePadding));
  SetFlags(keys.Int("flags", GetFlags()));
  const int32_t height = keys.Int("h", mBoxHeight);
  const int32_t width = keys.Int("w", mBoxWidth);
  // Both sizes go in with one call, so the text is not fitted to a box that is only half changed.
  SetTextSize(width, height);
  const TString label = keys.String("label", TString());
  // A missing or empty label leaves the present text as it is.
  if (!label.IsEmpty()) SetLabel(label);
  // Comes last because turning the mode on can render at once, and by then the font, box and text
  // must be in place.
  SetRenderToTexture(keys.Bool("rendertotexture", mRenderToTexture));
}
