#include "core/platform/tasks/task_list.h"

#include <algorithm>
#include <iterator>

TTaskList::~TTaskList() { Clear(); }

bool TTaskList::Holds(const std::vector<TTask*>& notes, const TTask* task) {
  return std::find(notes.begin(), notes.end(), task) != notes.end();
}

bool TTaskList::Contains(const TTask* task) const {
  return std::find(mTasks.begin(), mTasks.end(), task) != mTasks.end();
}

void TTaskList::Add(TTask* task) { mTasks.push_back(task); }

bool TTaskList::Remove(TTask* task) {
  const auto it = std::find(mTasks.begin(), mTasks.end(), task);
  if (it == mTasks.end()) return false;
  if (mRunning)
    mRemoved.push_back(task);
  else
    mTasks.erase(it);
  return true;
}

void TTaskList::NoteForDeletion(TTask* task) {
  if (!Holds(mToDelete, task)) mToDelete.push_back(task);
}

void TTaskList::DeleteTask(TTask* task) {
  mTasks.remove(task);
  std::erase(mRemoved, task);
  std::erase(mToDelete, task);
  delete task;
}

void TTaskList::Run(int mode) {
  mRunning = true;
  for (auto it = mTasks.begin(); it != mTasks.end();) {
    // The successor is read first, so the current task may finish and go.
    auto next = std::next(it);
    TTask* task = *it;
    if (!(!mRemoved.empty() && Holds(mRemoved, task)) && task->IsReady(mode) && !task->Run()) {
      // A task listed twice must not leave a node behind once it is deleted.
      while (next != mTasks.end() && *next == task) ++next;
      DeleteTask(task);
    }
    it = next;
  }
  mRunning = false;

  if (!mRemoved.empty()) {
    std::vector<TTask*> removed;
    removed.swap(mRemoved);
    for (TTask* task : removed) Remove(task);
  }
  if (!mToDelete.empty()) {
    std::vector<TTask*> doomed;
    doomed.swap(mToDelete);
    for (TTask* task : doomed) DeleteTask(task);
  }
}

void TTaskList::Clear() {
  if (mRunning) {
    for (TTask* task : mTasks) {
      mRemoved.push_back(task);
      NoteForDeletion(task);
    }
    return;
  }
  // Each task is deleted once, however often it was listed or noted.
  std::vector<TTask*> doomed;
  for (TTask* task : mTasks)
    if (!Holds(mRemoved, task) && !Holds(doomed, task)) doomed.push_back(task);
  for (TTask* task : mToDelete)
    if (!Holds(doomed, task)) doomed.push_back(task);
  mTasks.clear();
  mRemoved.clear();
  mToDelete.clear();
  for (TTask* task : doomed) delete task;
}
