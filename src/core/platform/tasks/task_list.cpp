#include "core/platform/tasks/task_list.h"

#include <algorithm>
#include <iterator>

namespace {

// Deletes the tasks in the order they were added.
void DeleteInOrder(std::vector<std::unique_ptr<TTask>>& tasks) {
  for (auto& task : tasks) task.reset();
}

}  // namespace

TTaskList::~TTaskList() { Clear(); }

std::unique_ptr<TTask>* TTaskList::FindOwned(const TTask* task) {
  const auto it = std::find_if(mOwned.begin(), mOwned.end(), [task](const auto& owned) { return owned.get() == task; });
  return it == mOwned.end() ? nullptr : &*it;
}

bool TTaskList::IsEmpty() const {
  return std::none_of(mOrder.begin(), mOrder.end(), [](const TTask* task) { return task != nullptr; });
}

bool TTaskList::Contains(const TTask* task) const {
  return task != nullptr && std::find(mOrder.begin(), mOrder.end(), task) != mOrder.end();
}

void TTaskList::Append(std::unique_ptr<TTask> task) {
  if (task == nullptr) return;
  mOrder.push_back(task.get());
  mOwned.push_back(std::move(task));
}

void TTaskList::AddBorrowed(TTask* task) {
  if (task == nullptr) return;
  if (std::find(mBorrowed.begin(), mBorrowed.end(), task) == mBorrowed.end()) mBorrowed.push_back(task);
  mOrder.push_back(task);
}

bool TTaskList::Forget(TTask* task) {
  const auto borrowed = std::find(mBorrowed.begin(), mBorrowed.end(), task);
  if (borrowed == mBorrowed.end()) return false;
  mBorrowed.erase(borrowed);
  Unlink(task);
  return true;
}

void TTaskList::AddAgain(TTask* task) {
  if (task == nullptr) return;
  if (FindOwned(task) != nullptr || std::find(mBorrowed.begin(), mBorrowed.end(), task) != mBorrowed.end()) {
    mOrder.push_back(task);
  }
}

void TTaskList::Unlink(TTask* task) {
  if (mRunning) {
    std::replace(mOrder.begin(), mOrder.end(), task, static_cast<TTask*>(nullptr));
  } else {
    mOrder.remove(task);
  }
}

std::unique_ptr<TTask> TTaskList::Remove(TTask* task) {
  if (task == nullptr || Forget(task)) return nullptr;
  std::unique_ptr<TTask>* owned = FindOwned(task);
  if (owned == nullptr) return nullptr;
  std::unique_ptr<TTask> handedBack = std::move(*owned);
  std::erase(mOwned, nullptr);
  Unlink(task);
  return handedBack;
}

void TTaskList::DeleteFinished(TTask* task) {
  if (Forget(task)) return;  // its owner deletes it
  Unlink(task);
  // Taken out of the list's vectors before it is deleted, so that its
  // destructor may add or remove tasks.
  std::unique_ptr<TTask> finished;
  if (std::unique_ptr<TTask>* owned = FindOwned(task)) {
    finished = std::move(*owned);
    std::erase(mOwned, nullptr);
  } else {
    const auto doomed =
        std::find_if(mDoomed.begin(), mDoomed.end(), [task](const auto& waiting) { return waiting.get() == task; });
    if (doomed == mDoomed.end()) return;  // handed back to its owner during the pass
    finished = std::move(*doomed);
    mDoomed.erase(doomed);
  }
  finished.reset();
}

void TTaskList::Run(TTaskPass pass) {
  mRunning = true;
  for (auto it = mOrder.begin(); it != mOrder.end();) {
    // The successor is read first: a task appended while the last one runs
    // waits for the next pass. Entries are only blanked during a pass, so the
    // iterators stay valid whatever the task does to the list.
    const auto next = std::next(it);
    TTask* task = *it;
    if (task != nullptr && task->IsReady(pass) && !task->Run()) DeleteFinished(task);
    it = next;
  }
  mRunning = false;
  mOrder.remove(nullptr);
  std::vector<std::unique_ptr<TTask>> doomed;
  doomed.swap(mDoomed);
  DeleteInOrder(doomed);
}

void TTaskList::Clear() {
  if (mRunning) {
    // The tasks stay alive until the pass ends, but none runs again.
    std::fill(mOrder.begin(), mOrder.end(), nullptr);
    for (auto& owned : mOwned) mDoomed.push_back(std::move(owned));
    mOwned.clear();
    mBorrowed.clear();
    return;
  }
  mOrder.clear();
  mBorrowed.clear();
  std::vector<std::unique_ptr<TTask>> owned;
  owned.swap(mOwned);
  DeleteInOrder(owned);
}
