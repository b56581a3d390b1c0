#pragma once

#include <memory>

#include "core/windows/window.h"
#include "core/windows/window_kinds.h"

class TTextLayout;
struct TColorF;

// A window that shows marked-up text laid out by the renderer's text layout
// in a font, size and colour, wrapped to the window, optionally rotated.
// Its links (<a id='name'>) are live: a click on one fires the button of
// that name in the same dialog. Labels go through the string table while
// label translation is on, unless they start with "#" or are numbers.
class TText : public TWindow, public IWindowText {
  DECLARE_KIND_MADE_BY(TText, TWindow, Create)

  explicit TText(TWindowManager& manager);
  ~TText() override;

  static std::unique_ptr<TWindow> Create(TWindowManager& manager);

  // "font" {name, size, colour}, "label", "defflags", "flags", "padding",
  // "rotation" with its origin and alignment, then the name and layout.
  void Init(TWindowStyle& style) override;
  void Draw() override;
  void SetScrollFraction(float fraction, uint32_t unused) override;
  bool OnMouseDown(TWindowPoint point) override;
  bool OnMouseUp(TWindowPoint point) override;
  bool OnMouseMove(TWindowPoint point) override;
  bool OnMouseLeave() override;
  IWindowText* AsText() override { return this; }

  // Shows the text (nothing without a layout).
  void SetLabel(const TString& text) override;
  // The text shown; empty without a layout.
  TString GetLabel() override;

  // Makes the layout and sizes the window; false for an empty size.
  bool CreateLayout(const TString& label, int32_t width, int32_t height, uint32_t flags, const TString& fontName,
                    int32_t fontSize, const TColorF& colour);
  TTextLayout* GetLayout() const { return mLayout.get(); }
  int32_t GetPadding() const { return mPadding; }

 protected:
  // Sets the layout's text as it is (the text window's own SetLabel).
  void ShowText(const TString& text);

 private:
  std::unique_ptr<TTextLayout> mLayout;
  float mLineScale = 1.0f;
  float mDrawFactor = 1.0f;
  int32_t mPadding = 0;
  float mScrollBias = 0.5f;
  TString mPressedLink;
};
