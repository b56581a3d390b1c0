/*
 * Connects a timer task to its window's OnTimer and ForgetTimer.
 */
#include "core/windows/twindow_anim.h"

#include "core/windows/twindow.h"

TWindowAnim::~TWindowAnim() {
  if (mWindow != nullptr) mWindow->ForgetTimer();
}

bool TWindowAnim::Animate() { return mWindow != nullptr && mWindow->OnTimer(); }
