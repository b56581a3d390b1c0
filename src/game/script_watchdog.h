#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "host/os/thread_starter.h"

struct lua_State;

// Keeps the game closable while one of its scripts runs for ever (a scene, a
// timer callback or an animation script in an endless loop). The game's loop
// beats once for each event it takes; when no beat came for kStallMs (the
// time the process spent stopped, as by Ctrl+Z, not counted), the
// watchdog's thread asks every Lua state of the game for an interrupt (the
// stalled script may be a scene object's own, in a state of its own). The
// interrupt handler then runs inside the stalled script, on the game's
// thread: when a close is pending (a termination signal, a close request in
// the window queue, or a shut-down under way) it logs which script it stops
// and stops it with an error, again at each of its loops until the game's
// loop beats; otherwise the script goes on. When the system refuses the
// thread the game runs without it, said on standard error and in the log.
// One at a time per process.
class TScriptWatchdog {
 public:
  // Milliseconds without a beat after which the running script is looked at,
  // and between two looks.
  static constexpr int kStallMs = 1000;
  static constexpr int kCheckMs = 250;

  // `closePending` is asked on the game's thread, from inside the script.
  // The thread starts through `start` (std::thread's when empty).
  TScriptWatchdog(lua_State* L, std::function<bool()> closePending,
                  const host::os::ThreadStarter& start = {});
  ~TScriptWatchdog();
  TScriptWatchdog(const TScriptWatchdog&) = delete;
  TScriptWatchdog& operator=(const TScriptWatchdog&) = delete;

  // The game's loop took an event: scripts run normally again.
  void Beat();
  // The game is shutting down: a script that stalls from now on is stopped.
  void NoteClosing() { mClosing = true; }
  // True while scripts are being stopped (from the first stop to the next beat).
  bool Stopping() const { return mStopping; }
  // Whether the watching thread runs (false when the system refused it).
  bool Watching() const { return mThread.joinable(); }

 private:
  static void OnInterrupt(lua_State* L);
  void Watch();
  bool Stalled() const;

  lua_State* mState;
  std::function<bool()> mClosePending;
  std::atomic<std::chrono::steady_clock::rep> mLastBeat;
  // How long the process ran since the last beat, as the watching thread's
  // looks count it (the time it stood still stopped left out), in ticks
  // of the steady clock.
  std::atomic<std::chrono::steady_clock::rep> mRunSinceBeat{0};
  bool mClosing = false;
  bool mStopping = false;
  std::mutex mMutex;
  std::condition_variable mWake;
  bool mQuit = false;
  std::thread mThread;
};
