#pragma once

// A piece of work that a task list runs. Once added to a list, the list owns
// it: the list deletes it when Run answers false, and when the list is cleared
// or destroyed. A task taken out with TTaskList::Remove goes back to its owner.
class TTask {
 public:
  virtual ~TTask() = default;
  // Whether the task should run in this pass; mode 0 is the ordinary pass,
  // mode 1 the pass just before a frame is drawn.
  virtual bool IsReady(int mode) { return true; }
  // Does the work; true keeps the task, false lets the list delete it.
  virtual bool Run() = 0;
};
