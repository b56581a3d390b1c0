#include "framework/core/binding/script.h"

#include <algorithm>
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
// The root's update that lets go of ended threads.
const char kLetGo[] = "letgo";
// A root looks at every thread it holds once it holds this many, and then
// whenever it holds twice as many as after its last look.
constexpr size_t kFirstFullLook = 64;

// Counts a resume under way for as long as it lives.
class ResumeUnderway {
 public:
  explicit ResumeUnderway(int& count) : mCount(count) { ++mCount; }
  ~ResumeUnderway() { --mCount; }
  ResumeUnderway(const ResumeUnderway&) = delete;
  ResumeUnderway& operator=(const ResumeUnderway&) = delete;

 private:
  int& mCount;
};

}  // namespace

// Every method of a thread's Lua objects keeps it (in any world, however a
// script holds the object or a method of it): it goes with the last of
// them, when the collector has found that no script can reach the thread
// any more, and asks the thread's root to look at the thread.
class VScript::ReachToken {
 public:
  explicit ReachToken(std::weak_ptr<VScript> thread) : mThread(std::move(thread)) {}
  ~ReachToken() {
    if (const std::shared_ptr<VScript> thread = mThread.lock()) thread->AskToBeLetGo();
  }
  ReachToken(const ReachToken&) = delete;
  ReachToken& operator=(const ReachToken&) = delete;

 private:
  std::weak_ptr<VScript> mThread;
};

VScript::VScript(PrivateTag, TTaskList& tasks, TClock* clock, lua_State* parentState)
    : IUpdateable(tasks), mClock(clock) {
  if (!parentState) {
    Open();
    return;
  }
  lua_State* thread = lua_newthread(parentState);
  if (lua_type(parentState, -1) == LUA_TTHREAD) {
    mState = thread;
    mRootKey = thread;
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
  if (mIsThread) {
    LetGoOfCoroutine();
  } else if (mState) {
    mLetGoRequests.clear();
    const auto threads = std::move(mThreads);
    mThreads.clear();
    for (const auto& [state, thread] : threads) {
      thread->mParent.reset();
      thread->mKeeper.reset();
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
  // A thread that ends itself (Die, its Destroy) or is ended by another
  // thread stays with its root while a script holds it.
  if (mIsThread && !weak_from_this().expired()) AskToBeLetGo();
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

bool VScript::RunBuffer(const char* text, size_t length, TString* errorOut, bool* compiledOut) {
  if (compiledOut) *compiledOut = false;
  if (!mState) return false;
  const int base = lua_gettop(mState);
  const TString name = TString::FromBytes(text, length);
  int status = luaL_loadbuffer(mState, text, length, name.CStr());
  if (compiledOut) *compiledOut = status == 0;
  if (status == 0 && lua_isfunction(mState, -1)) status = LuaPCall(mState, 0, 1, true);
  return FinishRun(base, status, errorOut);
}

bool VScript::RunString(const TString& text, TString* errorOut, bool* compiledOut) {
  return RunBuffer(text.CStr(), text.Length(), errorOut, compiledOut);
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
  // A loop that makes threads and never yields keeps no more of them than
  // it holds.
  LetGoOfEndedThreads();
  auto thread = std::make_shared<VScript>(PrivateTag{}, GetTaskList(), mClock, mState);
  if (!thread->mIsThread) return nullptr;
  thread->mParent = weak_from_this();
  thread->mKeeper = thread->mParent;
  std::shared_ptr<VScript>& entry = mThreads[thread->mState];
  if (entry) entry->mKeeper.reset();
  entry = thread;
  return thread;
}

void VScript::GetThreads(std::vector<std::shared_ptr<VScript>>& out) const {
  for (const auto& [state, thread] : mThreads) out.push_back(thread);
}

std::shared_ptr<VScript> VScript::GetThread(lua_State* state) const {
  const auto it = mThreads.find(state);
  return it == mThreads.end() ? nullptr : it->second;
}

std::shared_ptr<const void> VScript::ReachOfLuaObjects() {
  std::shared_ptr<const void> reach = mReach.lock();
  if (!reach) {
    reach = std::make_shared<ReachToken>(weak_from_this());
    mReach = reach;
  }
  return reach;
}

void VScript::LetGoOfCoroutine() {
  // A destroyed thread its root still holds keeps its coroutine: no new
  // coroutine can then take the coroutine's state, by which the root and the
  // names of its owner know the thread, before the root let go of it.
  if (mCoroutine && !mKeeper.expired()) {
    mKeptCoroutine = std::move(mCoroutine);
    return;
  }
  std::shared_ptr<VLuaWrapper> handle =
      mCoroutine ? std::move(mCoroutine) : std::move(mKeptCoroutine);
  mCoroutine.reset();
  mKeptCoroutine.reset();
  if (!handle) return;
  // The handle is all that keeps a coroutine we resume from the collector:
  // one that runs under a resume of ours (it ends itself, or the thread it
  // resumed ends it) is let go when that resume returns. One that runs no
  // code (it ended, never started, waits in a yield to us, or waits while
  // its world runs nothing) is let go at once, so that threads made and
  // ended in a loop that never yields keep nothing. One that may run some
  // other way is let go on the next pass.
  if (mResumesUnderway > 0) {
    mCoroutineAfterRun = std::move(handle);
    return;
  }
  lua_Debug frame;
  if (mYieldedToUs || lua_getstack(mRootKey, 0, &frame) == 0 || !lua_isrunning(mRootKey)) return;
  GetTaskList().Add(std::make_unique<VSafeCloseState>(std::move(handle)));
}

bool VScript::MayBeLetGo() const {
  return mResumesUnderway == 0 && !mKeptByName && mReach.expired() && !CoroutineActive();
}

void VScript::AskToBeLetGo() {
  if (!mIsThread) return;
  const std::shared_ptr<VScript> root = mKeeper.lock();
  if (!root || !root->mState) return;
  // Memory running out only puts the letting go off until the root next
  // looks at all its threads.
  try {
    root->mLetGoRequests.push_back({mRootKey, weak_from_this()});
    const VUpdateTask* look = root->FindUpdate(kLetGo);
    if (!look || !look->IsScheduled()) root->StartUpdate(kLetGo, 0, false);
  } catch (const std::bad_alloc&) {
  }
}

void VScript::LetGoOfEndedThreads() {
  if (mIsThread || !mState) return;
  // Taken out of the map first and destroyed after, so that whatever
  // destroying them runs finds the map whole.
  std::vector<std::shared_ptr<VScript>> ended;
  const std::vector<LetGoRequest> requests = std::move(mLetGoRequests);
  mLetGoRequests.clear();
  for (const LetGoRequest& request : requests) {
    const std::shared_ptr<VScript> thread = request.thread.lock();
    const auto entry = mThreads.find(request.key);
    if (!thread || entry == mThreads.end() || entry->second != thread || !thread->MayBeLetGo())
      continue;
    ended.push_back(thread);
    mThreads.erase(entry);
  }
  // A thread that ended without asking (resumed by the language's own
  // coroutine functions) is found here.
  if (mThreads.size() >= std::max(kFirstFullLook, 2 * mThreadsAfterLastLook)) {
    for (auto entry = mThreads.begin(); entry != mThreads.end();) {
      if (entry->second->MayBeLetGo()) {
        ended.push_back(entry->second);
        entry = mThreads.erase(entry);
      } else {
        ++entry;
      }
    }
    mThreadsAfterLastLook = mThreads.size();
  }
  for (const std::shared_ptr<VScript>& thread : ended) {
    thread->mParent.reset();
    thread->mKeeper.reset();
    thread->Destroy();
  }
}

void VScript::KillAllThreads() {
  const auto threads = std::move(mThreads);
  mThreads.clear();
  for (const auto& [state, thread] : threads) {
    thread->mParent.reset();
    thread->mKeeper.reset();
    thread->Destroy();
  }
}

void VScript::KillThread(lua_State* state) {
  const auto it = mThreads.find(state);
  if (it == mThreads.end()) return;
  const std::shared_ptr<VScript> thread = it->second;  // alive until the end of this call
  mThreads.erase(it);
  thread->mParent.reset();
  thread->mKeeper.reset();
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
  int status = 0;
  {
    // Not let go (by a finalizer that makes a thread while the error is
    // read) before the error is kept.
    const ResumeUnderway underway(mResumesUnderway);
    mYieldedToUs = false;
    status = lua_resume(state, nargs);
    lua_Debug frame;
    mYieldedToUs = status == 0 && lua_getstack(state, 0, &frame) != 0;
    // A script that ended itself in the run (a thread killed, or started
    // again under its name, then failing) is destroyed, but its state lives
    // on until the run has returned (its closing waits while it runs): its
    // error is still read there.
    if (status != 0) {
      const TString error = TSettingsStore::Global().IsEnabled("vlua_traceback")
                                ? LuaErrorWithTraceback(state, -1)
                                : LuaErrorText(state, -1);
      lua_pop(state, 1);
      if (mState) SetLastError(error);
      if (errorOut)
        *errorOut = error.IsEmpty() ? TString("(error object is an empty text)") : error;
    }
  }
  // Destroyed in its own run: the coroutine runs no more.
  mCoroutineAfterRun.reset();
  if (status != 0) mEndedInError = true;
  if (mIsThread && !CoroutineActive()) AskToBeLetGo();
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
  if (name == kLetGo) {
    // Fires once per request; the next request arms it again.
    if (VUpdateTask* look = FindUpdate(kLetGo)) look->TAnimTask::Stop();
    LetGoOfEndedThreads();
    return true;
  }
  if (!(name == kResume)) return false;
  Pause();
  // Nobody waits for this resume to take its error: the world says it.
  if (CoroutineActive())
    ResumeReportingError(0);
  else
    AskToBeLetGo();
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
