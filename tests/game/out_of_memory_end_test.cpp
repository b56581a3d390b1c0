// The game's end for want of memory: said once, on standard error, however
// often memory runs out again on the way out.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <new>
#include <string>

#include "game/out_of_memory_end.h"

namespace {

[[noreturn]] __attribute__((noinline)) void RunOutOfMemoryUncaught() { throw std::bad_alloc(); }

// A game whose shut-down in order says that memory ran out, then meets the
// want of memory again in the end of its start (which would say it again)
// and once more where nothing catches it (which ends the process at once):
// the first words alone are said, and the process ends with exit code 1.
TEST(OutOfMemoryEnd, TheEndForWantOfMemoryIsSaidOnce) {
  int output[2];
  ASSERT_EQ(pipe(output), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    dup2(output[1], STDERR_FILENO);
    close(output[0]);
    InstallOutOfMemoryEnd();
    SayOutOfMemoryEnd("The game ran out of memory: it shuts down");
    SayOutOfMemoryEnd("The game ran out of memory as it started or ended: it ends");
    RunOutOfMemoryUncaught();
  }
  close(output[1]);
  std::string said;
  char buffer[256];
  for (ssize_t got; (got = read(output[0], buffer, sizeof buffer)) > 0;) said.append(buffer, static_cast<size_t>(got));
  close(output[0]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << said;
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_EQ(said, "The game ran out of memory: it shuts down\n");
}

}  // namespace
