/*
 * Runs a window's timer and unhooks it when the task goes.
 */
#include "core/windows/window_anim.h"

#include "core/windows/window.h"

TWindowAnim::~TWindowAnim() {
  if (mWindow != nullptr) mWindow->ForgetTimer();
}

bool TWindowAnim::Animate() { return mWindow != nullptr && mWindow->OnTimer(); }
