#include "core/platform/tasks/task_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// A task that records its runs and deletion in a shared journal and does
// whatever the test gives it to do.
class JournalTask : public TTask {
 public:
  JournalTask(std::string name, std::vector<std::string>& journal, std::function<bool()> body = {})
      : mName(std::move(name)), mJournal(journal), mBody(std::move(body)) {}
  ~JournalTask() override { mJournal.push_back("~" + mName); }
  bool IsReady(TTaskPass pass) override { return pass == TTaskPass::kOrdinary || mName.starts_with("draw"); }
  bool Run() override {
    mJournal.push_back(mName);
    return mBody ? mBody() : true;
  }

 private:
  std::string mName;
  std::vector<std::string>& mJournal;
  std::function<bool()> mBody;
};

using Journal = std::vector<std::string>;

TEST(TaskListTest, RunsInOrderAndDeletesFinishedTasks) {
  Journal journal;
  TTaskList list;
  list.Add(std::make_unique<JournalTask>("a", journal));
  list.Add(std::make_unique<JournalTask>("b", journal, [] { return false; }));
  list.Add(std::make_unique<JournalTask>("draw", journal));
  list.Run(TTaskPass::kOrdinary);
  list.Run(TTaskPass::kBeforeDraw);  // only the task that is ready before drawing
  EXPECT_EQ(journal, (Journal{"a", "b", "~b", "draw", "draw"}));
  EXPECT_FALSE(list.IsRunning());
}

TEST(TaskListTest, TasksAddedDuringAPassRunInIt) {
  Journal journal;
  TTaskList list;
  list.Add(std::make_unique<JournalTask>("first", journal, [&] {
    list.Add(std::make_unique<JournalTask>("added", journal, [&] {
      // Appended while the last task runs: reached only in the next pass.
      list.Add(std::make_unique<JournalTask>("late", journal, [] { return false; }));
      return false;
    }));
    return false;
  }));
  list.Add(std::make_unique<JournalTask>("middle", journal));
  list.Run(TTaskPass::kOrdinary);
  EXPECT_EQ(journal, (Journal{"first", "~first", "middle", "added", "~added"}));
  journal.clear();
  list.Run(TTaskPass::kOrdinary);
  EXPECT_EQ(journal, (Journal{"middle", "late", "~late"}));
}

// A clock for a list's passes that moves only when the test moves it.
struct HandClock {
  std::chrono::steady_clock::time_point now;
  TTaskList::Clock Reader() {
    return [this] { return now; };
  }
  void Advance(int ms) { now += std::chrono::milliseconds(ms); }
};

// The tasks that the pass's own tasks append run in it however long those
// took; the tasks those append run while the pass has spent less than
// 50 ms since it reached its first appended task, then wait for the next
// pass.
TEST(TaskListTest, TasksAppendedDuringAPassRunInItWithinTheirAllowance) {
  const struct {
    const char* label;
    int ownWork;       // ms the pass's own task works
    int appendedWork;  // ms the task it appends works before appending another
    Journal firstPass;
    Journal secondPass;
  } cases[] = {
      {"a slow own task", 60, 0, {"own", "~own", "last", "a1", "~a1", "b1", "~b1", "a2", "~a2"}, {"last"}},
      {"quick appended tasks", 0, 20, {"own", "~own", "last", "a1", "~a1", "b1", "~b1", "a2", "~a2"}, {"last"}},
      {"a slow appended task", 0, 60, {"own", "~own", "last", "a1", "~a1", "b1", "~b1"}, {"last", "a2", "~a2"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    Journal journal;
    HandClock clock;
    TTaskList list(clock.Reader());
    list.Add(std::make_unique<JournalTask>("own", journal, [&] {
      clock.Advance(c.ownWork);
      list.Add(std::make_unique<JournalTask>("a1", journal, [&] {
        clock.Advance(c.appendedWork);
        list.Add(std::make_unique<JournalTask>("a2", journal, [] { return false; }));
        return false;
      }));
      list.Add(std::make_unique<JournalTask>("b1", journal, [&] {
        clock.Advance(c.appendedWork);
        return false;
      }));
      return false;
    }));
    list.Add(std::make_unique<JournalTask>("last", journal));
    list.Run(TTaskPass::kOrdinary);
    EXPECT_EQ(journal, c.firstPass);
    journal.clear();
    list.Run(TTaskPass::kOrdinary);
    EXPECT_EQ(journal, c.secondPass);
  }
}

// A storm of tasks that start tasks (two timers that each start another at
// once) ends each pass once it has had its allowance, and goes on in the
// next.
TEST(TaskListTest, AStormOfTasksThatStartTasksLeavesEachPassAfterItsAllowance) {
  Journal journal;
  HandClock clock;
  TTaskList list(clock.Reader());
  std::function<bool()> storm = [&] {
    clock.Advance(5);
    list.Add(std::make_unique<JournalTask>("s", journal, storm));
    return false;
  };
  list.Add(std::make_unique<JournalTask>("own", journal, [&] {
    list.Add(std::make_unique<JournalTask>("s", journal, storm));
    list.Add(std::make_unique<JournalTask>("s", journal, storm));
    return false;
  }));
  list.Add(std::make_unique<JournalTask>("keep", journal));
  auto runs = [&] { return std::count(journal.begin(), journal.end(), "s"); };
  list.Run(TTaskPass::kOrdinary);
  EXPECT_EQ(runs(), 10) << "the two the own task appended, then eight within 50 ms";
  journal.clear();
  list.Run(TTaskPass::kOrdinary);
  EXPECT_EQ(runs(), 12) << "the two left, the two they append, then eight within 50 ms";
  EXPECT_EQ(journal.front(), "keep");
}

TEST(TaskListTest, RemovalDuringAPassTakesEffectAfterIt) {
  Journal journal;
  TTaskList list;
  std::unique_ptr<TTask> victimBack;
  std::unique_ptr<TTask> selfBack;
  auto* self = new JournalTask("self", journal);
  auto* victim = new JournalTask("victim", journal);
  list.Add(std::make_unique<JournalTask>("remover", journal, [&] {
    victimBack = list.Remove(victim);
    return victimBack != nullptr;
  }));
  list.Add(std::unique_ptr<JournalTask>(victim));
  list.Add(std::unique_ptr<JournalTask>(self));
  // A task removed after its run in the pass: it finished that run, and is
  // unlinked and handed back, not deleted.
  auto* removesSelf = list.Add(std::make_unique<JournalTask>("removes-self", journal, [&] {
    selfBack = list.Remove(list.Contains(self) ? self : nullptr);
    EXPECT_TRUE(selfBack);
    return true;
  }));
  list.Run(TTaskPass::kOrdinary);
  EXPECT_EQ(journal, (Journal{"remover", "self", "removes-self"}));
  EXPECT_FALSE(list.Contains(victim));
  EXPECT_FALSE(list.Contains(self));
  EXPECT_TRUE(list.Contains(removesSelf));
  EXPECT_FALSE(list.Remove(victim));
  victimBack.reset();
  selfBack.reset();
  EXPECT_EQ(journal.back(), "~self");
}

TEST(TaskListTest, ARemovedTaskGoesBackToItsOwner) {
  Journal journal;
  TTaskList list;
  auto* task = list.Add(std::make_unique<JournalTask>("kept", journal));
  std::unique_ptr<TTask> back = list.Remove(task);
  EXPECT_EQ(back.get(), task);
  EXPECT_FALSE(list.Remove(task));
  list.Run(TTaskPass::kOrdinary);
  EXPECT_TRUE(journal.empty());
  back.reset();
}

TEST(TaskListTest, ClearFromInsideAPassDeletesEveryTaskOnceAfterIt) {
  Journal journal;
  {
    TTaskList list;
    list.Add(std::make_unique<JournalTask>("a", journal));
    list.Add(std::make_unique<JournalTask>("clearer", journal, [&] {
      list.Clear();
      return true;
    }));
    list.Add(std::make_unique<JournalTask>("c", journal));
    list.Run(TTaskPass::kOrdinary);
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(journal, (Journal{"a", "clearer", "~a", "~clearer", "~c"}));
    journal.clear();
    // The caller may also finish in the same pass: still deleted once.
    list.Add(std::make_unique<JournalTask>("x", journal, [&] {
      list.Clear();
      return false;
    }));
    list.Add(std::make_unique<JournalTask>("y", journal));
    list.Run(TTaskPass::kOrdinary);
    EXPECT_EQ(journal, (Journal{"x", "~x", "~y"}));
  }
}

TEST(TaskListTest, ClearAndDestructionDeleteEveryTask) {
  Journal journal;
  {
    TTaskList list;
    list.Add(std::make_unique<JournalTask>("a", journal));
    list.Clear();
    EXPECT_EQ(journal, (Journal{"~a"}));
    list.Add(std::make_unique<JournalTask>("b", journal));
  }
  EXPECT_EQ(journal, (Journal{"~a", "~b"}));
}

TEST(TaskListTest, ATaskListedTwiceRunsTwiceAndIsDeletedOnce) {
  Journal journal;
  int runs = 0;
  {
    TTaskList list;
    auto* twice = list.Add(std::make_unique<JournalTask>("twice", journal, [&] { return ++runs < 3; }));
    list.AddAgain(twice);
    list.Run(TTaskPass::kOrdinary);
    list.Run(TTaskPass::kOrdinary);
    EXPECT_EQ(journal, (Journal{"twice", "twice", "twice", "~twice"}));
    EXPECT_TRUE(list.IsEmpty());
    auto* cleared = list.Add(std::make_unique<JournalTask>("cleared", journal));
    list.AddAgain(cleared);
  }
  EXPECT_EQ(journal.back(), "~cleared");
  EXPECT_EQ(std::count(journal.begin(), journal.end(), "~cleared"), 1);
}

TEST(TaskListTest, AHandedBackOrClearedTaskIsDeletedByOneOwnerOnly) {
  Journal journal;
  TTaskList list;
  // Handed back during its own run, a task that then finishes belongs to
  // its new owner: the list does not delete it.
  std::unique_ptr<TTask> back;
  TTask* leaving = nullptr;
  leaving = list.Add(std::make_unique<JournalTask>("leaving", journal, [&] {
    back = list.Remove(leaving);
    return false;
  }));
  // A task cleared during the pass is the list's to delete: it is not handed out.
  std::unique_ptr<TTask> cleared;
  auto* victim = list.Add(std::make_unique<JournalTask>("victim", journal));
  list.Add(std::make_unique<JournalTask>("clearer", journal, [&] {
    list.Clear();
    cleared = list.Remove(victim);
    return true;
  }));
  list.Run(TTaskPass::kOrdinary);
  EXPECT_EQ(journal, (Journal{"leaving", "victim", "clearer", "~victim", "~clearer"}));
  EXPECT_EQ(cleared, nullptr);
  EXPECT_TRUE(list.IsEmpty());
  ASSERT_NE(back, nullptr);
  back.reset();
  EXPECT_EQ(journal.back(), "~leaving");
}

TEST(TaskListTest, ABorrowedTaskRunsButStaysWithItsOwner) {
  Journal journal;
  JournalTask kept("kept", journal);
  JournalTask finishing("finishing", journal, [] { return false; });
  {
    TTaskList list;
    list.AddBorrowed(&kept);
    list.AddBorrowed(&finishing);
    list.Run(TTaskPass::kOrdinary);
    EXPECT_FALSE(list.Contains(&finishing));  // finished: taken out, not deleted
    EXPECT_EQ(list.Remove(&kept), nullptr);   // nothing to hand back
    EXPECT_FALSE(list.Contains(&kept));
    list.AddBorrowed(&kept);
    list.Clear();
    EXPECT_TRUE(list.IsEmpty());
    list.AddBorrowed(&kept);
  }
  EXPECT_EQ(journal, (Journal{"kept", "finishing"}));
}

}  // namespace
