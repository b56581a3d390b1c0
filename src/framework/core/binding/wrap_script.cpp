// The Lua side of script objects: the globals of a root state and the
// methods of a script object's proxy.
#include "core/platform/log/log.h"
#include "core/platform/script/lua_globals.h"
#include "core/platform/tasks/platform_time.h"
#include "framework/core/binding/lua_binding.h"
#include "framework/core/binding/lua_table.h"
#include "framework/core/binding/lua_utilities.h"
#include "framework/core/binding/lua_value_copy.h"
#include "framework/core/binding/script.h"
#include "lua/lauxlib.h"

namespace {

// "DebugOut" (text): a script's own line in the log.
int DebugOut(lua_State* L) {
  const TString text = LuaToText(L, 1);
  // The text goes in as an argument, not as the format, so a percent sign in it is printed as it
  // stands.
  Log("%s", text.CStr());
  return 0;
}

// For the script reference.
constexpr VLuaDoc kScriptGlobalDocs[] = {
    {"DebugOut", "(text: string) -> nothing", "Writes the text to the log as a line of its own."},
    {"Yield", "([ms: integer]) -> nothing",
     "Suspends the calling thread for ms (the thread's delay, 100, when left out; negative: until "
     "just before the next frame is drawn): a thread of NewThread, or a command while a screen is "
     "open. At the base level while no screen is open (the main loop before its first DoModal) "
     "the engine resumes it at every tick, so it comes back at the next tick whatever ms says: "
     "wait there in a loop on platform.GetTime(), or in a thread of NewThread."},
    {"SetDelay", "(ms: integer, [repeating: boolean]) -> nothing",
     "Sets the calling thread's default wait for Yield, moving a pending resume."},
    {"Die", "() -> nothing", "Ends the calling thread (a thread of NewThread) at once."},
    {"GetTime", "() -> integer",
     "Milliseconds of the calling thread's clock (the platform's when it has none)."},
    {"NewThread", "() -> thread or nil",
     "A new thread of the script (Start runs a function in it), kept while it runs, waits or is "
     "held; let go once it ended (or never started) and nothing holds it."},
};

// Holds one entry for each name that RegisterLuaMethods() adds; a method added there needs its
// entry here to be described.
constexpr VLuaDoc kScriptDocs[] = {
    {"SetGlobalString", "(name: string, value: string) -> nothing",
     "Sets a global of the script's state to a text."},
    {"SetGlobalNumber", "(name: string, value: number) -> nothing",
     "Sets a global of the script's state to a number."},
    {"SetGlobalTable", "(name: string, table: table) -> nothing",
     "Sets a global of the script's state to the table (copied into another script's state)."},
    {"GetGlobalString", "(name: string, [default: string]) -> string",
     "A global of the script's state as text (\"\" when it is no text or number)."},
    {"GetGlobalNumber", "(name: string, [default: number]) -> number",
     "A global of the script's state as a number (0 when it is none)."},
    {"GetGlobalTable", "(name: string) -> table or nil", "A global table of the script's state."},
    {"Pause", "() -> nothing", "Stops the thread's pending resume: it waits until resumed."},
    {"SetDelay", "(ms: integer, repeating: boolean) -> nothing",
     "Sets the thread's default wait for Yield, moving a pending resume."},
    {"GetDelay", "() -> integer", "The thread's default wait for Yield, in ms."},
    {"GetLastError", "() -> string", "The last error of the script (\"\" when none)."},
    {"KillAllThreads", "() -> nothing", "Ends every thread of the script."},
    {"Destroy", "() -> nothing", "Ends the script (or thread) and its Lua state."},
    {"CoroutineActive", "() -> boolean",
     "Whether the thread is running or suspended inside its function."},
    {"IsValid", "() -> boolean", "Whether the script still has its Lua state."},
    {"GetCoroutine", "() -> thread or nil",
     "The thread's coroutine (nil for a script that is no thread)."},
    {"Start", "(f: function, ...: value) -> ok: boolean, [error: string]",
     "Runs the function in the thread with the arguments until it yields or ends (false and the "
     "error when it fails before then; an error after it waited is named as every script error "
     "is); refuses a running thread or a missing function."},
    {"Resume", "(...: value) -> ok: boolean, [error: string]",
     "Resumes the suspended thread; the arguments become the results of its Yield (false and the "
     "error when it fails before it waits again)."},
    {"ForceResume", "() -> nothing", "Resumes the thread on the next pass of the task list."},
};

}  // namespace

// The functions carry no pointer to this object. Those that act on a script find it from the
// calling state at each call, so one registration in the root state can serve its threads too.
void VScript::RegisterGlobals() {
  const struct {
    const char* name;
    lua_CFunction function;
  } globals[] = {
      {"DebugOut", DebugOut}, {"Yield", LuaYield},     {"SetDelay", LuaSetDelay},
      {"Die", LuaDie},        {"GetTime", LuaGetTime}, {"NewThread", LuaNewThread},
  };
  for (const auto& global : globals) LuaSetGlobalFunction(mState, global.name, global.function);
  DocumentGlobals(mState, "", kScriptGlobalDocs);
}

// Arranges the wake-up first and suspends last, since nothing of this function runs after the
// yield. The "resume" update is reused when there is one, so repeated waits do not pile up tasks.
// A state with no script object still yields, but no resume is scheduled for it here.
int VScript::LuaYield(lua_State* L) {
  VScript* target = ObjectOfCallingState(L);
  if (target) {
    VUpdateTask* task = target->FindUpdate("resume");
    // An explicit argument wins over the script's delay: with mDelay at 100, Yield() waits 100 and
    // Yield(20) waits 20. Zero counts as a normal wait; only a negative value asks for the run
    // before drawing.
    const int32_t ms = lua_binding::ReadIntOr(L, 1, target->mDelay);
    if (ms >= 0) {
      if (task) {
        task->Schedule(ms, false, true, false);
      } else {
        target->StartUpdate("resume", static_cast<uint32_t>(ms), false);
      }
    } else if (task) {
      task->SetRunBeforeDraw(true);
    } else {
      target->StartUpdate("resume", 0, true);
    }
  }
  // lua_yield has to be the return expression of a C function; the 0 means that no values are
  // passed to whoever resumed the coroutine.
  return lua_yield(L, 0);
}

// Does nothing when the first argument is not a number or a numeric string, or when the calling
// state has no script object.
int VScript::LuaSetDelay(lua_State* L) {
  if (!lua_isnumber(L, 1)) return 0;
  VScript* target = ObjectOfCallingState(L);
  if (!target) return 0;
  // Repeating is the default, and only a literal false turns it off: SetDelay(50), SetDelay(50,
  // nil) and SetDelay(50, 0) all repeat.
  const bool repeat = !(lua_isboolean(L, 2) && !lua_toboolean(L, 2));
  target->SetDelay(lua_binding::ReadInt(L, 1), repeat);
  return 0;
}

// Outside a thread this returns without effect and the script carries on with its next statement.
int VScript::LuaDie(lua_State* L) {
  VScript* target = ObjectOfCallingState(L);
  if (!target || !target->mIsThread) return 0;
  target->Destroy();
  // Destroying the object does not by itself leave the running Lua function; the yield gives
  // control back to the resumer.
  return lua_yield(L, 0);
}

// The world's root stands in only when the calling state has no object of its own. A thread that
// exists but has no clock reads the platform time, not the root's clock.
int VScript::LuaGetTime(lua_State* L) {
  VScript* target = ObjectOfCallingState(L);
  if (!target) target = WorldRoot(L);
  TClock* clock = target ? target->mClock : nullptr;
  const uint32_t now = clock ? static_cast<uint32_t>(clock->GetTime()) : GetPlatformTime();
  lua_pushnumber(L, now);
  return 1;
}

// The thread is made by the world's root even when another thread calls this, so it does not
// depend on the caller's object. Without a root, or when none could be made, the script gets nil.
int VScript::LuaNewThread(lua_State* L) {
  VScript* root = WorldRoot(L);
  const std::shared_ptr<VScript> thread = root ? root->NewThread() : nullptr;
  if (thread) {
    thread->PushToLua(L);
  } else {
    lua_pushnil(L);
  }
  return 1;
}

// Moves the function and its arguments from the caller's stack to the thread's own and runs them
// there. Misuse raises a Lua error, while a missing state or a failing function is reported as
// false with a message, so the caller can handle it.
int VScript::LuaStart(lua_State* L) {
  if (CoroutineActive()) return luaL_error(L, "Cannot start already running VScript thread");
  if (!lua_isfunction(L, 1)) return luaL_error(L, "Invalid parameter to 'VScript::Start', expected 'function'");
  if (!mState) {
    lua_pushboolean(L, false);
    lua_pushstring(L, "VScript has no Lua state");
    return 2;
  }
  // Values never cross between worlds: the function would run in another.
  if (!LuaSameOwner(L, mState))
    return luaL_error(L, "Cannot start a VScript thread from a separate global state");
  // A state cannot start itself: clearing the thread's stack below would throw away this very
  // call's arguments.
  if (L == mState) return luaL_error(L, "Cannot start already running VScript thread");
  // Keeps the object alive through the run: the function may drop the last other reference, and
  // mState and the last error are read afterwards.
  const std::shared_ptr<VScript> self = weak_from_this().lock();
  const int count = lua_gettop(L);
  // Old values must go first, so that the stack holds just the function with its arguments above
  // it.
  lua_settop(mState, 0);
  lua_xmove(L, mState, count);
  // The function is among the moved values but is not an argument: Start(f, 1, 2) moves three and
  // resumes with two.
  const int status = ResumeCoroutine(count - 1);
  // A state that is gone after the run counts as success whatever the status, so a function that
  // ended its own thread gives true.
  if (status == 0 || !mState) {
    lua_pushboolean(L, true);
    return 1;
  }
  lua_pushboolean(L, false);
  const TString error = GetLastError();
  lua_pushlstring(L, error.CStr(), error.Length());
  return 2;
}

// Works like LuaStart() but leaves the thread's stack alone, as the suspended function lives
// there. No function is moved, so every value counts as an argument: Resume("a", 2) moves two and
// resumes with two.
int VScript::LuaResume(lua_State* L) {
  const int count = lua_gettop(L);
  if (count > 0 && !LuaSameOwner(L, mState))
    return luaL_error(L, "Cannot resume a thread with arguments from a separate global state");
  if (!mState) {
    lua_pushboolean(L, false);
    lua_pushstring(L, "VScript has no Lua state");
    return 2;
  }
  if (L == mState) return luaL_error(L, "Cannot resume a running VScript thread");
  // Held for the same reason as in LuaStart(): the resumed code may release the object before its
  // state and error are read.
  const std::shared_ptr<VScript> self = weak_from_this().lock();
  lua_xmove(L, mState, count);
  const int status = ResumeCoroutine(count);
  if (status == 0 || !mState) {
    lua_pushboolean(L, true);
    return 1;
  }
  lua_pushboolean(L, false);
  const TString error = GetLastError();
  lua_pushlstring(L, error.CStr(), error.Length());
  return 2;
}

// Members whose arguments and results need no special handling are bound directly; the raw ones
// work on two stacks. There L is the caller, which holds the arguments and receives the results,
// and mState is the script's own state, where the globals live. The two may belong to different
// worlds, so texts and numbers pass through C++ values in between.
void VScript::RegisterLuaMethods(VLuaMethodTable& methods) {
  const auto docs = methods.Document(kScriptDocs);
  // A thread's methods tell it when no script can reach it any more.
  if (mIsThread) methods.SetReachToken(ReachOfLuaObjects());
  methods.AddRaw("SetGlobalString", [this](lua_State* L) {
    if (mState) {
      // Both arguments are read before anything is pushed, so their indices also hold when the
      // caller's state is mState itself.
      const TString name = LuaToText(L, 1);
      const TString value = LuaToText(L, 2);
      lua_pushlstring(mState, value.CStr(), value.Length());
      LuaSetGlobal(mState, {name.CStr(), name.Length()});
    }
    return 0;
  });
  methods.AddRaw("SetGlobalNumber", [this](lua_State* L) {
    if (mState) {
      const TString name = LuaToText(L, 1);
      // lua_tonumber converts numeric strings and gives 0 for any other value that is no number.
      lua_pushnumber(mState, lua_tonumber(L, 2));
      LuaSetGlobal(mState, {name.CStr(), name.Length()});
    }
    return 0;
  });
  methods.AddRaw("SetGlobalTable", [this](lua_State* L) {
    // A value that is not a table leaves the global as it was, without an error.
    if (!mState || !lua_istable(L, 2)) return 0;
    const TString name = LuaToText(L, 1);
    // Pushes the table once more so that it is on top for FromStack(), whatever further arguments
    // the call had.
    lua_pushvalue(L, 2);
    VLuaTable::FromStack(L)->SetAsGlobal(mState, name);
    return 0;
  });
  // The second argument serves only when the script has no state. With a live state a missing
  // global does not select it; the looked-up value is turned into text as it is.
  methods.AddRaw("GetGlobalString", [this](lua_State* L) {
    if (!mState) {
      const TString fallback = LuaToText(L, 2);
      lua_pushlstring(L, fallback.CStr(), fallback.Length());
      return 1;
    }
    const TString name = LuaToText(L, 1);
    LuaLookUpGlobal(mState, {name.CStr(), name.Length()});
    // Has to be read before the pop, which takes the value off the script's stack.
    const TString value = LuaToText(mState, -1);
    lua_pop(mState, 1);
    lua_pushlstring(L, value.CStr(), value.Length());
    return 1;
  });
  // Uses its default as GetGlobalString does, only without a state; otherwise a global that cannot
  // be read as a number gives 0.
  methods.AddRaw("GetGlobalNumber", [this](lua_State* L) {
    if (!mState) {
      lua_pushnumber(L, lua_tonumber(L, 2));
      return 1;
    }
    const TString name = LuaToText(L, 1);
    LuaLookUpGlobal(mState, {name.CStr(), name.Length()});
    const double value = lua_tonumber(mState, -1);
    lua_pop(mState, 1);
    lua_pushnumber(L, value);
    return 1;
  });
  methods.AddRaw("GetGlobalTable", [this](lua_State* L) {
    if (!mState) {
      lua_pushnil(L);
      return 1;
    }
    const TString name = LuaToText(L, 1);
    LuaLookUpGlobal(mState, {name.CStr(), name.Length()});
    if (!lua_istable(mState, -1)) {
      // The looked-up value is on the script's stack, not the caller's, so it has to be dropped
      // there before nil is returned.
      lua_pop(mState, 1);
      lua_pushnil(L);
      return 1;
    }
    const auto table = VLuaTable::FromStack(mState);
    // When the table cannot be pushed, nil takes its place, because the return value promises one
    // result.
    if (!table->Push(L)) lua_pushnil(L);
    return 1;
  });
  methods.Bind("Pause", this, &VScript::Pause);
  methods.Bind("SetDelay", this, &VScript::SetDelay);
  methods.AddRaw("GetDelay", [this](lua_State* L) {
    lua_pushnumber(L, static_cast<uint32_t>(mDelay));
    return 1;
  });
  methods.Bind("GetLastError", this, &VScript::GetLastError);
  methods.Bind("KillAllThreads", this, &VScript::KillAllThreads);
  methods.Bind("Destroy", this, &VScript::Destroy);
  methods.Bind("CoroutineActive", this, &VScript::CoroutineActive);
  methods.Bind("IsValid", this, &VScript::IsValid);
  methods.AddRaw("GetCoroutine", [this](lua_State* L) {
    // Covers both a script without a coroutine and a push that fails; the null test has to come
    // first.
    if (!mCoroutine || !mCoroutine->Push(L)) lua_pushnil(L);
    return 1;
  });
  // LuaStart() and LuaResume() take a varying number of values and return their own result count,
  // so they receive the raw state.
  methods.AddRaw("Start", [this](lua_State* L) { return LuaStart(L); });
  methods.AddRaw("Resume", [this](lua_State* L) { return LuaResume(L); });
  methods.Bind("ForceResume", this, &VScript::ForceResume);
}
