#pragma once

#include <cstdint>
#include <memory>

#include "base/math/color_f.h"
#include "base/math/rect.h"
#include "base/math/vec2.h"
#include "core/platform/text/string.h"
#include "core/render/sprites/sprite_draw_params.h"
#include "framework/scene/nodes/draw_state.h"
#include "framework/scene/nodes/scene_context.h"

class ISceneRenderer;
class TTextSprite;
class TTexture;
class VLuaMethodTable;
class VLuaTable;

// The alignment bits of a text box: where each line and the block sit in it.
// Neither horizontal bit means left, neither vertical bit top.
enum class TextAlign : int32_t {
  kCentre = 1,
  kRight = 2,  // only without kCentre
  kVCentre = 4,
  kBottom = 8,  // only without kVCentre
};

// A widget's piece of marked-up text: one engine text sprite, fed from the
// widget's text settings (font, line height, padding, alignment, colour,
// bold, italic, outline, shadow). It can lower the line height until the
// text fits its box ("fit"), and draw either the glyphs directly or a
// texture that holds the rendered text ("rendertotexture"), rendered again
// after each change (once per task pass) and after every display reset.
//
// Widgets carry it beside their node base and reach their engine services
// through GetTextContext; the text-measuring Lua function uses it alone with
// a context of its own. Setters ignore unchanged values. Main thread only.
class ITextRenderable {
 public:
  static constexpr int32_t kDefaultLineHeight = 10;
  static constexpr int32_t kDefaultBoxSize = 50;
  static constexpr int32_t kDefaultFlags = 5;  // centred both ways
  static constexpr const char* kAutoFitZeroMessage = "ITextRenderable: Autofit line height zero";
  // How many one-pixel steps the fit takes before it searches faster.
  static constexpr int32_t kFitSingleSteps = 32;

  // `context` serves a mix-in used without a node (GetTextContext answers it).
  explicit ITextRenderable(std::shared_ptr<VSceneContext> context = nullptr);
  virtual ~ITextRenderable();
  ITextRenderable(const ITextRenderable&) = delete;
  ITextRenderable& operator=(const ITextRenderable&) = delete;

  // The engine services the text is laid out, rendered and drawn with.
  virtual std::shared_ptr<VSceneContext> GetTextContext() const { return mContext; }

  // The display-reset callback: renders the texture again while render to
  // texture is on; answers whether it is on.
  bool RefreshTexture();

  // Reads the text keys of a description or state table.
  virtual void ReadTextDescription(const VLuaTable& table);
  // Called after every change of the text or its layout (not colour or
  // start line).
  virtual void OnTextChanged() {}
  // The text sprite, made on first use; empty while no engine services are
  // known (the settings are kept and applied when it is made).
  std::shared_ptr<TTextSprite> GetTextSprite();
  // The laid-out text's bounds under a drawing state.
  virtual TRect GetTextBounds(const VDrawSpec& drawState);

  TString GetFont() const { return mFont; }
  int32_t GetLineHeight() const { return mLineHeight; }
  int32_t GetLinePadding() const { return mLinePadding; }
  int32_t GetFlags() const { return mFlags; }
  TColorF GetColor() const { return mColour; }
  virtual TString GetText() const { return mText; }
  // The text box (not the text's extent).
  int32_t GetTextWidth() const { return mBoxWidth; }
  int32_t GetTextHeight() const { return mBoxHeight; }
  // The extent of the laid-out text (GetTextBounds, a widget's included).
  int32_t GetBoundsWidth();
  int32_t GetBoundsHeight();
  int32_t GetLineCount();
  TString GetLabel() const { return mLabel; }
  TString GetMarkedUpText() const { return mMarkedUp; }
  TString GetOutlineText() const { return mOutlineText; }
  bool IsFit() const { return mFit; }
  bool IsRenderToTexture() const { return mRenderToTexture; }
  bool IsRenderPending() const { return mPendingRender != nullptr; }
  const std::shared_ptr<TTexture>& GetRenderTexture() const { return mRenderTexture; }
  TVec2 GetTextureAnchor() const { return mTextureAnchor; }
  TColorF GetShadowColor() const { return mShadowColour; }
  TVec2 GetShadowOffset() const { return mShadowOffset; }

  virtual void SetTextSize(int32_t width, int32_t height);
  void SetFont(const TString& name);
  virtual void SetLineHeight(int32_t height);
  void SetLinePadding(int32_t padding);
  void SetStartLine(float line);
  virtual void SetFlags(int32_t flags);
  void SetColor(const TColorF& colour);
  void SetBold(bool on);
  void SetItalics(bool on);
  void SetOutline(const TColorF& colour, int32_t size);
  // Sets the text and wraps it in the bold and italic markup.
  virtual void SetText(const TString& text);
  // Sets a text that is shown as it is, never read as markup (a value a
  // player typed): "<" and "\\" are escaped for the layout; GetText answers
  // the text unescaped.
  void SetLiteralText(const TString& text);
  // The text with every "<" and "\\" escaped, so that the layout shows it
  // character for character.
  static TString EscapeMarkup(const TString& text);
  // Sets the text box of the sprite alone: no fit, render or change
  // notification (the button sizes its label so while reading a
  // description).
  void SetSpriteBoxSize(int32_t width, int32_t height);
  // Hands a text to the sprite as it is; GetText still answers the last
  // SetText.
  void RawSetText(const TString& text);
  // A string-table label, "#" and literal text, or empty for no text.
  void SetLabel(const TString& label);
  // Looks the stored label up again (after the language changed).
  void ResetLabel();
  void SetRenderToTexture(bool on);
  void SnapToPixels(bool on) { mSnap = on; }

  // Renders the text into the render texture now.
  void RenderText();
  // Draws the text at the drawing state moved by `offset`: from the render
  // texture (through `renderer`) while render to texture is on and `direct`
  // is false, else the glyphs.
  void DrawText(const VDrawSpec& drawState, const TVec2& offset, bool direct,
                ISceneRenderer* renderer = nullptr);

  // Adds the twenty text methods to a widget's method table.
  void RegisterLuaMethods(VLuaMethodTable& methods);

  // The engine draw record of a drawing state.
  static TSpriteDrawParams ToSpriteDrawParams(const VDrawSpec& drawState);

 protected:
  // Lowers the sprite's line height to the largest one, at or below the
  // configured height, at which the text fits the box.
  void AutoFit();
  // Queues one render for the next task pass (at once without a task list).
  void ScheduleRender();

 private:
  // Sets the current text again (as literal or markup, as it was given),
  // so a change of style is laid out anew.
  void LayOutTextAgain();
  class RenderTask;
  class TextureRefresh;
  struct RenderLink {
    ITextRenderable* owner = nullptr;
  };

  // Fit, render and change notification after a setter, as asked.
  void AfterChange(bool fit, bool render, bool changed);
  void ApplyText(const TString& text, bool literal);
  void CancelPendingRender();
  TString OutlineMarkup(const TString& text) const;
  TRect MeasureAtUnitScale(TTextSprite& sprite) const;
  void DrawGlyphs(const VDrawSpec& drawState, const TVec2& offset);
  void DrawFromTexture(const VDrawSpec& drawState, const TVec2& offset, ISceneRenderer* renderer);

  std::shared_ptr<VSceneContext> mContext;
  std::shared_ptr<TTextSprite> mSprite;
  std::shared_ptr<TTexture> mRenderTexture;
  std::unique_ptr<TextureRefresh> mRefresh;
  TString mLabel;
  TString mText;
  TString mMarkedUp;
  TString mOutlineText;
  int32_t mLineHeight = kDefaultLineHeight;
  int32_t mLinePadding = 0;
  TString mFont;
  // Kept here as well as in the sprite, so that they survive until it is made.
  int32_t mBoxWidth = kDefaultBoxSize;
  int32_t mBoxHeight = kDefaultBoxSize;
  int32_t mFlags = kDefaultFlags;
  TColorF mColour{0.0f, 0.0f, 0.0f, 1.0f};
  float mStartLine = 0.0f;
  // The text is shown literally (SetLiteralText).
  bool mLiteral = false;
  bool mBold = false;
  bool mItalic = false;
  bool mFit = false;
  bool mRenderToTexture = false;
  bool mSnap = true;
  int32_t mOutlineSize = 0;
  TColorF mOutlineColour;
  TColorF mShadowColour;
  TVec2 mShadowOffset;
  TVec2 mTextureAnchor;
  // Shared with the queued task, which may outlive this object in its list.
  std::shared_ptr<RenderLink> mPendingRender;
};
