/*
 * Spawns a program with its output sent to files and collects its exit status and peak memory in
 * one wait.
 */
#include "support/program_run.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

namespace test_support {

ProgramEnd RunToItsEnd(const std::vector<std::string>& args, const std::vector<std::string>& env,
                       const std::string& out, const std::string& err) {
  ProgramEnd end;
  if (args.empty()) return end;
  // posix_spawn takes pointers to non-const chars, so they point into these copies, which are
  // complete before any pointer is taken and outlive the call.
  std::vector<std::string> argStore = args, envStore = env;
  std::vector<char*> argv, envp;
  for (std::string& a : argStore) argv.push_back(a.data());
  for (std::string& e : envStore) envp.push_back(e.data());
  argv.push_back(nullptr);
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) == 0) {
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) == pid) {
      end.peakKilobytes = usage.ru_maxrss;
      // A program ended by a signal keeps status -1 but has its peak memory set.
      if (WIFEXITED(status)) end.status = WEXITSTATUS(status);
    }
  }
  posix_spawn_file_actions_destroy(&actions);
  return end;
}

}  // namespace test_support
