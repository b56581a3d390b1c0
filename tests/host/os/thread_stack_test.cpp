#include "host/os/thread_stack.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <functional>

namespace {

constexpr size_t kKiB = 1024;
constexpr size_t kMiB = 1024 * kKiB;

// Runs `body` on a thread made with a stack of `bytes`, as the engine's
// threads are made, and waits for it.
void OnThread(size_t bytes, const std::function<void()>& body) {
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  ASSERT_EQ(pthread_attr_setstacksize(&attr, bytes), 0);
  pthread_t thread;
  ASSERT_EQ(pthread_create(
                &thread, &attr, [](void* run) -> void* { return (*static_cast<std::function<void()>*>(run))(), nullptr; },
                const_cast<std::function<void()>*>(&body)),
            0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
}

// Goes down the stack 4 KiB a call, while what StackLeft says is left holds
// `keep`; answers how deep it went, and the least StackLeft it saw.
struct Descent {
  int calls = 0;
  size_t leastLeft = SIZE_MAX;
};

void Descend(size_t keep, Descent& descent) {
  volatile char frame[4096];
  frame[0] = 1;
  const size_t left = host::os::StackLeft();
  if (left < descent.leastLeft) descent.leastLeft = left;
  ++descent.calls;
  if (left > keep) Descend(keep, descent);
  EXPECT_EQ(frame[0], 1);
}

// A thread's stack is at least the size it was made with, and what is left of it
// follows the calls down to its end: a descent that goes as far as StackLeft
// says it may, but for a little, reaches the end without running off it.
TEST(ThreadStackTest, WhatIsLeftFollowsTheCallsDownAThreadsStack) {
  for (size_t size : {256 * kKiB, kMiB, 4 * kMiB}) {
    SCOPED_TRACE(size);
    OnThread(size, [size] {
      EXPECT_EQ(host::os::ThisThreadStackSize(), host::os::AskThisThreadStack().Size());
      // At least the size asked for; more where the C library hands the
      // thread a larger stack it kept from a thread that ended before.
      EXPECT_GE(host::os::ThisThreadStackSize(), size - 64 * kKiB);
      const size_t atStart = host::os::StackLeft();
      EXPECT_LT(atStart, host::os::ThisThreadStackSize());
      EXPECT_GT(atStart, host::os::ThisThreadStackSize() - 64 * kKiB);
      Descent descent;
      Descend(32 * kKiB, descent);
      EXPECT_LE(descent.leastLeft, 32 * kKiB);
      EXPECT_GT(descent.calls, int((atStart - 64 * kKiB) / (8 * kKiB)));
      EXPECT_GT(host::os::StackLeft(), atStart - 4 * kKiB) << "back where it started";
    });
  }
}

// The main thread's stack reaches its limit below the top of its mapping
// (the program's arguments and environment lie above the stack's own top),
// and an unlimited one counts as the largest counted. Asked in a child
// process, whose limit the test may change.
TEST(ThreadStackTest, TheMainThreadsStackIsItsLimit) {
  const struct {
    rlim_t limit;
    size_t expected;
  } cases[] = {{4 * kMiB, 4 * kMiB}, {16 * kMiB, 16 * kMiB}, {RLIM_INFINITY, host::os::kLargestCountedStack}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      rlimit limit{};
      getrlimit(RLIMIT_STACK, &limit);
      limit.rlim_cur = c.limit;
      if (setrlimit(RLIMIT_STACK, &limit) != 0) _exit(2);
      const host::os::StackExtent stack = host::os::AskThisThreadStack();
      const auto frame = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
      const bool holdsFrame = stack.low < frame && frame < stack.high;
      const bool sized = c.limit == RLIM_INFINITY ? stack.Size() == c.expected
                                                   : stack.Size() <= c.expected && stack.Size() > c.expected - 256 * kKiB;
      _exit(sized && holdsFrame ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 2) GTEST_SKIP() << "the stack's limit cannot be raised here";
    EXPECT_EQ(WEXITSTATUS(status), 0);
  }
}

}  // namespace
