#include "core/platform/tasks/task_list.h"

#include <gtest/gtest.h>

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

// A pass that has run long stops going into the tasks appended during it
// (a storm of tasks that start tasks): they run in the next pass, so that
// the frames in between are served.
TEST(TaskListTest, ALongPassLeavesTheTasksAppendedDuringItToTheNextPass) {
  Journal journal;
  TTaskList list;
  list.Add(std::make_unique<JournalTask>("slow", journal, [&] {
    list.Add(std::make_unique<JournalTask>("added", journal, [] { return false; }));
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(60);
    while (std::chrono::steady_clock::now() < until) {
    }
    return false;
  }));
  list.Add(std::make_unique<JournalTask>("last", journal));
  list.Run(TTaskPass::kOrdinary);
  EXPECT_EQ(journal, (Journal{"slow", "~slow", "last"}));
  journal.clear();
  list.Run(TTaskPass::kOrdinary);
  EXPECT_EQ(journal, (Journal{"last", "added", "~added"}));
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
