#include "framework/scene/manager/scene_manager.h"

#include <algorithm>

#include "core/platform/log/log.h"
#include "core/platform/script/lua_globals.h"
#include "core/platform/script/lua_values.h"
#include "core/platform/settings/settings_store.h"
#include "framework/core/binding/lua_utilities.h"
#include "framework/core/binding/lua_utility_globals.h"
#include "framework/core/binding/lua_wrapper.h"
#include "framework/core/binding/script.h"
#include "framework/core/services/color_package.h"
#include "framework/scene/drawing/scene_renderer.h"
#include "framework/scene/drawing/scene_window_pass.h"
#include "framework/scene/nodes/scene_spider.h"
#include "lua/lauxlib.h"
#include "lua/lualib.h"

namespace {

// The platform's redraw request, which the core object passes on untouched.
constexpr int32_t kRedrawEvent = 15;

const char kModalReturn[] = "__gModalReturn";
const char kHoverUpdate[] = "hover";
const char kTickUpdate[] = "tick";

// Pushes __gModalReturn and clears it: where the game keeps it through its
// globals' metatable, there. Unset is its usual state, which a guard on the
// globals may refuse to read: that is no fault.
void TakeModalReturn(lua_State* L) {
  const bool throughMetatable = LuaLookUpGlobal(L, kModalReturn, LuaLookUpFault::kSilent);
  lua_pushnil(L);
  if (throughMetatable) {
    LuaAssignGlobal(L, kModalReturn);
  } else {
    LuaSetGlobal(L, kModalReturn);
  }
}

}  // namespace

VSceneManager::ScreenInvalidator::ScreenInvalidator(std::weak_ptr<bool> screenInvalid)
    : mScreenInvalid(std::move(screenInvalid)) {
  Schedule(kInvalidateIntervalMs, true, true, false);
}

bool VSceneManager::ScreenInvalidator::Animate() {
  const std::shared_ptr<bool> flag = mScreenInvalid.lock();
  if (!flag) return false;
  *flag = true;
  return true;
}

VSceneManager::VSceneManager(IFrameworkPlatform& platform, ISceneRenderer& renderer, TSettingsStore& settings)
    : IUpdateable(platform.GetTaskList()), mPlatform(platform), mRenderer(renderer), mSettings(settings) {
  mOverlay = VSceneModal::CreateShared(&mPlatform);
  GetScript();
  mOverlay->SetActive(true);
  platform.GetTaskList().Add(std::make_unique<ScreenInvalidator>(mScreenInvalid));
}

VSceneManager::~VSceneManager() {
  mLifetime.reset();
  // The main script may outlive the manager (others hold it): its errors
  // go to the script error log from now on.
  if (mMainScript) mMainScript->SetErrorReporter({});
  mWatchedRuns.clear();  // its threads go before the world they run in
  for (std::shared_ptr<VScript>& thread : mThreads) DestroyThread(thread);
  mThreads.clear();
  mMainScript.reset();
  mOverlay.reset();
  mModals.clear();
  StopUpdate(TString());
}

std::shared_ptr<VScript> VSceneManager::GetScript() {
  if (mMainScript) return mMainScript;
  mMainScript = VScript::Create(GetTaskList());
  // An error of the main world's coroutines that no caller takes (a command
  // thread resumed by the tick, by its own timer or by an effect's end, a
  // thread of NewThread after its first wait) is said as a command's is.
  mMainScript->SetErrorReporter([this](const TString& error) { ReportError(error, TString()); });
  lua_State* L = mMainScript->GetState();
  luaopen_io(L);
  luaopen_debug(L);
  lua_settop(L, 0);
  LuaGetGlobal(L, "coroutine");
  if (lua_istable(L, -1)) {
    lua_pushstring(L, "yield");
    lua_rawget(L, -2);
    mPlainYield = lua_tocfunction(L, -1);
  }
  lua_settop(L, 0);
  // The script only defines functions: the globals below do not exist yet.
  mMainScript->LoadFile(kScriptPath, &mScriptError);
  RegisterGlobals(L);
  mThreads.push_back(nullptr);
  RegisterLuaUtilityGlobals(L, nullptr);
  OpenColorPackage(L);
  lua_settop(L, 0);
  return mMainScript;
}

bool VSceneManager::HandleMessage(const TPlatformEvent& event) {
  if (event.type == PlatformEventType::kTick) {
    OnTick();
    CheckWatchedRuns();
    return false;
  }
  if (static_cast<int32_t>(event.type) == kRedrawEvent) {
    Render();
    return false;
  }
  const bool delivered = mInput.HandleInputEvent(event);
  KeepTimedInputUpdates();
  return delivered;
}

void VSceneManager::KeepTimedInputUpdates() {
  if (mInput.GetOverNode() && !IsUpdating(kHoverUpdate)) StartUpdate(kHoverUpdate, kHoverIntervalMs, false);
  if (mInput.GetPressedNode() && !IsUpdating(kTickUpdate)) StartUpdate(kTickUpdate, kHoverIntervalMs, false);
}

void VSceneManager::OnTick() {
  const bool resumedCurrent = ResumeClosedLayerWaiters();
  const std::shared_ptr<VScript> current = GetCurrentThread();
  // A layer's thread that yielded with the language's own coroutine.yield
  // (which nothing else resumes) goes on now, as the base level's does on
  // every tick; one that waits for its time, a layer or an effect is left
  // to what it waits for.
  const bool layerThreadBusy =
      !mModals.empty() && current && current->CoroutineActive() && !SuspendedInPlainYield(current);
  if (resumedCurrent)
    mResumeLowerLevel = false;
  else if (mResumeLowerLevel || !layerThreadBusy)
    ProcessCommandQueue();
  if (*mScreenInvalid || mDrawingHeldBack) Render();
}

void VSceneManager::Render() {
  *mScreenInvalid = false;
  mDrawingHeldBack = !mPlatform.IsActive() && mPlatform.GetTime() - mLastDrawTime <= kBackgroundDrawIntervalMs;
  if (mDrawingHeldBack) return;
  mPlatform.GetTaskList().Run(TTaskPass::kBeforeDraw);
  if (!mRenderer.BeginDraw()) {
    mLastDrawTime = mPlatform.GetTime();
    return;
  }
  // Drawing may run scripts that change the stack: draw from a snapshot,
  // each layer kept alive until the pass is over.
  const std::vector<ModalPtr> layers = mModals;
  if (mTopModalOnly) {
    if (!layers.empty()) DrawLayer(*layers.back());
  } else {
    for (const ModalPtr& layer : layers) {
      if (layer->IsVisible()) DrawLayer(*layer);
    }
  }
  const ModalPtr overlay = mOverlay;
  DrawLayer(*overlay);
  if (mAfterOverlay) mAfterOverlay(mRenderer);
  mRenderer.EndDraw();
  mLastDrawTime = mPlatform.GetTime();
}

void VSceneManager::DrawLayer(VSceneModal& modal) { modal.Render(mRenderer); }

bool VSceneManager::Update(const TString& name, uint32_t now, uint32_t sinceLast, uint32_t sinceStart) {
  (void)now;
  (void)sinceStart;
  if (name == kHoverUpdate) return mInput.OnHover(sinceLast);
  if (name == kTickUpdate) return mInput.OnDownTick(sinceLast);
  return false;
}

bool VSceneManager::SendSceneEvent(const NodePtr& node, const VSceneEvent& event) {
  return mInput.SendSceneEvent(node, event);
}

VSceneManager::NodePtr VSceneManager::GetTopModalFocus() {
  const ModalPtr top = GetTopModal();
  return top ? top->GetFocus() : nullptr;
}

void VSceneManager::ClearPointerNodes() {
  mInput.ClearOverNode(true);
  mInput.ClearDownNode(true);
}

// The modal stack.

void VSceneManager::PushModal(const ModalPtr& modal) {
  if (!modal) return;
  if (!mModals.empty()) mModals.back()->SetActive(false);
  mModals.push_back(modal);
  modal->SetActive(true);
  mThreads.push_back(nullptr);
  ClearPointerNodes();
}

void VSceneManager::DestroyThread(std::shared_ptr<VScript>& thread) {
  if (!thread) return;
  // The thread may be the one running now: its Lua state is closed later,
  // from the task list, never under the running code.
  lua_State* state = thread->GetState();
  if (state && mMainScript) {
    mMainScript->KillThread(state);
  }
  thread->Destroy();
  thread.reset();
}

bool VSceneManager::PopTopLevel(lua_State* by) {
  const ModalPtr top = mModals.back();  // kept until the level is gone
  top->SetActive(false);
  mModals.pop_back();
  TakeFailure(top);  // a layer's note goes with it
  const bool waited = ReleaseWaiters(top, mModals.size(), by);
  // The base level's entry always stays.
  if (mThreads.size() > 1) {
    DestroyThread(mThreads.back());
    mThreads.pop_back();
  }
  return waited;
}

bool VSceneManager::ReleaseWaiters(const ModalPtr& layer, size_t level, lua_State* by) {
  // The level's own command thread (entry level + 1: the base level is 0).
  const std::shared_ptr<VScript>& own = level + 1 < mThreads.size() ? mThreads[level + 1] : nullptr;
  lua_State* const ownCommand = by != nullptr && VScript::StateOf(own) == by ? by : nullptr;
  bool live = false;
  std::erase_if(mWaiters, [&](const LayerWaiter& waiter) {
    if (waiter.layer != layer.get()) return false;
    const std::shared_ptr<VScript> thread = waiter.thread.lock();
    if (thread && thread->IsValid()) {
      mClosedLayerWaiters.push_back({level, thread, ownCommand});
      live = true;
    }
    return true;
  });
  return live;
}

bool VSceneManager::IsLayerWaiter(const std::shared_ptr<VScript>& thread) const {
  return std::any_of(mWaiters.begin(), mWaiters.end(),
                     [&thread](const LayerWaiter& waiter) { return waiter.thread.lock() == thread; });
}

bool VSceneManager::SuspendedInPlainYield(const std::shared_ptr<VScript>& thread) const {
  lua_State* T = thread->GetState();
  lua_Debug frame;
  if (mPlainYield == nullptr || T == nullptr || !lua_getstack(T, 0, &frame) || !lua_getinfo(T, "f", &frame))
    return false;
  const bool plain = lua_tocfunction(T, -1) == mPlainYield;
  lua_pop(T, 1);
  return plain;
}

bool VSceneManager::ResumeClosedLayerWaiters() {
  if (mClosedLayerWaiters.empty() || !mMainScript || !mMainScript->IsValid()) return false;
  const std::vector<ClosedLayerWaiter> waiters = std::move(mClosedLayerWaiters);
  mClosedLayerWaiters.clear();
  const std::shared_ptr<VScript> current = GetCurrentThread();
  bool resumedCurrent = false;
  // Every waiter released since the last tick gets the one value left in
  // __gModalReturn, taken (and cleared) once for all of them: a layer can
  // have several (its caller, and the caller of a layer closed at its level
  // just before it opened), and what one of them does with the global as it
  // goes on is not the others' answer.
  lua_State* main = mMainScript->GetState();
  int value = LUA_NOREF;
  for (const ClosedLayerWaiter& waiter : waiters) {
    const std::shared_ptr<VScript> thread = waiter.thread.lock();
    // Gone with its own level, ended, or waiting for another open layer.
    if (!thread || !thread->IsValid() || !thread->CoroutineActive() || IsLayerWaiter(thread)) continue;
    if (thread == current) resumedCurrent = true;
    if (value == LUA_NOREF) {
      TakeModalReturn(main);
      value = luaL_ref(main, LUA_REGISTRYINDEX);
    }
    if (value == LUA_REFNIL)
      lua_pushnil(main);
    else
      lua_rawgeti(main, LUA_REGISTRYINDEX, value);
    ResumeWithValueOnTop(thread);
  }
  if (value != LUA_NOREF && value != LUA_REFNIL && mMainScript->IsValid())
    luaL_unref(mMainScript->GetState(), LUA_REGISTRYINDEX, value);
  return resumedCurrent;
}

void VSceneManager::RemoveModal(const TString& name, lua_State* by) {
  if (mModals.empty()) return;
  size_t levels = 1;
  if (name.Length() != 0) {
    levels = 0;
    for (size_t depth = 0; depth < mModals.size(); ++depth) {
      if (mModals[mModals.size() - 1 - depth]->GetName() == name.CStr()) {
        levels = depth + 1;
        break;
      }
    }
    if (levels == 0) return;
  }
  // The waiter of the lowest layer removed is resumed by the next tick; a
  // layer nobody waits for (pushed by the engine) resumes the level below.
  bool waited = false;
  for (size_t i = 0; i < levels && !mModals.empty(); ++i) waited = PopTopLevel(by);
  if (!mModals.empty()) mModals.back()->SetActive(true);
  mResumeLowerLevel = !waited;
  ClearPointerNodes();
}

void VSceneManager::PopAllModals(lua_State* by) {
  const std::vector<ModalPtr> layers = mModals;
  for (size_t level = 0; level < layers.size(); ++level) {
    const ModalPtr& layer = layers[level];
    layer->SetActive(false);
    layer->GetClock().Pause();
    ReleaseWaiters(layer, level, by);
  }
  for (size_t level = 0; level < layers.size(); ++level) {
    if (mThreads.size() > 1) {
      DestroyThread(mThreads.back());
      mThreads.pop_back();
    }
  }
  ClearPointerNodes();
  mModals.clear();
  mFailedLayers.clear();
}

VSceneManager::ModalPtr VSceneManager::GetTopModal() const { return mModals.empty() ? nullptr : mModals.back(); }

VSceneManager::ModalPtr VSceneManager::FindModalByName(const TString& name) const {
  if (name == "overlay") return mOverlay;
  if (name.Length() == 0) return GetTopModal();
  for (auto it = mModals.rbegin(); it != mModals.rend(); ++it) {
    if ((*it)->GetName() == name.CStr()) return *it;
  }
  return nullptr;
}

VSceneManager::NodePtr VSceneManager::GetNode(const TString& layerName, const TString& nodeName) const {
  const ModalPtr layer = FindModalByName(layerName);
  if (!layer) return nullptr;
  if (nodeName.Length() == 0) return layer;
  return layer->FindChildByName(nodeName.CStr(), -1);
}

bool VSceneManager::AddOverlayWindow(const NodePtr& window) {
  if (!mOverlay->CanAddChild(window)) return false;
  mOverlay->AddChild(window);
  return window->GetParent() == mOverlay;
}

bool VSceneManager::RemoveOverlayWindow(const NodePtr& window) { return mOverlay->RemoveChild(window); }

VSceneManager::NodePtr VSceneManager::GetOverlayWindowByName(const TString& name) const {
  for (const NodePtr& child : mOverlay->GetChildren()) {
    if (child->GetName() != name.CStr()) continue;
    return dynamic_cast<ISceneWindowPass*>(child.get()) ? child : nullptr;
  }
  return nullptr;
}

void VSceneManager::ResetLabels() {
  if (!mMakeLabelReset) return;
  const std::vector<ModalPtr> layers = mModals;
  for (const ModalPtr& layer : layers) {
    const std::unique_ptr<VSceneSpider> spider = mMakeLabelReset();
    if (spider) layer->ForEachDescendant(*spider, -1);
  }
}

// The command queue.

std::shared_ptr<VScript> VSceneManager::GetCurrentThread() const {
  return mThreads.empty() ? nullptr : mThreads.back();
}

void VSceneManager::ProcessCommandQueue() {
  mResumeLowerLevel = false;
  if (mThreads.empty() || !mMainScript || !mMainScript->IsValid()) return;
  std::shared_ptr<VScript> thread = mThreads.back();  // alive through its own run
  if (thread && thread->IsValid() && thread->CoroutineActive()) {
    ResumeWithModalReturn(thread);
    return;
  }
  // The level's thread has ended (or never ran): a new one runs the queue.
  DestroyThread(mThreads.back());
  thread = mMainScript->NewThread();
  mThreads.back() = thread;
  if (!thread) return;
  lua_State* T = thread->GetState();
  lua_settop(T, 0);
  LuaLookUpGlobal(T, "_ProcessCmdQueue");
  if (!lua_isfunction(T, -1)) {
    lua_settop(T, 0);
    return;
  }
  thread->ResumeReportingError(0);
}

void VSceneManager::ResumeWithModalReturn(const std::shared_ptr<VScript>& thread) {
  lua_State* main = mMainScript->GetState();
  TakeModalReturn(main);
  ResumeWithValueOnTop(thread);
}

void VSceneManager::ResumeWithValueOnTop(const std::shared_ptr<VScript>& thread) {
  lua_State* main = mMainScript->GetState();
  lua_State* T = thread->GetState();
  // Resumed now: a timed resume armed for the wait that ends here must not
  // end a later one (a DoModal's).
  thread->DisarmResume();
  lua_xmove(main, T, 1);
  thread->ResumeReportingError(1);
  // A scene run into the top layer by this thread failed: the layer goes
  // and the level below goes on.
  if (!mModals.empty() && TakeFailure(mModals.back())) RemoveModal(TString());
}

void VSceneManager::NoteSceneScript(const NodePtr& node, bool ran, bool madeScene,
                                    const TString& error) {
  if (ran) {
    if (node && node.get() == mOpening.layer) {
      mOpening.sceneRan = true;
      mOpening.sceneMade = mOpening.sceneMade || madeScene;
    }
    return;
  }
  for (const ModalPtr& layer : mModals) {
    if (layer != node) continue;
    // One note a layer: the first failure is the reason.
    if (FindFailure(layer) == mFailedLayers.end()) mFailedLayers.push_back({layer.get(), error});
    return;
  }
}

std::vector<VSceneManager::FailedLayer>::iterator VSceneManager::FindFailure(
    const ModalPtr& layer) {
  return std::find_if(mFailedLayers.begin(), mFailedLayers.end(),
                      [&layer](const FailedLayer& failed) { return failed.layer == layer.get(); });
}

bool VSceneManager::TakeFailure(const ModalPtr& layer, TString* reason) {
  const auto found = FindFailure(layer);
  if (found == mFailedLayers.end()) return false;
  if (reason != nullptr) *reason = found->reason;
  mFailedLayers.erase(found);
  return true;
}

void VSceneManager::ReportScriptError(const std::shared_ptr<VScript>& thread, int status,
                                      const TString& file) {
  if (status == 0 || status == VScript::kStatusNoState || !thread) return;
  ReportError(thread->GetLastError(), file);
}

void VSceneManager::ReportError(const TString& error, const TString& file) {
  if (mReportScriptError)
    mReportScriptError(error, file);
  else
    Log("Runscript Error: %s", error.CStr());
}

bool VSceneManager::QueueCommand(const TString& text, TString* compileError) {
  if (!mMainScript) return false;
  const TString chunk = TString::Format("table.insert( gCommandQueue, function() %s end );", text.CStr());
  bool compiled = true;
  if (mMainScript->RunString(chunk, nullptr, &compiled)) return true;
  if (compiled || !compileError) return false;
  // The compiler's words on the statement around the text name a place in
  // the engine's own words: the text alone (a function's body compiles as a
  // chunk does) gives the author's.
  lua_State* L = mMainScript->GetState();
  const int top = lua_gettop(L);
  *compileError = luaL_loadbuffer(L, text.CStr(), text.Length(), text.CStr()) != 0
                      ? LuaErrorMessageText(L, -1)
                      : mMainScript->GetLastError();
  lua_settop(L, top);
  return false;
}

bool VSceneManager::InjectFunction(const std::shared_ptr<VLuaFunction>& function) {
  if (!mMainScript || !mMainScript->IsValid() || !function) return false;
  lua_State* L = mMainScript->GetState();
  const int top = lua_gettop(L);
  LuaLookUpGlobal(L, "_InjectCommand");
  if (!lua_isfunction(L, -1)) {
    lua_settop(L, top);
    return false;
  }
  // Only a function of this Lua world can run in its command threads.
  if (function->GetRootState() != L || !function->Push(L)) {
    lua_settop(L, top);
    return false;
  }
  const bool called = mMainScript->CallFunction(1, 0);
  lua_settop(L, top);
  return called;
}

bool VSceneManager::MayStillShow() const {
  if (!mModals.empty() || !mOverlay->GetChildren().empty() || !mClosedLayerWaiters.empty())
    return true;
  if (!mMainScript || !mMainScript->IsValid()) return false;
  // A command thread that waits goes on (each tick resumes the current
  // one; the others wait for their layer, their time or an effect).
  for (const std::shared_ptr<VScript>& thread : mThreads)
    if (thread && thread->IsValid() && thread->CoroutineActive()) return true;
  std::vector<std::shared_ptr<VScript>> threads;
  mMainScript->GetThreads(threads);
  for (const std::shared_ptr<VScript>& thread : threads)
    if (thread->CoroutineActive() && thread->ResumeArmed()) return true;
  lua_State* L = mMainScript->GetState();
  const int top = lua_gettop(L);
  LuaLookUpGlobal(L, "gCommandQueue");
  const bool queued = lua_istable(L, -1) && lua_gettablesize(L, -1) > 0;
  lua_settop(L, top);
  return queued;
}

bool VSceneManager::HasCommandLoop() const {
  if (!mMainScript || !mMainScript->IsValid()) return false;
  lua_State* L = mMainScript->GetState();
  const int top = lua_gettop(L);
  LuaLookUpGlobal(L, "gCommandQueue");
  LuaLookUpGlobal(L, "_ProcessCmdQueue");
  LuaLookUpGlobal(L, "_RunScript");
  const bool complete = lua_istable(L, -3) && lua_isfunction(L, -2) && lua_isfunction(L, -1);
  lua_settop(L, top);
  return complete;
}

void VSceneManager::MarkWatchedRun(lua_State* L, uint32_t id, int phase) {
  const auto run = std::find_if(mWatchedRuns.begin(), mWatchedRuns.end(),
                                [id](const WatchedRun& watched) { return watched.id == id; });
  if (run == mWatchedRuns.end()) return;
  std::shared_ptr<VScript> thread = mMainScript ? mMainScript->GetThread(L) : nullptr;
  // Returned, or run where no command thread of this manager can be
  // watched (called directly from the main state).
  if (phase == 2 || !thread) {
    mWatchedRuns.erase(run);
    return;
  }
  run->started = true;
  run->thread = thread;
}

void VSceneManager::CheckWatchedRuns() {
  std::vector<std::function<void()>> failed;
  std::erase_if(mWatchedRuns, [&failed](WatchedRun& run) {
    if (!run.started) return false;
    if (run.thread->IsValid() && run.thread->CoroutineActive()) return false;
    if (run.thread->EndedInError()) failed.push_back(std::move(run.failed));
    return true;
  });
  for (const std::function<void()>& call : failed)
    if (call) call();
}

bool VSceneManager::RunScript(const TString& path) {
  if (!HasCommandLoop()) return false;
  // The path goes in as an escaped literal: any text names a file and never
  // becomes code.
  if (!QueueCommand(TString::Format("_RunScript( %s );", LuaQuoteString(path).CStr())))
    return false;
  const std::shared_ptr<VScript> current = GetCurrentThread();
  if (!(current && current->CoroutineActive())) ProcessCommandQueue();
  return true;
}
