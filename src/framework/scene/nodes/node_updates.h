#pragma once

#include <functional>

#include "framework/core/events/updateable.h"

// The named timed updates of a node that is not itself updateable: the tasks
// join the task list given when the node first starts one, and each wake
// calls the node back. They stop when the node (which owns this) goes.
class VNodeUpdates : public IUpdateable {
 public:
  using Callback = std::function<bool(const TString& name, uint32_t now, uint32_t sinceLast, uint32_t sinceStart)>;

  VNodeUpdates(TTaskList& tasks, Callback callback) : IUpdateable(tasks), mCallback(std::move(callback)) {}

  bool Update(const TString& name, uint32_t now, uint32_t sinceLast, uint32_t sinceStart) override {
    return mCallback(name, now, sinceLast, sinceStart);
  }

 private:
  Callback mCallback;
};
