#include "framework/core/binding/script.h"

#include <new>

#include "core/platform/log/script_error_log.h"
#include "core/platform/script/lua_globals.h"
#include "core/platform/script/lua_values.h"
#include "core/platform/settings/settings_store.h"
#include "framework/core/binding/lua_package.h"
#include "framework/core/binding/lua_utilities.h"
#include "framework/core/binding/lua_value_copy.h"
#include "framework/core/binding/lua_world.h"
#include "framework/core/binding/lua_wrapper.h"
#include "framework/core/binding/safe_close_state.h"
#include "lua/lauxlib.h"
#include "lua/lualib.h"

namespace {

const char kResume[] = "resume";

}  // namespace

VScript::VScript(PrivateTag, TTaskList& tasks, TClock* clock, lua_State* parentState)
    : IUpdateable(tasks), mClock(clock) {
  if (!parentState) {
    Open();
    return;
  }
  lua_State* thread = lua_newthread(parentState);
  if (lua_type(parentState, -1) == LUA_TTHREAD) {
    mState = thread;
    mCoroutine = VLuaWrapper::FromStack(parentState);
    JoinWorld();
    mIsThread = true;
  } else {
    lua_pop(parentState, 1);
  }
}

std::shared_ptr<VScript> VScript::Create(TTaskList& tasks, TClock* clock) {
  return std::make_shared<VScript>(PrivateTag{}, tasks, clock, nullptr);
}

VScript::~VScript() {
  if (mState) Destroy();
}

void VScript::Open() {
  if (mState) Destroy();
  mState = lua_open();
  if (mState == nullptr) throw std::bad_alloc();
  // Only memory can fail in the set-up.
  if (lua_cpcall(mState, &VScript::SetUpState, this) != 0) {
    Destroy();
    throw std::bad_alloc();
  }
}

int VScript::SetUpState(lua_State* L) {
  auto* script = static_cast<VScript*>(lua_touserdata(L, 1));
  lua_settop(L, 0);
  lua_pushlightuserdata(L, L);
  lua_rawseti(L, LUA_REGISTRYINDEX, 1);
  script->JoinWorld();
  luaopen_base(L);
  luaopen_table(L);
  luaopen_string(L);
  luaopen_math(L);
  lua_settop(L, 0);
  script->RegisterGlobals();
  OpenPackageTable(L);
  return 0;
}

void VScript::JoinWorld() {
  VLuaWorld* world = VLuaWorld::Of(mState);
  if (!world) return;
  world->AddScript(mState, this);
  mWorld = world->GetWeak();
}

void VScript::Destroy() {
  if (const std::shared_ptr<VLuaWorld> world = mWorld.lock(); world && mState)
    world->RemoveScript(mState);
  mWorld.reset();
  if (mCoroutine) {
    // A coroutine that runs no code (it ended, never started, or waits while
    // its world runs nothing) is let go at once, so that threads made and
    // ended in a loop that never yields keep nothing; one that may be
    // running now is let go on the next pass.
    if (CoroutineActive() && lua_isrunning(mState))
      GetTaskList().Add(std::make_unique<VSafeCloseState>(std::move(mCoroutine)));
    mCoroutine.reset();
  } else if (mState) {
    const auto threads = std::move(mThreads);
    mThreads.clear();
    for (const auto& [state, thread] : threads) {
      thread->mParent.reset();
      thread->Destroy();
    }
    VLuaWrapper::InvalidateRootState(mState);
    // A state whose code runs now (it may be ending itself from inside one
    // of its calls) is closed on the next pass; any other at once, so that
    // worlds made and let go in a loop that never yields keep nothing.
    if (lua_isrunning(mState))
      GetTaskList().Add(std::make_unique<VSafeCloseState>(mState));
    else
      lua_close(mState);
  }
  StopUpdate(TString());
  mState = nullptr;
  mParent.reset();
}

lua_State* VScript::GetMainState() const {
  if (!mIsThread) return mState;
  if (!mState) return nullptr;
  lua_rawgeti(mState, LUA_REGISTRYINDEX, 1);
  auto* root = static_cast<lua_State*>(lua_touserdata(mState, -1));
  lua_pop(mState, 1);
  return root;
}

std::shared_ptr<VScript> VScript::FindByState(lua_State* state) {
  const VLuaWorld* world = VLuaWorld::Find(state);
  VScript* script = world ? world->FindScript(state) : nullptr;
  if (!script || script->GetState() != state) return nullptr;
  return script->weak_from_this().lock();
}

TString VScript::GetLastError() const {
  if (!mState) return TString("");
  LuaGetGlobal(mState, "gLastError");
  TString text = LuaToText(mState, -1);
  lua_pop(mState, 1);
  return text;
}

void VScript::SetLastError(const TString& text) {
  if (!mState) return;
  lua_pushlstring(mState, text.CStr(), text.Length());
  LuaSetGlobal(mState, "gLastError");
}

bool VScript::Fail(TString* errorOut) {
  const TString error = LuaErrorMessageText(mState, -1);
  lua_pop(mState, 1);
  if (errorOut) *errorOut = error;
  SetLastError(error);
  return false;
}

bool VScript::CallFunction(int nargs, int nresults, TString* errorOut) {
  if (!mState) return false;
  if (LuaPCall(mState, nargs, nresults, true) != 0) return Fail(errorOut);
  return true;
}

bool VScript::FinishRun(int base, int status, TString* errorOut) {
  if (status != 0) return Fail(errorOut);
  if (CoroutineActive()) {
    // Called from inside the world's running code: only drop the result.
    lua_settop(mState, base);
    return true;
  }
  if (lua_isfunction(mState, -1)) {
    // A chunk that answers a function starts it as the state's coroutine;
    // a caller that takes no error text has its error said.
    const int resumed = errorOut ? ResumeCoroutine(0) : ResumeReportingError(0);
    if (resumed != 0) {
      if (errorOut) *errorOut = GetLastError();
      if (mState && !CoroutineActive()) lua_settop(mState, base);
      return false;
    }
  }
  if (mState && !CoroutineActive()) lua_settop(mState, base);
  return true;
}

bool VScript::RunBuffer(const char* text, size_t length, TString* errorOut) {
  if (!mState) return false;
  const int base = lua_gettop(mState);
  const TString name = TString::FromBytes(text, length);
  int status = luaL_loadbuffer(mState, text, length, name.CStr());
  if (status == 0 && lua_isfunction(mState, -1)) status = LuaPCall(mState, 0, 1, true);
  return FinishRun(base, status, errorOut);
}

bool VScript::RunString(const TString& text, TString* errorOut) {
  return RunBuffer(text.CStr(), text.Length(), errorOut);
}

bool VScript::LoadFile(const TString& path, TString* errorOut) {
  if (!mState) return false;
  const int base = lua_gettop(mState);
  int status = LuaLoadScriptFile(mState, path);
  if (status == LUA_ERRFILE) {
    const TString error = TString::Format("Failed to load script file: %s", path.CStr());
    if (errorOut) *errorOut = error;
    SetLastError(error);
    return false;
  }
  if (status == 0) status = LuaPCall(mState, 0, 1, true);
  return FinishRun(base, status, errorOut);
}

std::shared_ptr<VScript> VScript::NewThread() {
  if (mIsThread) {
    const std::shared_ptr<VScript> parent = mParent.lock();
    return parent ? parent->NewThread() : nullptr;
  }
  if (!mState) return nullptr;
  auto thread = std::make_shared<VScript>(PrivateTag{}, GetTaskList(), mClock, mState);
  if (!thread->mIsThread) return nullptr;
  thread->mParent = weak_from_this();
  mThreads[thread->mState] = thread;
  return thread;
}

void VScript::GetThreads(std::vector<std::shared_ptr<VScript>>& out) const {
  for (const auto& [state, thread] : mThreads) out.push_back(thread);
}

std::shared_ptr<VScript> VScript::GetThread(lua_State* state) const {
  const auto it = mThreads.find(state);
  return it == mThreads.end() ? nullptr : it->second;
}

void VScript::KillAllThreads() {
  const auto threads = std::move(mThreads);
  mThreads.clear();
  for (const auto& [state, thread] : threads) {
    thread->mParent.reset();
    thread->Destroy();
  }
}

void VScript::KillThread(lua_State* state) {
  const auto it = mThreads.find(state);
  if (it == mThreads.end()) return;
  const std::shared_ptr<VScript> thread = it->second;  // alive until the end of this call
  mThreads.erase(it);
  thread->mParent.reset();
  thread->Destroy();
}

bool VScript::CoroutineActive() const {
  if (!mState) return false;
  lua_Debug frame;
  return lua_getstack(mState, 0, &frame) != 0;
}

int VScript::ResumeCoroutine(int nargs) { return ResumeCapturingError(nargs, nullptr); }

int VScript::ResumeReportingError(int nargs) {
  // The object may be destroyed by the code it runs; keep it until it has
  // said how the run ended.
  const std::shared_ptr<VScript> self = weak_from_this().lock();
  // A thread's errors are said by its root's reporter, taken before the
  // run: a thread that ends itself in it (killed, or started again under
  // its name) loses its tie to the root.
  const std::shared_ptr<VScript> parent = mIsThread ? mParent.lock() : nullptr;
  const ErrorReporter report = parent ? parent->mErrorReporter : mErrorReporter;
  TString error;
  const int status = ResumeCapturingError(nargs, &error);
  if (error.IsEmpty()) return status;
  if (report)
    report(error);
  else
    ScriptErrorLog::Global().Add(error);
  return status;
}

int VScript::ResumeCapturingError(int nargs, TString* errorOut) {
  if (!mState) return kStatusNoState;
  // The object may be destroyed by the code it runs; keep it until the end.
  const std::shared_ptr<VScript> self = weak_from_this().lock();
  lua_State* state = mState;
  const int status = lua_resume(state, nargs);
  // A script that ended itself in the run (a thread killed, or started
  // again under its name, then failing) is destroyed, but its state lives
  // on until the next pass (its closing waits while it runs): its error is
  // still read there.
  if (status != 0) {
    const TString error = TSettingsStore::Global().IsEnabled("vlua_traceback")
                              ? LuaErrorWithTraceback(state, -1)
                              : LuaErrorText(state, -1);
    lua_pop(state, 1);
    if (mState) SetLastError(error);
    if (errorOut) *errorOut = error.IsEmpty() ? TString("(error object is not a string)") : error;
  }
  if (status != 0) mEndedInError = true;
  return status;
}

void VScript::ForceResume() { StartUpdate(kResume, 0, false); }

void VScript::SetDelay(int32_t ms, bool repeat) {
  mDelay = ms;
  VUpdateTask* task = FindUpdate(kResume);
  if (!task) return;
  const bool unscheduled = task->GetTimeSinceDue() == -1;
  task->Schedule(ms, repeat, true, false);
  if (unscheduled) task->TAnimTask::Stop();
}

void VScript::DisarmResume() {
  if (VUpdateTask* task = FindUpdate(kResume)) task->TAnimTask::Stop();
}

bool VScript::ResumeArmed() const {
  const VUpdateTask* task = FindUpdate(kResume);
  return task != nullptr && task->IsScheduled();
}

void VScript::Pause() {
  VUpdateTask* task = FindUpdate(kResume);
  if (!task) task = StartUpdate(kResume, static_cast<uint32_t>(mDelay), false);
  task->TAnimTask::Stop();
}

void VScript::SetUpdateClock(TClock* clock) {
  mClock = clock;
  IUpdateable::SetUpdateClock(clock);
  for (const auto& [state, thread] : mThreads) thread->SetUpdateClock(clock);
}

bool VScript::Update(const TString& name, uint32_t now, uint32_t sinceLast, uint32_t sinceStart) {
  if (!(name == kResume)) return false;
  Pause();
  // Nobody waits for this resume to take its error: the world says it.
  if (CoroutineActive()) ResumeReportingError(0);
  return true;
}

VScript* VScript::ObjectOfCallingState(lua_State* L) {
  VScript* root = WorldRoot(L);
  if (!root) return nullptr;
  if (L == root->mState) return root;
  const auto thread = root->mThreads.find(L);
  if (thread == root->mThreads.end() || thread->second->mState != L) return nullptr;
  return thread->second.get();
}

VScript* VScript::WorldRoot(lua_State* L) {
  const VLuaWorld* world = VLuaWorld::Find(L);
  VScript* root = world ? world->FindScript(LuaRootState(L)) : nullptr;
  return root && !root->mIsThread ? root : nullptr;
}
