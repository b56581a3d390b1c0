#include "core/platform/tasks/task_list.h"

#include <gtest/gtest.h>

#include <functional>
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
  bool IsReady(int mode) override { return mode == 0 || mName.starts_with("draw"); }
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
  list.Add(new JournalTask("a", journal));
  list.Add(new JournalTask("b", journal, [] { return false; }));
  list.Add(new JournalTask("draw", journal));
  list.Run(0);
  list.Run(1);  // only the task that is ready before drawing
  EXPECT_EQ(journal, (Journal{"a", "b", "~b", "draw", "draw"}));
  EXPECT_FALSE(list.IsRunning());
}

TEST(TaskListTest, TasksAddedDuringAPassRunInIt) {
  Journal journal;
  TTaskList list;
  list.Add(new JournalTask("first", journal, [&] {
    list.Add(new JournalTask("added", journal, [&] {
      // Appended while the last task runs: reached only in the next pass.
      list.Add(new JournalTask("late", journal, [] { return false; }));
      return false;
    }));
    return false;
  }));
  list.Add(new JournalTask("middle", journal));
  list.Run(0);
  EXPECT_EQ(journal, (Journal{"first", "~first", "middle", "added", "~added"}));
  journal.clear();
  list.Run(0);
  EXPECT_EQ(journal, (Journal{"middle", "late", "~late"}));
}

TEST(TaskListTest, RemovalDuringAPassTakesEffectAfterIt) {
  Journal journal;
  TTaskList list;
  auto* self = new JournalTask("self", journal);
  auto* victim = new JournalTask("victim", journal);
  list.Add(new JournalTask("remover", journal, [&] { return list.Remove(victim); }));
  list.Add(victim);
  list.Add(self);
  // The task removes itself: it finishes its run, is unlinked, not deleted.
  auto* removesSelf = new JournalTask("removes-self", journal, [&] {
    EXPECT_TRUE(list.Remove(list.Contains(self) ? self : nullptr));
    return true;
  });
  list.Add(removesSelf);
  list.Run(0);
  EXPECT_EQ(journal, (Journal{"remover", "self", "removes-self"}));
  EXPECT_FALSE(list.Contains(victim));
  EXPECT_FALSE(list.Contains(self));
  EXPECT_TRUE(list.Contains(removesSelf));
  EXPECT_FALSE(list.Remove(victim));
  delete victim;
  delete self;
  EXPECT_EQ(journal.back(), "~self");
}

TEST(TaskListTest, ARemovedTaskGoesBackToItsOwner) {
  Journal journal;
  TTaskList list;
  auto* task = new JournalTask("kept", journal);
  list.Add(task);
  EXPECT_TRUE(list.Remove(task));
  EXPECT_FALSE(list.Remove(task));
  list.Run(0);
  EXPECT_TRUE(journal.empty());
  delete task;
}

TEST(TaskListTest, ClearFromInsideAPassDeletesEveryTaskOnceAfterIt) {
  Journal journal;
  {
    TTaskList list;
    list.Add(new JournalTask("a", journal));
    list.Add(new JournalTask("clearer", journal, [&] {
      list.Clear();
      return true;
    }));
    list.Add(new JournalTask("c", journal));
    list.Run(0);
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(journal, (Journal{"a", "clearer", "~a", "~clearer", "~c"}));
    journal.clear();
    // The caller may also finish in the same pass: still deleted once.
    list.Add(new JournalTask("x", journal, [&] {
      list.Clear();
      return false;
    }));
    list.Add(new JournalTask("y", journal));
    list.Run(0);
    EXPECT_EQ(journal, (Journal{"x", "~x", "~y"}));
  }
}

TEST(TaskListTest, ClearAndDestructionDeleteEveryTask) {
  Journal journal;
  {
    TTaskList list;
    list.Add(new JournalTask("a", journal));
    list.Clear();
    EXPECT_EQ(journal, (Journal{"~a"}));
    list.Add(new JournalTask("b", journal));
  }
  EXPECT_EQ(journal, (Journal{"~a", "~b"}));
}

TEST(TaskListTest, ATaskListedTwiceRunsTwiceAndIsDeletedOnce) {
  Journal journal;
  int runs = 0;
  {
    TTaskList list;
    auto* twice = new JournalTask("twice", journal, [&] { return ++runs < 3; });
    list.Add(twice);
    list.Add(twice);
    list.Run(0);
    list.Run(0);
    EXPECT_EQ(journal, (Journal{"twice", "twice", "twice", "~twice"}));
    EXPECT_TRUE(list.IsEmpty());
    auto* cleared = new JournalTask("cleared", journal);
    list.Add(cleared);
    list.Add(cleared);
  }
  EXPECT_EQ(journal.back(), "~cleared");
  EXPECT_EQ(std::count(journal.begin(), journal.end(), "~cleared"), 1);
}

}  // namespace
