#pragma once

#include "base/math/color_f.h"
#include "core/windows/modal_window.h"

// The root window: the modal window at the bottom of the stack, as large as
// the display. Named "_screen_"; it covers the screen.
class TScreen : public TModalWindow {
  DECLARE_KIND(TScreen, TModalWindow)

  explicit TScreen(TWindowManager& manager);

  // Fills the screen rectangle with the fill colour when the screen is the
  // top modal window or always-fill is set, unless never-fill is set.
  void Draw() override;

  const TColorF& GetFillColor() const { return mFillColor; }
  void SetFillColor(const TColorF& color) { mFillColor = color; }
  void SetAlwaysFill(bool on) { mAlwaysFill = on; }
  void SetNeverFill(bool on) { mNeverFill = on; }

 private:
  TColorF mFillColor;
  bool mAlwaysFill = false;
  bool mNeverFill = false;
};
