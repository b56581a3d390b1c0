#pragma once

#include "core/platform/tasks/task.h"

class TWindowManager;

// The window system's share of every frame, on the host's task list: deletes
// the windows taken out of the tree, delivers the queued messages and runs
// the timers of the top modal window.
class TMessagePumpTask : public TTask {
 public:
  explicit TMessagePumpTask(TWindowManager& manager) : mManager(manager) {}
  bool Run() override;

 private:
  TWindowManager& mManager;
};
