#include "core/platform/tasks/task_list.h"

#include <algorithm>
#include <chrono>
#include <iterator>

namespace {

// How long a pass goes on into the tasks appended by appended tasks,
// counted from the first appended task it reaches. A storm of tasks that
// start tasks (timers that start timers, each due by the time the walk
// reaches it) would otherwise keep one pass, and the frame it belongs to,
// going until the storm is over. Those left wait for the next pass, and
// frames and input go on in between. The time the pass's own tasks take
// does not count: the few tasks they append run in the pass however slow
// the machine is.
constexpr std::chrono::milliseconds kAppendedTasksTime{50};

// Deletes the tasks in the order they were added.
void DeleteInOrder(std::list<std::unique_ptr<TTask>>& tasks) {
  for (auto& task : tasks) task.reset();
}

}  // namespace

TTaskList::TTaskList(Clock clock) : mClock(std::move(clock)) {
  if (!mClock) mClock = [] { return std::chrono::steady_clock::now(); };
}

TTaskList::~TTaskList() { Clear(); }

bool TTaskList::IsEmpty() const { return mEntries == 0; }

bool TTaskList::Contains(const TTask* task) const {
  if (task == nullptr) return false;
  const auto held = mHeld.find(task);
  return held != mHeld.end() && !held->second.entries.empty();
}

void TTaskList::AddEntry(TTask* task, Held& held) {
  held.entries.push_back(mOrder.insert(mOrder.end(), task));
  ++mEntries;
}

void TTaskList::Append(std::unique_ptr<TTask> task) {
  if (task == nullptr) return;
  TTask* added = task.get();
  Held& held = mHeld[added];
  held.owned = true;
  held.doomed = false;
  held.holding = mOwned.insert(mOwned.end(), std::move(task));
  AddEntry(added, held);
}

void TTaskList::AddBorrowed(TTask* task) {
  if (task == nullptr) return;
  Held& held = mHeld[task];
  held.borrowed = true;
  AddEntry(task, held);
}

void TTaskList::DropIfUnheld(TTask* task) {
  const auto held = mHeld.find(task);
  if (held == mHeld.end()) return;
  const Held& h = held->second;
  if (!h.borrowed && !h.owned && !h.doomed && h.entries.empty()) mHeld.erase(held);
}

bool TTaskList::Forget(TTask* task) {
  const auto held = mHeld.find(task);
  if (held == mHeld.end() || !held->second.borrowed) return false;
  held->second.borrowed = false;
  Unlink(held->second);
  DropIfUnheld(task);
  return true;
}

void TTaskList::AddAgain(TTask* task) {
  if (task == nullptr) return;
  const auto held = mHeld.find(task);
  if (held == mHeld.end() || !(held->second.owned || held->second.borrowed)) return;
  AddEntry(task, held->second);
}

void TTaskList::Unlink(Held& held) {
  for (const OrderEntry entry : held.entries) {
    if (mRunning) {
      *entry = nullptr;  // the pass may stand on it: dropped when it ends
    } else {
      mOrder.erase(entry);
    }
  }
  mEntries -= held.entries.size();
  held.entries.clear();
}

std::unique_ptr<TTask> TTaskList::Remove(TTask* task) {
  if (task == nullptr || Forget(task)) return nullptr;
  const auto held = mHeld.find(task);
  if (held == mHeld.end() || !held->second.owned) return nullptr;
  std::unique_ptr<TTask> handedBack = std::move(*held->second.holding);
  mOwned.erase(held->second.holding);
  Unlink(held->second);
  mHeld.erase(held);
  return handedBack;
}

void TTaskList::DeleteFinished(TTask* task) {
  if (Forget(task)) return;  // its owner deletes it
  const auto held = mHeld.find(task);
  if (held == mHeld.end()) return;  // handed back to its owner during the pass
  Held& h = held->second;
  Unlink(h);
  // Taken out of the list before it is deleted, so that its destructor may
  // add or remove tasks.
  std::unique_ptr<TTask> finished;
  if (h.owned) {
    finished = std::move(*h.holding);
    mOwned.erase(h.holding);
  } else if (h.doomed) {
    finished = std::move(*h.holding);
    mDoomed.erase(h.holding);
  }
  mHeld.erase(held);
  finished.reset();
}

void TTaskList::Run(TTaskPass pass) {
  mRunning = true;
  // The last entry the pass began with (those after it were appended during
  // the pass), and, once the walk has passed it, the last entry appended by
  // the pass's own tasks (those after it were appended by appended tasks).
  auto ownEnd = mOrder.empty() ? mOrder.end() : std::prev(mOrder.end());
  auto firstAppendedEnd = mOrder.end();
  bool inAppended = false;
  bool timed = false;
  std::chrono::steady_clock::time_point appendedStart;
  for (auto it = mOrder.begin(); it != mOrder.end();) {
    if (timed && mClock() - appendedStart >= kAppendedTasksTime) break;
    // The successor is read first: a task appended while the last one runs
    // waits for the next pass. Entries are only blanked during a pass, so the
    // iterators stay valid whatever the task does to the list.
    const auto next = std::next(it);
    TTask* task = *it;
    if (task != nullptr && task->IsReady(pass) && !task->Run()) DeleteFinished(task);
    if (it == ownEnd) {
      inAppended = true;
      firstAppendedEnd = std::prev(mOrder.end());
      appendedStart = mClock();
    } else if (inAppended && it == firstAppendedEnd) {
      timed = true;
    }
    it = next;
  }
  mRunning = false;
  mOrder.remove(nullptr);
  std::list<std::unique_ptr<TTask>> doomed;
  doomed.swap(mDoomed);
  for (const auto& task : doomed) mHeld.erase(task.get());
  DeleteInOrder(doomed);
}

void TTaskList::Clear() {
  if (mRunning) {
    // The tasks stay alive until the pass ends, but none runs again.
    std::fill(mOrder.begin(), mOrder.end(), nullptr);
    mEntries = 0;
    // Moved whole, in the order they were added: each keeps its place.
    mDoomed.splice(mDoomed.end(), mOwned);
    for (auto held = mHeld.begin(); held != mHeld.end();) {
      Held& h = held->second;
      h.entries.clear();
      h.borrowed = false;
      if (h.owned) {
        h.owned = false;
        h.doomed = true;
      }
      held = h.doomed ? std::next(held) : mHeld.erase(held);
    }
    return;
  }
  mOrder.clear();
  mEntries = 0;
  mHeld.clear();
  std::list<std::unique_ptr<TTask>> owned;
  owned.swap(mOwned);
  DeleteInOrder(owned);
}
