#pragma once

#include "core/platform/tasks/anim_task.h"

class TWindow;

// A window's timer: a timed task that runs the window's OnTimer. The task
// list of the window's modal window owns it; the task and the window forget
// each other when either goes first.
class TWindowAnim : public TAnimTask {
 public:
  TWindowAnim(TWindow* window, TClock* clock) : TAnimTask(clock), mWindow(window) {}
  ~TWindowAnim() override;
  TWindowAnim(const TWindowAnim&) = delete;
  TWindowAnim& operator=(const TWindowAnim&) = delete;

  // The window's OnTimer; false (done) once the window is gone.
  bool Animate() override;

  TWindow* GetWindow() const { return mWindow; }
  void ForgetWindow() { mWindow = nullptr; }

 private:
  TWindow* mWindow;
};
