#pragma once

#include <functional>

#include "core/platform/tasks/anim_task.h"

// Counts its Animate calls and does whatever the test gives it to do.
class CountingTask : public TAnimTask {
 public:
  explicit CountingTask(TClock* clock = nullptr) : TAnimTask(clock) {}
  bool Animate() override {
    ++mRuns;
    return mBody ? mBody() : true;
  }
  int mRuns = 0;
  std::function<bool()> mBody;
};
