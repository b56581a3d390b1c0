/*
 * Ends the process through a replaceable hook kept under a lock.
 */
#include "host/os/process_exit.h"

#include <cstdlib>
#include <mutex>
#include <utility>

namespace host::os {
namespace {

std::mutex& HookLock() {
  static std::mutex lock;
  return lock;
}

ExitHook& CurrentHook() {
  static ExitHook hook;
  return hook;
}

}  // namespace

ExitHook SetExitHook(ExitHook hook) {
  std::lock_guard lock(HookLock());
  return std::exchange(CurrentHook(), std::move(hook));
}

void ExitProcess(int exitCode) {
  ExitHook hook;
  {
    // The hook is copied here and run unlocked, so it may call SetExitHook itself without
    // deadlock.
    std::lock_guard lock(HookLock());
    hook = CurrentHook();
  }
  if (hook) hook(exitCode);
  std::exit(exitCode);
}

}  // namespace host::os
