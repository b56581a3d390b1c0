/*
 * Runs a texture refresh handler from a plain task list that plays the part of the restore list.
 * EnsureRefreshTask puts one task on the list, each run of the list calls RefreshTextures, and its
 * answer decides whether the task stays for the next run.
 */
#include "framework/scene/drawing/texture_refresh_handler.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

class CountingHandler : public ITextureRefreshHandler {
 public:
  explicit CountingHandler(TTaskList& list) : ITextureRefreshHandler(list) {}
  bool RefreshTextures() override {
    ++refreshes;
    // Read before the action runs, because the handler and its fields may be gone afterwards.
    const bool answer = keep;
    // Held outside the handler: the action may destroy it.
    if (auto action = std::move(during)) action();
    return answer;
  }
  int refreshes = 0;
  bool keep = true;
  std::function<void()> during;
};

void Restore(TTaskList& list) { list.Run(TTaskPass::kOrdinary); }

TEST(TextureRefreshHandlerTest, RefreshesOnEveryRestoreUntilItDeclines) {
  TTaskList restore;
  CountingHandler handler(restore);
  handler.EnsureRefreshTask();
  handler.EnsureRefreshTask();  // registered once
  Restore(restore);
  Restore(restore);
  EXPECT_EQ(handler.refreshes, 2);
  // The refresh that declines still counts, which gives 3; the run after it finds no task.
  // Declining is not final, as a later EnsureRefreshTask registers again.
  handler.keep = false;
  Restore(restore);
  Restore(restore);
  EXPECT_EQ(handler.refreshes, 3);
  EXPECT_FALSE(handler.HasRefreshTask());
  EXPECT_TRUE(restore.IsEmpty());
  handler.keep = true;
  handler.EnsureRefreshTask();
  Restore(restore);
  EXPECT_EQ(handler.refreshes, 4);
}

TEST(TextureRefreshHandlerTest, DestroyedHandlersLeaveNoTaskBehind) {
  TTaskList restore;
  auto handler = std::make_unique<CountingHandler>(restore);
  handler->EnsureRefreshTask();
  handler.reset();
  EXPECT_TRUE(restore.IsEmpty());

  // Destroyed from inside its own refresh, and another destroyed by the first
  // while the list runs: neither task reaches its handler afterwards.
  auto first = std::make_unique<CountingHandler>(restore);
  auto second = std::make_unique<CountingHandler>(restore);
  first->EnsureRefreshTask();
  second->EnsureRefreshTask();
  first->during = [&] {
    // The second handler's task is still waiting in the same run of the list when its handler
    // goes.
    second.reset();
    first.reset();
  };
  Restore(restore);
  // A task left behind by either handler would be called here on a destroyed object.
  Restore(restore);
  EXPECT_TRUE(restore.IsEmpty());
}

}  // namespace
