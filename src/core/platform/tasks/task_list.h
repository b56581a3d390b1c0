#pragma once

#include <list>
#include <vector>

#include "core/platform/tasks/task.h"

// Runs tasks in insertion order and deletes the finished ones. Tasks may add,
// remove and clear while the list runs: removals and deletions asked for
// during a pass are carried out when the pass ends.
class TTaskList {
 public:
  static constexpr int kModeOrdinary = 0;
  static constexpr int kModeBeforeDraw = 1;

  TTaskList() = default;
  ~TTaskList();
  TTaskList(const TTaskList&) = delete;
  TTaskList& operator=(const TTaskList&) = delete;

  // Appends the task (no duplicate check: a task added twice runs twice).
  void Add(TTask* task);
  // Takes the task out without deleting it; false when it is not listed.
  // During a pass the task is skipped from now on and unlinked afterwards.
  bool Remove(TTask* task);
  // One pass over the list.
  void Run(int mode);
  // Deletes every task; during a pass, after the pass ends.
  void Clear();

  bool IsRunning() const { return mRunning; }
  bool IsEmpty() const { return mTasks.empty(); }
  bool Contains(const TTask* task) const;

 private:
  static bool Holds(const std::vector<TTask*>& notes, const TTask* task);
  void NoteForDeletion(TTask* task);
  // Deletes the task and unlinks every node that still holds it.
  void DeleteTask(TTask* task);

  bool mRunning = false;
  std::list<TTask*> mTasks;
  std::vector<TTask*> mRemoved;   // removed during a pass
  std::vector<TTask*> mToDelete;  // to delete after a pass
};
