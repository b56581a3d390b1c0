#pragma once

#include "core/platform/tasks/anim_task.h"

class VSoundManager;

// The framework sound manager's 16 ms tick: a timed task on the platform
// time that starts the next queued voice-over and stops and drops the
// finished sounds. Its manager owns it and takes it out of the task list
// before it goes.
class VSoundManagerUpdate : public TAnimTask {
 public:
  static constexpr int32_t kIntervalMs = 16;

  explicit VSoundManagerUpdate(VSoundManager& manager);

  bool Animate() override { return Step(); }
  bool Step();

 private:
  VSoundManager& mManager;
};
