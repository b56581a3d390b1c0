/*
 * Installs a hook that throws the exit code, so ExitProcess leaves by exception and the test
 * process lives to check it.
 */
#include "host/os/process_exit.h"

#include <gtest/gtest.h>

namespace host::os {
namespace {

TEST(ProcessExit, HookSeesTheCodeAndCanStopTheExit) {
  struct Exited {
    int code;
  };
  const ExitHook old = SetExitHook([](int code) { throw Exited{code}; });
  try {
    ExitProcess(-1);
    ADD_FAILURE() << "ExitProcess returned";
  } catch (const Exited& exited) {
    EXPECT_EQ(exited.code, -1);
  }
  SetExitHook(old);
}

}  // namespace
}  // namespace host::os
