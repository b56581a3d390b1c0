#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "core/platform/tasks/task_list.h"
#include "core/platform/text/string.h"
#include "framework/core/binding/lua_mappable.h"
#include "framework/core/events/updateable.h"
#include "lua/lua.h"

class VLuaWorld;
class VLuaWrapper;

// The framework's owner of one Lua world. A root script opens a state of its
// own (registry[1] names it, the standard libraries, the "package" table and
// the globals "DebugOut", "Yield", "SetDelay", "Die", "GetTime" and
// "NewThread"); a thread script is one coroutine of a root's state that
// waits with Yield(ms) and is resumed by its named update "resume". Closing
// a state is always deferred to the task list, so a script may destroy
// itself from inside its own call. Main thread only.
//
// A root keeps each of its threads while it may still run or be asked for:
// while its coroutine is active (running, or waiting in Yield, a layer or an
// effect), while a script holds its Lua object (in a global, a table, an
// upvalue, or one of its methods kept alone, in any world), or while its
// owner keeps it under a name (a node's named threads). A thread that is
// none of these (its function returned or failed, it ended itself, or it
// never started, and nothing can reach it) is let go: destroyed and dropped
// from the root, on the next pass of the task list or when the root makes
// its next thread, never inside a run that may still use it. So a game that
// makes a thread for every click keeps only the threads that still matter.
class VScript : public std::enable_shared_from_this<VScript>, public ILuaMappable, public IUpdateable {
 public:
  static constexpr int kStatusNoState = 4;
  static constexpr int32_t kDefaultDelayMs = 100;

  // A root script with its own state; `clock` times its updates (null:
  // platform time). Tasks (updates, deferred closes) go to `tasks`.
  static std::shared_ptr<VScript> Create(TTaskList& tasks, TClock* clock = nullptr);
  // The script object whose state is `state`, or empty.
  static std::shared_ptr<VScript> FindByState(lua_State* state);
  // The state of `script`, null without one.
  static lua_State* StateOf(const std::shared_ptr<VScript>& script) {
    return script ? script->GetState() : nullptr;
  }

  ~VScript() override;

  std::shared_ptr<VScript> GetShared() { return shared_from_this(); }

  // Opens a new root state (closing the one held). Throws std::bad_alloc
  // when there is no memory for it: nothing of it is kept.
  void Open();
  void Destroy();
  bool IsValid() const { return mState != nullptr; }
  lua_State* GetState() const { return mState; }
  lua_State* GetMainState() const;
  bool IsThread() const { return mIsThread; }

  TString GetLastError() const;
  void SetLastError(const TString& text);

  bool CallFunction(int nargs, int nresults, TString* errorOut = nullptr);
  bool LoadFile(const TString& path, TString* errorOut = nullptr);
  // Compiles and runs the text (named by itself). `compiledOut` (when
  // given) receives whether it compiled: a compile error is kept as a run
  // error is (error out, "gLastError") but written nowhere, for the caller
  // who knows the text's file to name it.
  bool RunBuffer(const char* text, size_t length, TString* errorOut = nullptr,
                 bool* compiledOut = nullptr);
  bool RunString(const TString& text, TString* errorOut = nullptr, bool* compiledOut = nullptr);

  // A new thread of the root (of the thread's root, called on a thread);
  // first lets go of the threads that ended and that nothing holds.
  std::shared_ptr<VScript> NewThread();
  void GetThreads(std::vector<std::shared_ptr<VScript>>& out) const;
  // The thread can be found by a name its owner keeps: it stays with its
  // root after it ended, until it is killed.
  void MarkKeptByName() { mKeptByName = true; }
  std::shared_ptr<VScript> GetThread(lua_State* state) const;
  void KillAllThreads();
  void KillThread(lua_State* state);

  bool CoroutineActive() const;
  // Resumes the coroutine; a failing resume leaves its error (with the
  // stack trace when "vlua_traceback" is on) in "gLastError" and says it
  // nowhere else: for a caller that takes the error itself.
  int ResumeCoroutine(int nargs);
  // As ResumeCoroutine, and a failing resume's error is said through the
  // world's error reporter: for every resume whose error no caller takes
  // (the coroutine's own timed resume, an effect's end, the command loop).
  int ResumeReportingError(int nargs);
  // Who says the errors of ResumeReportingError, for this root and all its
  // threads (null: the script error log, which names an error once at its
  // file and line, as it does for the errors of protected calls).
  using ErrorReporter = std::function<void(const TString& error)>;
  void SetErrorReporter(ErrorReporter reporter) { mErrorReporter = std::move(reporter); }
  // Whether a resume of the coroutine ended in an error (it cannot go on);
  // kept after the script is destroyed, so that whoever waits on a
  // coroutine can tell how it ended.
  bool EndedInError() const { return mEndedInError; }
  void ForceResume();
  void SetDelay(int32_t ms, bool repeat);
  // Disarms the timed resume: the coroutine was (or will be) resumed some
  // other way, and a resume armed for an earlier wait must not end a later
  // one.
  void DisarmResume();
  // Whether a timed resume is armed (the coroutine waits in Yield, or its
  // repeating delay runs).
  bool ResumeArmed() const;
  int32_t GetDelay() const { return mDelay; }
  void Pause();

  TClock* GetUpdateClock() override { return mClock; }
  void SetUpdateClock(TClock* clock) override;
  bool Update(const TString& name, uint32_t now, uint32_t sinceLast, uint32_t sinceStart) override;

  void RegisterLuaMethods(VLuaMethodTable& methods) override;

  // The Lua side (wrap_script.cpp).
  int LuaStart(lua_State* L);
  int LuaResume(lua_State* L);
  // Arms the resume of the script object of the calling state and yields it.
  static int LuaYield(lua_State* L);
  static int LuaSetDelay(lua_State* L);
  static int LuaDie(lua_State* L);
  static int LuaGetTime(lua_State* L);
  static int LuaNewThread(lua_State* L);

 private:
  struct PrivateTag {};

 public:
  VScript(PrivateTag, TTaskList& tasks, TClock* clock, lua_State* parentState);

 private:
  // The script object that stands for the calling state: the root for its
  // own state, else the root's thread of that state; null when none.
  static VScript* ObjectOfCallingState(lua_State* L);
  // The root script of the calling state's world, or null.
  static VScript* WorldRoot(lua_State* L);
  // The libraries, globals and packages of a new root state, set up in a
  // protected call (argument 1: the VScript) so that memory running out
  // there is an error Open catches.
  static int SetUpState(lua_State* L);
  // Makes the script known to its state's world (FindByState).
  void JoinWorld();
  void RegisterGlobals();
  // The outcome of a failed protected run: error text out and "gLastError".
  bool Fail(TString* errorOut);
  // Ends a load and run begun at stack height `base` (see LoadFile).
  bool FinishRun(int base, int status, TString* errorOut);
  // ResumeCoroutine; `error` (when given) receives the error of a failing
  // resume that was kept in "gLastError", and stays empty otherwise.
  int ResumeCapturingError(int nargs, TString* error);

  // Letting ended threads go (see the class comment).
  // Whether the thread may be let go: its coroutine is not active, no
  // script holds its Lua object and no owner keeps it by name.
  bool MayBeLetGo() const;
  // What every method of a thread's Lua objects keeps (script.cpp): the
  // one the objects alive share, or a new one.
  class ReachToken;
  std::shared_ptr<const void> ReachOfLuaObjects();
  // A thread that may have become one to let go (it ended, was destroyed,
  // or the last script let go of it) asks its root to look at it.
  void AskToBeLetGo();
  // The root lets go of the threads that asked and may be let go, and
  // every so often (when it holds twice as many as after the last look) of
  // every thread that may be, whichever way it ended.
  void LetGoOfEndedThreads();
  // A thread lets go of its coroutine as it is destroyed (see the .cpp).
  void LetGoOfCoroutine();

  lua_State* mState = nullptr;
  std::shared_ptr<VLuaWrapper> mCoroutine;
  std::map<lua_State*, std::shared_ptr<VScript>> mThreads;
  std::weak_ptr<VScript> mParent;
  std::weak_ptr<VLuaWorld> mWorld;
  int32_t mDelay = kDefaultDelayMs;
  TClock* mClock;
  bool mIsThread = false;
  // A thread: the coroutine state its root knows it by (kept after Destroy
  // cleared mState); whether its owner keeps it by a name; the token every
  // method of its Lua objects keeps (expired: no script holds it).
  lua_State* mRootKey = nullptr;
  // The root whose thread map holds the thread (its parent, which Destroy
  // forgets, while the map still holds it); empty once the map let go.
  std::weak_ptr<VScript> mKeeper;
  bool mKeptByName = false;
  std::weak_ptr<const void> mReach;
  // Resumes of this script's coroutine under way: a thread is not let go
  // while one still reads its state after its coroutine ended; the handle
  // of a thread destroyed in its own run goes when the run returns.
  int mResumesUnderway = 0;
  std::shared_ptr<VLuaWrapper> mCoroutineAfterRun;
  // Whether the coroutine's last run ended in a yield to our resume (it
  // waits, off the native stack, until resumed again).
  bool mYieldedToUs = false;
  // The coroutine of a destroyed thread that its root still holds.
  std::shared_ptr<VLuaWrapper> mKeptCoroutine;
  // A root: the threads that asked to be looked at, by their key, and how
  // many threads it held after it last looked at all of them.
  struct LetGoRequest {
    lua_State* key;
    std::weak_ptr<VScript> thread;
  };
  std::vector<LetGoRequest> mLetGoRequests;
  size_t mThreadsAfterLastLook = 0;
  bool mEndedInError = false;
  ErrorReporter mErrorReporter;
};
