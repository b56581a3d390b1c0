/*
 * Fills the screen rectangle as a backdrop for the window stack.
 */
#include "core/windows/screen.h"

#include "core/windows/window_manager.h"
#include "core/windows/window_host.h"

TScreen::TScreen(TWindowManager& manager) : TModalWindow(manager) {
  SetName("_screen_");
  // SetFlags replaces the whole second byte, so the current flags go in too and kWindowEnabled
  // survives.
  SetFlags(GetFlags() | kWindowCovers);
}


void TScreen::Draw() {
  if (mNeverFill) return;
  if (!mAlwaysFill && GetManager().TopModal() != this) return;
  TWindowCanvas* canvas = GetManager().GetHost().GetCanvas();
  if (canvas == nullptr) return;
  canvas->FillRect(&GetRect(), mFillColor);
}
