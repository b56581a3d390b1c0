#include "framework/scene/scripting/scriptable.h"

#include <new>
#include <vector>

#include "core/platform/log/content_error.h"
#include "core/platform/log/log.h"
#include "core/platform/script/lua_globals.h"
#include "core/platform/script/script_code.h"
#include "framework/core/binding/lua_binding.h"
#include "framework/core/binding/lua_table.h"
#include "framework/core/binding/lua_utilities.h"
#include "framework/core/binding/lua_value_copy.h"
#include "framework/core/binding/lua_world.h"
#include "framework/core/binding/lua_wrapper.h"
#include "framework/core/binding/script.h"
#include "framework/core/framework_platform.h"
#include "framework/core/services/asset_manager.h"
#include "framework/core/services/hadex.h"
#include "framework/scene/manager/scene_manager.h"
#include "framework/scene/nodes/scene_node.h"
#include "framework/scene/scripts/scene_scripts.h"

IScriptable::~IScriptable() {
  // The node is being destroyed (the parts of a derived class already are):
  // the finalizers that run as its script closes find it gone, as every
  // script does from now on, instead of reaching what is left of it.
  mOwner.ReleaseLuaIdentity();
  mThreads.clear();
  if (mScript) mScript->Destroy();
  mScript.reset();
}

std::shared_ptr<VScript> IScriptable::GetScript() {
  if (!mScript) NewScript();
  return mScript;
}

void IScriptable::NewScript() {
  if (mScript) mScript->Destroy();
  mScript.reset();
  mThreads.clear();
  mScriptDidNotCompile = false;
  const std::shared_ptr<VSceneContext> context = mOwner.GetSceneContext();
  if (!context || !context->platform) {
    Log("Object script of '%s' cannot be made: the node has no task list.", mOwner.GetName().c_str());
    return;
  }
  try {
    mScript = VScript::Create(context->platform->GetTaskList(), mOwner.GetUpdateClock());
    mScriptLackedMemory = false;
  } catch (const std::bad_alloc&) {
    mScriptLackedMemory = true;
    throw;
  }
  lua_State* L = mScript->GetState();
  if (!L) {
    mScript.reset();
    return;
  }
  // Scripts of the node load the packages of the game's world.
  lua_State* gameState = context->core     ? context->core->GetMainState()
                         : context->scenes ? VScript::StateOf(context->scenes->GetScript())
                                           : nullptr;
  if (VLuaWorld* world = gameState ? VLuaWorld::Of(L) : nullptr)
    world->SetParent(VLuaWorld::Find(gameState));
  // The completion report is bound to the node's Lua identity: once the
  // node is gone the call raises an error instead of reaching it.
  mOwner.PushToLua(L);
  lua_pop(L, 1);
  PushBoundClosure(L, "__thread_complete", mOwner.GetLuaId(), [this](lua_State* caller) {
    const TString function = lua_binding::ReadText(caller, 1);
    const TString thread = lua_binding::ReadText(caller, 2);
    ThreadComplete(caller, function, thread, lua_type(caller, 3) == LUA_TBOOLEAN && lua_toboolean(caller, 3));
    return 0;
  });
  LuaSetGlobal(L, "__thread_complete");
  LuaRunEngineText(L, SceneScript("scripts/scriptable.lua"));
  if (!mInclude.IsEmpty()) RunInclude(mInclude);
}

TString IScriptable::SelfFunctionChunk() { return SceneScript("scripts/self.lua"); }

void IScriptable::DefineGetSelf() {
  if (!mScript) return;
  lua_State* L = mScript->GetState();
  PushBoundClosure(L, "GetSelf", mOwner.GetLuaId(), [this](lua_State* caller) { return mOwner.PushSelf(caller); });
  LuaSetGlobal(L, "GetSelf");
}

bool IScriptable::RunInclude(const TString& name) {
  const std::shared_ptr<VSceneContext> context = mOwner.GetSceneContext();
  int status = 0;
  const std::shared_ptr<TScriptCode> code =
      context && context->assets
          ? TScriptCode::FromAsset(context->assets->LoadScript(name, TString(), &status))
          : TScriptCode::Load(name, TString(), nullptr, &status);
  if (!code) {
    // A file that does not compile was named as it was compiled; one that
    // cannot be read (not there, a folder) is named here, once for the file
    // however many nodes include it. Either way a function the node's
    // script lacks from then on is not named again in other words.
    if (status == LUA_ERRFILE)
      ReportContentError(ContentError{
          name, 0, 0,
          TString::Format(
              "the script that node '%s' includes cannot be read (the file is not there, "
              "or is no file)",
              mOwner.GetName().c_str())});
    if (status == LUA_ERRSYNTAX || status == LUA_ERRFILE) NoteScriptDidNotCompile();
    Log("Object script of '%s' could not load '%s'.", mOwner.GetName().c_str(), name.CStr());
    return false;
  }
  const std::shared_ptr<VScript> script = GetScript();
  return script && script->RunBuffer(code->GetChunk(), code->GetSize());
}

void IScriptable::ReadScriptDescription(const VLuaTable& description) {
  const TString name = description.GetString("include", TString());
  if (!name.IsEmpty() && !(name == mInclude)) {
    mInclude = TString();
    // Made before the include is recorded, so that a new script does not
    // run it a second time.
    GetScript();
    RunInclude(name);
    mInclude = name;
  }
  if (!mScript || !description.HasField("play")) return;
  std::shared_ptr<VLuaTable> play = description.GetTable("play", false);
  if (!play) {
    StartPlayThread(description.GetString("play", TString()), 0);
    return;
  }
  int32_t count = 0;
  std::shared_ptr<VLuaWrapper> key;
  std::shared_ptr<VLuaWrapper> value;
  while (play->Next(&key, &value)) {
    if (!key || !key->IsNumber() || !(key->ToNumber() > 1)) continue;
    if (!PushWrapper(value)) lua_pushnil(mScript->GetState());
    ++count;
  }
  StartPlayThread(play->GetStringAt(1, TString()), count);
}

// Threads.

std::shared_ptr<VScript> IScriptable::PrepareThread(const TString& function, const TString& threadName) {
  if (!mScript) return {};
  if (!threadName.IsEmpty()) {
    if (auto it = mThreads.find(threadName.CStr()); it != mThreads.end() && it->second)
      mScript->KillThread(it->second);
  }
  std::shared_ptr<VScript> thread = mScript->NewThread();
  if (!thread) return {};
  lua_State* C = thread->GetState();
  // A named thread is found by its name until it is killed, also after it
  // ended (in an error: a normal end kills it).
  if (!threadName.IsEmpty()) {
    mThreads[threadName.CStr()] = C;
    thread->MarkKeptByName();
  }
  LuaGetGlobal(C, "__do_thread");
  lua_pushlstring(C, function.CStr(), function.Length());
  lua_pushlstring(C, threadName.CStr(), threadName.Length());
  return thread;
}

bool IScriptable::ScriptDefines(lua_State* C, const TString& function) {
  LuaLookUpGlobal(C, {function.CStr(), function.Length()});
  const bool defined = lua_isfunction(C, -1);
  lua_pop(C, 1);
  return defined;
}

bool IScriptable::LaunchThread(const std::shared_ptr<VScript>& thread, int32_t argumentCount,
                               const TString& function, const TString& threadName,
                               const ContentError& caller) {
  lua_State* C = thread->GetState();
  // A function the script lacks makes the thread fail at a line of the
  // built-in chunk, which names neither the node nor any file of the game:
  // it is named here instead, at the file that should define it (the
  // node's "include") or at the script that asked for it, with the node.
  // The thread then fails as it would, without being named again.
  if (!ScriptDefines(C, function)) {
    // A script of the node that did not compile, named already, is the
    // likely cause: it is not said again as a function not found.
    if (!mScriptDidNotCompile) {
      ContentError missing = caller;
      if (missing.file.IsEmpty()) missing = ContentError{ScriptFileName(), 0, 0, TString()};
      missing.reason =
          TString::Format("Function %s not found. The script of node '%s' does not define it.",
                          function.CStr(), mOwner.GetName().c_str());
      ReportContentError(missing);
    }
    if (thread->ResumeCoroutine(argumentCount + 2) == 0) return true;
  } else if (thread->ResumeReportingError(argumentCount + 2) == 0) {
    // A failing run is said here as at every later resume of the thread.
    return true;
  }
  Log("Object script thread '%s' of '%s' did not start.", function.CStr(), mOwner.GetName().c_str());
  ForgetThread(threadName, C);
  if (mScript) mScript->KillThread(C);
  return false;
}

std::shared_ptr<VScript> IScriptable::StartThread(const TString& function, int32_t argumentCount,
                                                  const TString& threadName) {
  std::shared_ptr<VScript> thread = PrepareThread(function, threadName);
  if (!thread) return {};
  if (argumentCount > 0) lua_xmove(mScript->GetState(), thread->GetState(), argumentCount);
  return LaunchThread(thread, argumentCount, function, threadName) ? thread : nullptr;
}

void IScriptable::ForgetThread(const TString& name, lua_State* state) {
  auto it = mThreads.find(name.CStr());
  if (it != mThreads.end() && it->second == state) mThreads.erase(it);
}

void IScriptable::ThreadComplete(lua_State* L, const TString& function, const TString& threadName, bool ok) {
  // The node may be released by what its completion runs; keep it until
  // this call ends.
  const std::shared_ptr<VSceneNode> keepAlive = mOwner.weak_from_this().lock();
  if (ok) OnThreadComplete(function, threadName);
  // A thread started under the same name meanwhile (a play function that
  // restarts itself on completion) keeps its record.
  ForgetThread(threadName, L);
  if (mScript) mScript->KillThread(L);
}

void IScriptable::OnThreadComplete(const TString& function, const TString& threadName) {
  if (threadName == kPlayThread) OnPlayComplete(function);
}

void IScriptable::KillThread(const TString& name) {
  if (!mScript) return;
  auto it = mThreads.find(name.CStr());
  if (it == mThreads.end()) return;
  lua_State* state = it->second;
  mThreads.erase(it);
  if (state) mScript->KillThread(state);
}

void IScriptable::KillAllThreads() {
  if (!mScript) return;
  mScript->KillAllThreads();
  mThreads.clear();
}

std::shared_ptr<VScript> IScriptable::GetThread(const TString& name) {
  if (!mScript) return {};
  auto it = mThreads.find(name.CStr());
  return it == mThreads.end() || !it->second ? nullptr : mScript->GetThread(it->second);
}

void IScriptable::StartPlayThread(const TString& function, int32_t argumentCount) {
  const std::shared_ptr<VScript> script = GetScript();
  if (!script) return;
  lua_State* L = script->GetState();
  lua_pushlstring(L, function.CStr(), function.Length());
  LuaSetGlobal(L, kPlayFunction);
  StartThread(function, argumentCount, kPlayThread);
}

bool IScriptable::HasThread(const TString& name) const {
  auto it = mThreads.find(name.CStr());
  return it != mThreads.end() && it->second != nullptr;
}

bool IScriptable::IsPlaying() {
  const std::shared_ptr<VScript> thread = GetThread(kPlayThread);
  return thread && thread->CoroutineActive();
}

bool IScriptable::IsPlayThreadState(lua_State* L) const {
  auto it = mThreads.find(kPlayThread);
  return it != mThreads.end() && it->second == L;
}

void IScriptable::SetScriptClock(TClock* clock) {
  if (mScript) mScript->SetUpdateClock(clock);
}

// Argument pushers.

bool IScriptable::PushMappable(ILuaMappable* object) {
  if (!mScript || !object) return false;
  object->PushToLua(mScript->GetState());
  return true;
}

bool IScriptable::PushWrapper(const std::shared_ptr<VLuaWrapper>& value) {
  if (!mScript || !value) return false;
  return value->Push(mScript->GetState());
}

bool IScriptable::PushBool(bool value) {
  if (!mScript) return false;
  lua_pushboolean(mScript->GetState(), value);
  return true;
}

bool IScriptable::PushNumber(double value) {
  if (!mScript) return false;
  lua_pushnumber(mScript->GetState(), value);
  return true;
}

bool IScriptable::PushString(const TString& value) {
  if (!mScript) return false;
  lua_pushlstring(mScript->GetState(), value.CStr(), value.Length());
  return true;
}
