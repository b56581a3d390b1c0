/*
 * Plays several copies of a program inside one process: SingleInstance objects built with the same
 * name compete for one lock. The copy that gets it listens on a socket, and RequestRaise from a
 * refused copy makes the holder's callback run. The fixture points XDG_RUNTIME_DIR at a fresh
 * folder, so the lock lands there and not among those of the user's session.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>

#include "host/os/event.h"
#include "host/os/file_io.h"
#include "host/os/process_exit.h"
#include "host/os/single_instance.h"
#include "support/refusing_thread_starter.h"
#include "support/scoped_env.h"
#include "support/temp_folder.h"

namespace host::os {
namespace {

using test_support::ScopedEnv;
using test_support::TempFolder;

class SingleInstanceTest : public ::testing::Test {
 protected:
  TempFolder mRuntime;
  // Must stay declared after mRuntime: its initializer reads that folder's path, and it is
  // destroyed before the folder is.
  ScopedEnv mRuntimeEnv{"XDG_RUNTIME_DIR", mRuntime.Path()};
  const std::string mName = "/opt/games/my game/game.exe_MUTEX";
};

TEST_F(SingleInstanceTest, SecondCopyAsksTheFirstToRaiseItsWindow) {
  Event raised;
  SingleInstance first(mName);
  ASSERT_TRUE(first.Acquire([&] { raised.Set(); }));
  EXPECT_TRUE(first.IsHeld());
  // With a start position of 0, rfind can match only at the beginning, so this is a prefix test.
  EXPECT_EQ(first.LockPath().rfind(mRuntime.Path() + "/", 0), 0u);

  SingleInstance second(mName);
  EXPECT_FALSE(second.Acquire({}));
  EXPECT_FALSE(second.IsHeld());
  EXPECT_TRUE(second.RequestRaise());
  EXPECT_TRUE(raised.Wait(2000));

  // Another installation has its own lock.
  SingleInstance other("/opt/other/game.exe_MUTEX");
  EXPECT_TRUE(other.Acquire({}));

  first.Release();
  EXPECT_FALSE(second.RequestRaise());  // nobody listens any more
  // An earlier refusal does not spoil the object: once the lock is released, it can take it.
  EXPECT_TRUE(second.Acquire({}));
}

// Refused its listener's thread, the first copy still holds the lock and
// says why; a second copy finds nobody listening and is told so at once.
TEST_F(SingleInstanceTest, ARefusedListenerKeepsTheLockWithoutListening) {
  SingleInstance first(mName);
  ASSERT_TRUE(first.Acquire([] { ADD_FAILURE() << "raised without a listener"; },
                            test_support::RefusingThreadStarter()));
  EXPECT_TRUE(first.IsHeld());
  EXPECT_EQ(first.ListenerRefusal(), "Resource temporarily unavailable");
  EXPECT_FALSE(std::filesystem::exists(first.SocketPath())) << "nobody listens there";

  SingleInstance second(mName);
  EXPECT_FALSE(second.Acquire({}));
  EXPECT_FALSE(second.RequestRaise());
  EXPECT_TRUE(second.ListenerRefusal().empty());
}

TEST_F(SingleInstanceTest, StartUpRuleEndsTheSecondCopyWithCodeZero) {
  struct Exited {
    int code;
  };
  // Atomic because the callback runs on the first copy's listener thread while the test's own
  // thread reads the count.
  std::atomic<int> raises{0};
  SingleInstance first(mName);
  EnsureSingleInstance(first, [&] { ++raises; });  // returns: the first copy goes on
  ASSERT_TRUE(first.IsHeld());

  const ExitHook old = SetExitHook([](int code) { throw Exited{code}; });
  SingleInstance second(mName);
  testing::internal::CaptureStderr();
  try {
    EnsureSingleInstance(second, {});
    ADD_FAILURE() << "the second copy went on";
  } catch (const Exited& exited) {
    EXPECT_EQ(exited.code, 0);
  }
  SetExitHook(old);
  EXPECT_EQ(raises, 1);  // answered before the second copy ended
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "A copy of this program is already running (one runs at a time; --multiple starts "
            "more): its window is brought to the front, and this copy ends\n");
}

TEST_F(SingleInstanceTest, StaleSocketOfACrashedCopyIsReplaced) {
  SingleInstance first(mName);
  // A plain file takes the place of the leftover socket. Binding a local socket to an existing
  // path fails, so Acquire has to clear the path before it can listen.
  ASSERT_TRUE(WriteWholeFile(first.SocketPath(), "stale"));
  Event raised;
  ASSERT_TRUE(first.Acquire([&] { raised.Set(); }));
  SingleInstance second(mName);
  EXPECT_TRUE(second.RequestRaise());
  EXPECT_TRUE(raised.Wait(2000));
}

}  // namespace
}  // namespace host::os
