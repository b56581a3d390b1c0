#pragma once

#include <chrono>
#include <functional>
#include <list>
#include <memory>
#include <unordered_map>
#include <vector>

#include "core/platform/tasks/task.h"

// Runs tasks in insertion order and deletes the finished ones. The list owns
// its tasks. Tasks may add, remove and clear while the list runs: a task taken
// out during a pass is skipped from then on, and the list's entries are tidied
// when the pass ends; the tasks cleared during a pass are deleted when it ends.
// A task appended during a pass runs in it, unless it was appended while the
// last task ran. The tasks that the pass's own tasks append always do; those
// that appended tasks append (timers that start timers) only while the pass
// has spent less than 50 ms since it reached its first appended task, so
// that a storm of them leaves the rest to the next pass and frames go on.
class TTaskList {
 public:
  // The time a pass measures its allowance with.
  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  // A list whose passes measure with the host's monotonic clock, or with
  // `clock` when one is given.
  explicit TTaskList(Clock clock = {});
  ~TTaskList();
  TTaskList(const TTaskList&) = delete;
  TTaskList& operator=(const TTaskList&) = delete;

  // Takes the task and appends it; answers the task, to name it later.
  template <class Task>
  Task* Add(std::unique_ptr<Task> task) {
    Task* added = task.get();
    Append(std::move(task));
    return added;
  }
  // Appends a task that its caller keeps owning: the list runs it but never
  // deletes it, and a finished or cleared one is only taken out. The owner
  // removes it before deleting it.
  void AddBorrowed(TTask* task);
  // Appends another entry for a task the list already holds, which then runs
  // once per entry in a pass (it is still deleted once). Nothing for a task
  // the list does not hold.
  void AddAgain(TTask* task);
  // Takes the task out, every entry of it, and hands it back; null when the
  // list does not own it (a borrowed task is only taken out) or has cleared
  // it during this pass.
  std::unique_ptr<TTask> Remove(TTask* task);
  // One pass over the list.
  void Run(TTaskPass pass);
  // Deletes every task; during a pass, after the pass ends.
  void Clear();

  bool IsRunning() const { return mRunning; }
  bool IsEmpty() const;
  bool Contains(const TTask* task) const;

 private:
  using OrderEntry = std::list<TTask*>::iterator;
  using Holding = std::list<std::unique_ptr<TTask>>::iterator;
  // What the list knows of a task it holds (or cleared during a pass): its
  // entries in the run order, whether it is borrowed, and where the list
  // keeps it when it owns it. Every operation on one task finds it here at
  // once, whatever the number of tasks.
  struct Held {
    std::vector<OrderEntry> entries;
    bool borrowed = false;
    bool owned = false;   // in mOwned at `holding`
    bool doomed = false;  // in mDoomed at `holding`
    Holding holding;
  };

  void Append(std::unique_ptr<TTask> task);
  void AddEntry(TTask* task, Held& held);
  // Takes a borrowed task out; false when the task is not borrowed.
  bool Forget(TTask* task);
  // Takes every entry of the task out of the run order: during a pass the
  // entries are blanked (and dropped when it ends), otherwise erased.
  void Unlink(Held& held);
  // Forgets the task when nothing of it is left here.
  void DropIfUnheld(TTask* task);
  // Deletes a finished task, whether it is still held or waiting for the end
  // of the pass; nothing for a task that went back to its owner.
  void DeleteFinished(TTask* task);

  Clock mClock;
  bool mRunning = false;
  std::list<TTask*> mOrder;                   // run order; null: taken out during a pass
  size_t mEntries = 0;                        // entries of mOrder that are not null
  std::list<std::unique_ptr<TTask>> mOwned;   // the tasks held, in the order they were added
  std::list<std::unique_ptr<TTask>> mDoomed;  // cleared during a pass, deleted when it ends
  std::unordered_map<const TTask*, Held> mHeld;
};
