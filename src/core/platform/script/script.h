#pragma once

#include <memory>
#include <vector>

#include "core/platform/tasks/anim_task.h"
#include "core/platform/text/string.h"
#include "lua/lua.h"

class TLuaObjectWrapper;

// Where the "DebugOut" function of script states sends its text.
using TDebugOutRoutine = void (*)(const TString& text);

// The engine's Lua host: a timed task that owns a Lua state, runs Lua text
// and functions in it, and keeps a coroutine of that state going by resuming
// it once per pass of the task list.
//
// A run whose result is a function starts that function as the state's
// coroutine (on the state itself, not on a separate thread): it runs up to
// its first yield at once, and the task then resumes it on every pass until
// it ends. While it is suspended, the state's stack is the coroutine's
// frame, and calls made through RunFunction are first offered to DeferCall.
//
// The task is created unscheduled. Its owner adds it to the platform's task
// list and takes it out again before deleting it.
//
// Globals of a script state: "_SCRIPT" (this object, for states it opened),
// "_ALERT" (logs "Lua error: %s"), "DebugOut", "toparams", "DumpTable",
// "GetClosure" (made on first need) and "LUA_PATH" (set before every run of
// text). A script may define "LuaErrorMessage" to receive error texts.
//
// Main thread only.
class TScript : public TAnimTask {
 public:
  // With a null state, opens a new one that names this script in "_SCRIPT";
  // a state that is given gets no "_SCRIPT" (its owner sets one before any
  // wrapper of the state is deleted later). Either way the libraries are
  // registered, and the state is closed with the script. Throws
  // std::bad_alloc when memory runs out for the state or its libraries (a
  // state opened here is closed again).
  explicit TScript(lua_State* state = nullptr);
  ~TScript() override;
  TScript(const TScript&) = delete;
  TScript& operator=(const TScript&) = delete;

  // Opens the base (with coroutines), string and table libraries, sets
  // "_ALERT", "DebugOut" and "toparams", and defines "DumpTable". Memory
  // running out raises the language's memory error (std::bad_alloc for the
  // definition): call it in a protected call.
  void RegisterLibraries();

  // Runs Lua text; `length` -1 takes the whole text. With `results` 0 the
  // stack is left as found; with more, that many results are left on top,
  // also after a failure (the error value first, then nils). Compile errors
  // are logged as "DoLuaString <message> <text>" and passed to
  // "LuaErrorMessage" when a script defined it; run-time errors are logged
  // by "_ALERT".
  void DoLuaString(const char* text, int length = -1, int results = 0);
  // Runs engine text (a chunk the engine writes itself) as DoLuaString runs
  // a script's, in the engine's view of the globals (lua_globals.h): what
  // it defines and keeps goes past a guard the scripts set on the globals.
  void DoEngineString(const char* text);

  // Calls the function that lies below `argumentCount` arguments on top of
  // the stack, protected, with "_ALERT" as error handler, and answers 0 or
  // the Lua error code. On success `resultCount` results replace the
  // function and its arguments; on failure one error value does. While the
  // coroutine is suspended and at most one result is wanted, the call is
  // first wrapped in a closure (at most six arguments reach the function) and
  // offered to DeferCall. A single result that is a function, while no
  // coroutine is suspended, is started as the coroutine; the result slot
  // then holds its first return value when it ended at once.
  int RunFunction(int argumentCount, int resultCount);

  // Resumes the suspended coroutine with `argumentCount` values from the
  // stack; a failure is logged ("lua_resume ERROR: %s") and the error value
  // popped. Answers the status. Resume the state only through this call (or
  // the task): the script keeps track of where its coroutine is suspended.
  int Resume(int argumentCount);

  // The task's work: resumes the coroutine once; stops the task when it has
  // ended or failed. Always keeps the task in its list.
  bool Animate() override;

  // Offered a call made while the coroutine is suspended, as a closure on
  // top of the stack; answers true when it took the call (popping the
  // closure). This version pops it and answers false, so the call runs at
  // once, outside the coroutine.
  virtual bool DeferCall();

  // True when the state's coroutine is suspended in a yield and no other
  // call runs above it.
  bool IsYielded() const;

  // Sets the global `name` to the string `value`; the stack is left as found.
  void SetGlobal(const char* name, const char* value);

  // The top value as text, as a number, as a flag (see lua_values.h); popped.
  TString PopString();
  double PopNumber();
  bool PopBool();

  // Takes over a wrapper to delete at the start of the next RunFunction or
  // Resume, or with the script.
  void AddPendingDelete(std::unique_ptr<TLuaObjectWrapper> wrapper);
  std::size_t GetPendingDeleteCount() const { return mPendingDeletes.size(); }

  lua_State* GetState() const { return mState; }

  // The live script that the state's "_SCRIPT" global names, or null.
  static TScript* FromState(lua_State* state);

  // Sets the routine that "DebugOut" of states made from now on calls; null
  // restores the default, which discards the text.
  static void SetDebugOutRoutine(TDebugOutRoutine routine);

 private:
  void DeletePendingWrappers();
  // Pushes "GetClosure", defining it first when the global is nil.
  void PushGetClosure();
  // Runs the function below `argumentCount` arguments protected with
  // "_ALERT" as handler; the handler is gone again afterwards.
  int ProtectedCall(int argumentCount, int resultCount);
  // Starts the function on top as the coroutine; leaves one result in its
  // slot unless the coroutine is now suspended.
  void StartCoroutine();
  // lua_resume with bookkeeping of where the coroutine is suspended.
  // `resumed` tells whether the language resumed it or refused to.
  int ResumeState(int argumentCount, bool& resumed);
  // The number of active calls of the state.
  int CallDepth() const;
  // Logs and hands a failed run of text to "LuaErrorMessage".
  void ReportFailure(const char* stage, const char* source);
  void RunText(const char* text, int length, int results, bool engineText);

  lua_State* mState;
  std::vector<std::unique_ptr<TLuaObjectWrapper>> mPendingDeletes;
  int mYieldDepth = 0;        // call depth of the suspended coroutine, 0 when none
  int mCoroutineSlot = 0;     // stack slot of the coroutine's function in the base frame
  bool mRunLeftCoroutineSuspended = false;  // the last RunFunction started one that yielded
};

// The module search path of script states ("LUA_PATH").
TString GetLuaPath();
