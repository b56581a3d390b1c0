#include "core/platform/script/script.h"

#include <cstring>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_set>

#include "core/platform/log/content_error.h"
#include "core/platform/log/log.h"
#include "core/platform/script/lua_file_layer.h"
#include "core/platform/script/lua_function.h"
#include "core/platform/script/lua_globals.h"
#include "core/platform/script/lua_object_wrapper.h"
#include "core/platform/script/lua_stack_guard.h"
#include "core/platform/script/lua_values.h"
#include "core/platform/script/script_host_chunks.h"
#include "lua/lauxlib.h"
#include "lua/lualib.h"

namespace {

// The text of one of the host's embedded chunks (see script_host_chunks.h),
// NUL-terminated.
std::string_view HostChunk(std::string_view name) {
  const EmbeddedScript* chunk = ScriptHostChunks().Find(name);
  if (chunk == nullptr) throw std::logic_error("a script host chunk was not embedded");
  return chunk->text;
}

void DiscardDebugOut(const TString&) {}

TDebugOutRoutine gDebugOutRoutine = DiscardDebugOut;

std::unordered_set<const TScript*>& LiveScripts() {
  static std::unordered_set<const TScript*> scripts;
  return scripts;
}

// The error value on top as the text of a report (cut when a script raised
// a text of gigabytes).
TString TopText(lua_State* state) {
  const TString text = LuaErrorMessageText(state, -1);
  return text.IsEmpty() && lua_type(state, -1) != LUA_TSTRING
             ? TString("(error object is not a string)")
             : text;
}

// "_ALERT": the error handler of every protected call of the host.
int Alert(lua_State* state) {
  Log("Lua error: %s", TopText(state).CStr());
  return 0;
}

// "DebugOut" (text): hands the text to the routine held in its upvalue.
int DebugOut(lua_State* state) {
  TDebugOutRoutine routine = nullptr;
  std::memcpy(&routine, lua_touserdata(state, lua_upvalueindex(1)), sizeof routine);
  routine(LuaToEngineString(state, 1));
  return 0;
}

// "toparams" (t): t[1] .. t[n] as separate values, n being the table's size
// (its field "n", else its largest positive integer key).
int ToParams(lua_State* state) {
  const int count = lua_gettablesize(state, 1);
  if (count <= 0) return 0;
  luaL_checkstack(state, count, "too many values in the table");
  for (int i = 1; i <= count; ++i) {
    lua_pushnumber(state, i);
    lua_gettable(state, 1);
  }
  return count;
}

// The set-up of a state the script opened (argument 1: the TScript): it
// names the script in "_SCRIPT" and gets the libraries.
int SetUpOpenedState(lua_State* state) {
  auto* script = static_cast<TScript*>(lua_touserdata(state, 1));
  lua_pushlightuserdata(state, script);
  LuaSetGlobal(state, "_SCRIPT");
  script->RegisterLibraries();
  return 0;
}

// The set-up of a state given to the script: the libraries alone.
int SetUpGivenState(lua_State* state) {
  static_cast<TScript*>(lua_touserdata(state, 1))->RegisterLibraries();
  return 0;
}

}  // namespace

TString GetLuaPath() {
  static const TString path("assets/?;?;../?;../../?");
  return path;
}

TScript::TScript(lua_State* state) : TAnimTask(nullptr), mState(state) {
  Stop();
  InstallLuaFileLayer();
  const bool opened = mState == nullptr;
  if (opened) {
    mState = lua_open();
    if (mState == nullptr) throw std::bad_alloc();
  }
  // The set-up allocates: in a protected call, memory that runs out is an
  // error answered here (outside one the language would end the process
  // without a word). Only memory can fail there.
  if (lua_cpcall(mState, opened ? SetUpOpenedState : SetUpGivenState, this) != 0) {
    if (opened) {
      lua_close(mState);
    } else {
      lua_pop(mState, 1);
    }
    throw std::bad_alloc();
  }
  try {
    LiveScripts().insert(this);
  } catch (const std::bad_alloc&) {
    if (opened) lua_close(mState);
    throw;
  }
}

TScript::~TScript() {
  DeletePendingWrappers();
  LiveScripts().erase(this);
  lua_close(mState);
}

void TScript::RegisterLibraries() {
  TLuaStackGuard guard(mState);
  const int top = lua_gettop(mState);
  luaopen_base(mState);
  lua_settop(mState, top);
  luaopen_string(mState);
  lua_settop(mState, top);
  luaopen_table(mState);
  lua_settop(mState, top);

  LuaSetGlobalFunction(mState, "_ALERT", Alert);
  void* routine = lua_newuserdata(mState, sizeof gDebugOutRoutine);
  std::memcpy(routine, &gDebugOutRoutine, sizeof gDebugOutRoutine);
  lua_pushcclosure(mState, DebugOut, 1);
  LuaSetGlobal(mState, "DebugOut");
  LuaSetGlobalFunction(mState, "toparams", ToParams);

  if (LuaRunEngineChunk(mState, HostChunk("chunks/dump_table.lua"), "DumpTable") == LUA_ERRMEM)
    throw std::bad_alloc();
}

void TScript::DoLuaString(const char* text, int length, int results) {
  RunText(text, length, results, false);
}

void TScript::DoEngineString(const char* text) { RunText(text, -1, 0, true); }

void TScript::RunText(const char* text, int length, int results, bool engineText) {
  if (text == nullptr) return;
  // LUA_PATH is set afresh before every run.
  const TString path = GetLuaPath();
  lua_pushlstring(mState, path.CStr(), path.Length());
  LuaSetGlobal(mState, "LUA_PATH");

  const std::string source(text, length < 0 ? std::strlen(text) : static_cast<std::size_t>(length));
  const int base = lua_gettop(mState);
  const char* stage = "parsing";
  int status = engineText ? LuaLoadEngineChunk(mState, source, source.c_str())
                          : luaL_loadbuffer(mState, source.data(), source.size(), source.c_str());
  if (status == 0) {
    stage = "running";
    status = RunFunction(0, results == 0 ? 1 : results);
  }
  if (status == 0) {
    // A coroutine that started and yielded left its own frame: nothing of
    // this call is visible to pop.
    if (results == 0 && !mRunLeftCoroutineSuspended) lua_pop(mState, 1);
    return;
  }
  ReportFailure(stage, source.c_str());
  // The error value stands in for the first result; callers that pop the
  // results they asked for stay balanced.
  lua_settop(mState, base + (results < 0 ? 1 : results));
}

void TScript::ReportFailure(const char* stage, const char* source) {
  // A run-time error reaches here as nil: "_ALERT" has logged it already.
  if (lua_type(mState, -1) != LUA_TSTRING && lua_type(mState, -1) != LUA_TNUMBER) return;
  const TString message =
      TString::Format("Lua Error: %s\n\twhen %s", LuaErrorMessageText(mState, -1).CStr(), stage);
  Log("DoLuaString %s %s", message.CStr(), source);

  TLuaStackGuard guard(mState);
  // The script's own receiver, if it gave one; unset is the rule.
  LuaLookUpGlobal(mState, "LuaErrorMessage", LuaLookUpFault::kSilent);
  if (lua_isnil(mState, -1)) return;
  LuaPushEngineString(mState, message);
  ProtectedCall(1, 0);
}

int TScript::RunFunction(int argumentCount, int resultCount) {
  DeletePendingWrappers();
  mRunLeftCoroutineSuspended = false;
  if (resultCount <= 1 && IsYielded()) {
    PushGetClosure();
    lua_insert(mState, -(argumentCount + 2));
    const int status = ProtectedCall(argumentCount + 1, 1);
    if (status != 0) return status;
    // The registry keeps the closure alive while DeferCall hands it on.
    TLuaFunction closure(mState);
    closure.PushValue();
    if (DeferCall()) {
      if (resultCount == 1) lua_pushnil(mState);
      mRunLeftCoroutineSuspended = false;
      return 0;
    }
    closure.PushValue();
    argumentCount = 0;
  }

  const int status = ProtectedCall(argumentCount, resultCount);
  mRunLeftCoroutineSuspended = false;
  if (status != 0) {
    if (resultCount > 1) {
      Log("TScript::RunFunction failure. Too many return results? (%d, FAILURE CODE %d)", resultCount, status);
    }
    return status;
  }
  if (resultCount == 1 && lua_type(mState, -1) == LUA_TFUNCTION && !IsYielded()) StartCoroutine();
  return 0;
}

int TScript::ProtectedCall(int argumentCount, int resultCount) {
  const int handler = lua_gettop(mState) - argumentCount;
  LuaGetGlobal(mState, "_ALERT");
  lua_insert(mState, handler);
  const int status = lua_pcall(mState, argumentCount, resultCount, handler);
  lua_remove(mState, handler);
  return status;
}

void TScript::PushGetClosure() {
  LuaGetGlobal(mState, "GetClosure");
  if (!lua_isnil(mState, -1)) return;
  lua_pop(mState, 1);
  // Named by its own text, like any chunk run from a string.
  const std::string_view chunk = HostChunk("chunks/get_closure.lua");
  LuaRunEngineChunk(mState, chunk, chunk.data());
  LuaGetGlobal(mState, "GetClosure");
}

void TScript::StartCoroutine() {
  const int slot = lua_gettop(mState);
  if (!IsScheduled()) Schedule(0, true, true, false);
  bool resumed = false;
  const int status = ResumeState(0, resumed);
  if (status != 0) {
    const TString error = TopText(mState);
    Log("lua_resume error: %s", error.CStr());
    ReportLuaError(error);
    // Refused, the message lies above the function; failed, the base frame
    // holds only the message. Either way the result slot becomes nil.
    lua_settop(mState, slot - 1);
    lua_pushnil(mState);
    if (resumed) Stop();
    return;
  }
  if (IsYielded()) {
    mRunLeftCoroutineSuspended = true;
    return;
  }
  // It ended without yielding: its first return value is the result.
  lua_settop(mState, slot);
  mCoroutineSlot = 0;
  Stop();
}

int TScript::Resume(int argumentCount) {
  DeletePendingWrappers();
  bool resumed = false;
  const int status = ResumeState(argumentCount, resumed);
  if (status != 0) {
    const TString error = TopText(mState);
    Log("lua_resume ERROR: %s", error.CStr());
    // The thread is gone: what stopped it is named once on standard error
    // as well, with its script's file and line.
    ReportLuaError(error);
    lua_pop(mState, 1);
    return status;
  }
  if (resumed && mYieldDepth == 0 && mCoroutineSlot > 0) {
    // The coroutine ended: its function's slot and its results go.
    lua_settop(mState, mCoroutineSlot - 1);
    mCoroutineSlot = 0;
  }
  return 0;
}

int TScript::ResumeState(int argumentCount, bool& resumed) {
  const int depth = CallDepth();
  resumed = depth == 0 || (mYieldDepth > 0 && depth == mYieldDepth);
  // Anything else (a call running above the coroutine) the language refuses,
  // and says why.
  if (!resumed) return lua_resume(mState, argumentCount);
  if (depth == 0) mCoroutineSlot = lua_gettop(mState) - argumentCount;
  mYieldDepth = 0;
  const int status = lua_resume(mState, argumentCount);
  if (status != 0) {
    mCoroutineSlot = 0;
    return status;
  }
  mYieldDepth = CallDepth();
  return status;
}

int TScript::CallDepth() const {
  lua_Debug ar;
  int depth = 0;
  while (lua_getstack(mState, depth, &ar)) ++depth;
  return depth;
}

bool TScript::Animate() {
  if (!IsYielded()) {
    Stop();
    return true;
  }
  if (Resume(0) != 0) Stop();
  if (!IsYielded()) Stop();
  return true;
}

bool TScript::DeferCall() {
  lua_pop(mState, 1);
  return false;
}

bool TScript::IsYielded() const {
  if (mYieldDepth == 0) return false;
  lua_Debug ar;
  return lua_getstack(mState, mYieldDepth - 1, &ar) && !lua_getstack(mState, mYieldDepth, &ar);
}

void TScript::SetGlobal(const char* name, const char* value) {
  TLuaStackGuard guard(mState);
  lua_pushstring(mState, value);
  LuaSetGlobal(mState, name);
}

TString TScript::PopString() { return LuaPopString(mState); }

double TScript::PopNumber() { return LuaPopNumber(mState); }

bool TScript::PopBool() { return LuaPopBool(mState); }

void TScript::AddPendingDelete(std::unique_ptr<TLuaObjectWrapper> wrapper) {
  mPendingDeletes.push_back(std::move(wrapper));
}

void TScript::DeletePendingWrappers() {
  // Taken out first: a wrapper's destructor never reaches back into the list.
  std::vector<std::unique_ptr<TLuaObjectWrapper>> doomed;
  doomed.swap(mPendingDeletes);
}

TScript* TScript::FromState(lua_State* state) {
  TLuaStackGuard guard(state);
  LuaGetGlobal(state, "_SCRIPT");
  if (!lua_islightuserdata(state, -1)) return nullptr;
  auto* script = static_cast<TScript*>(lua_touserdata(state, -1));
  return LiveScripts().count(script) != 0 ? script : nullptr;
}

void TScript::SetDebugOutRoutine(TDebugOutRoutine routine) {
  gDebugOutRoutine = routine != nullptr ? routine : DiscardDebugOut;
}
