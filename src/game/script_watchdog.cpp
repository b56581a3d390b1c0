#include "game/script_watchdog.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "core/platform/log/content_error.h"
#include "core/platform/log/log.h"
#include "game/close_signals.h"
#include "game/running_time.h"
#include "lua/lauxlib.h"
#include "lua/lua.h"
#include "lua/luainterrupt.h"

namespace {
// The watchdog whose state's interrupts are handled (the handler has only
// the Lua state to go by).
TScriptWatchdog* gActive = nullptr;

std::chrono::steady_clock::rep NowTicks() {
  return std::chrono::steady_clock::now().time_since_epoch().count();
}

// The level of the script code nearest to where the interrupt was taken:
// a library function that runs long (the pattern matcher, table.sort about
// to call its comparator) has no place of its own, its caller has one.
// -1 when no script code runs in the state.
int ScriptLevel(lua_State* L) {
  lua_Debug frame;
  for (int level = 0; lua_getstack(L, level, &frame) != 0; ++level) {
    if (lua_getinfo(L, "S", &frame) != 0 &&
        (std::strcmp(frame.what, "Lua") == 0 || std::strcmp(frame.what, "main") == 0))
      return level;
  }
  return -1;
}

// Where the stalled script stands: its file (named as every script error
// names it) and current line; for a script the engine was about to call
// (the game stalls between script calls, a storm of timers or events each
// of which returns), that function's file and the line where it begins.
bool ScriptPlace(lua_State* L, std::string& source, int& line) {
  lua_Debug where;
  const int level = ScriptLevel(L);
  if (level >= 0 && lua_getstack(L, level, &where) != 0 && lua_getinfo(L, "Sl", &where) != 0) {
    source = ScriptFileOfChunk(where.short_src).CStr();
    line = where.currentline;
    return true;
  }
  if (lua_pushinterruptedcall(L) != 0 && lua_getinfo(L, ">S", &where) != 0) {
    source = ScriptFileOfChunk(where.short_src).CStr();
    line = where.linedefined;
    return true;
  }
  return false;
}
}  // namespace

TScriptWatchdog::TScriptWatchdog(lua_State* L, std::function<bool()> closePending,
                                 const host::os::ThreadStarter& start)
    : mState(L), mClosePending(std::move(closePending)), mLastBeat(NowTicks()) {
  gActive = this;
  if (mState != nullptr) {
    // The main state, and every other state (a scene object's own script, a
    // particle script, an engine window's) that has no handler of its own.
    lua_setinterrupt(mState, &TScriptWatchdog::OnInterrupt);
    lua_setdefaultinterrupt(&TScriptWatchdog::OnInterrupt);
    std::string refusal;
    mThread = host::os::StartThreadOrSayWhyNot(
        start, [this] { Watch(); }, refusal);
    if (!mThread.joinable())
      LogError("A script that never returns keeps the game from closing: the system refused the "
               "script watchdog's thread (%s)",
               refusal.c_str());
  }
}

TScriptWatchdog::~TScriptWatchdog() {
  if (mThread.joinable()) {
    {
      std::lock_guard lock(mMutex);
      mQuit = true;
    }
    mWake.notify_all();
    mThread.join();
  }
  if (mState != nullptr) {
    lua_setinterrupt(mState, nullptr);
    lua_setdefaultinterrupt(nullptr);
  }
  if (gActive == this) gActive = nullptr;
}

void TScriptWatchdog::Beat() {
  mLastBeat.store(NowTicks(), std::memory_order_relaxed);
  mRunSinceBeat.store(0, std::memory_order_relaxed);
  mStopping = false;
}

bool TScriptWatchdog::Stalled() const {
  return mRunSinceBeat.load(std::memory_order_relaxed) >=
         std::chrono::steady_clock::duration(std::chrono::milliseconds(kStallMs)).count();
}

void TScriptWatchdog::Watch() {
  using Clock = std::chrono::steady_clock;
  std::unique_lock lock(mMutex);
  auto lastLook = Clock::now();
  while (!mWake.wait_for(lock, std::chrono::milliseconds(kCheckMs), [this] { return mQuit; })) {
    // The time the process ran since the last look (and since the beat)
    // counts towards a stall; the time it stood still, stopped as by
    // Ctrl+Z, does not (RunSinceLook).
    const auto now = Clock::now();
    const auto previousLook = std::exchange(lastLook, now);
    const Clock::time_point beat(Clock::duration(mLastBeat.load(std::memory_order_relaxed)));
    const auto ran = RunSinceLook(previousLook, beat, now,
                                  TCloseSignals::LastContinued().value_or(Clock::time_point()),
                                  std::chrono::milliseconds(kCheckMs));
    mRunSinceBeat.fetch_add(std::chrono::duration_cast<Clock::duration>(ran).count(),
                            std::memory_order_relaxed);
    // The stalled script may run in any state of the game, not only the
    // main one (a state that runs no script takes the request at its next
    // loop, where the handler finds the game's loop beating again).
    if (Stalled()) lua_interruptall();
  }
}

void TScriptWatchdog::OnInterrupt(lua_State* L) {
  TScriptWatchdog* self = gActive;
  if (self == nullptr || !self->Stalled()) return;  // the game's loop runs: nothing to stop
  if (!self->mStopping) {
    if (!self->mClosing && !(self->mClosePending && self->mClosePending())) return;
    self->mStopping = true;
    std::string source = "?";
    int line = -1;
    ScriptPlace(L, source, line);
    Log("Script stopped: \"%s\" (line %d) did not return and the game is closing", source.c_str(),
        line);
    std::fprintf(stderr,
                 "Script stopped: \"%s\" (line %d) did not return and the game is closing\n",
                 source.c_str(), line);
  }
  // Asked again at once: a pcall inside the endless code cannot keep it running.
  lua_interrupt(L);
  // The stopped script's file and line (the handler has no level of its own;
  // a script about to be called has none yet: the line where it begins).
  std::string source;
  int line = -1;
  if (ScriptLevel(L) >= 0)
    luaL_where(L, ScriptLevel(L));
  else if (ScriptPlace(L, source, line))
    lua_pushfstring(L, "%s:%d: ", source.c_str(), line);
  else
    lua_pushstring(L, "");
  lua_pushstring(L, "script stopped: the game is closing");
  lua_concat(L, 2);
  lua_error(L);
}
