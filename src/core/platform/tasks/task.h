#pragma once

// The passes of a task list: the ordinary one, and the one just before a
// frame is drawn.
enum class TTaskPass : int {
  kOrdinary = 0,
  kBeforeDraw = 1,
};

// A piece of work that a task list runs. Once added to a list, the list owns
// it: the list deletes it when Run answers false, and when the list is cleared
// or destroyed. A task taken out with TTaskList::Remove goes back to its owner.
class TTask {
 public:
  virtual ~TTask() = default;
  // Whether the task should run in this pass.
  virtual bool IsReady(TTaskPass pass) { return true; }
  // Does the work; true keeps the task, false lets the list delete it.
  virtual bool Run() = 0;
};
