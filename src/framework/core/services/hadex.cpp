#include "framework/core/services/hadex.h"

#include <cerrno>
#include <cstring>
#include <vector>

#include "core/platform/files/asset_lookup.h"
#include "core/platform/log/content_error.h"
#include "core/platform/log/log.h"
#include "core/platform/log/script_error_log.h"
#include "core/platform/script/lua_values.h"
#include "framework/core/binding/lua_utilities.h"
#include "framework/core/binding/lua_utility_globals.h"
#include "framework/core/binding/lua_wrapper.h"
#include "framework/core/binding/script.h"
#include "framework/core/events/console_manager.h"
#include "framework/core/events/event_hooks.h"
#include "framework/core/services/asset_manager.h"
#include "framework/core/services/color_package.h"
#include "framework/core/services/game_queries.h"
#include "framework/core/services/pause_manager.h"
#include "framework/core/services/platform_packages.h"
#include "framework/core/values/app_state.h"
#include "framework/core/values/value_manager.h"

namespace {

// What a close request runs, when the game has it.
constexpr const char* kQuitScript = "scripts/quit.lua";

// Why the script at `path` cannot run (it cannot be read, with the
// system's reason, does not compile or is no script), with its file and
// line; empty when it loads.
ContentError LoadError(lua_State* L, const char* path) {
  if (L == nullptr) return ContentError{path, 0, 0, "no script state"};
  const int top = lua_gettop(L);
  errno = 0;
  const int status = LuaLoadScriptFile(L, path, TString::Format("@%s", path));
  const int why = errno != 0 ? errno : ENOENT;
  ContentError error;
  if (status == LUA_ERRFILE)
    error = ContentError{path, 0, 0, TString::Format("the script cannot be read (%s)", std::strerror(why))};
  else if (status != 0)
    error = ParseLuaError(LuaErrorMessageText(L, -1), path);
  lua_settop(L, top);
  return error;
}

HashedNameTable<TString>& SettingsTable() {
  static HashedNameTable<TString> settings{TString("")};
  return settings;
}

uint32_t gLastTimerId = 0;

// The application state applies the stored display, sound and language
// once per process, however often the core is made.
bool gStateSetUpDone = false;
// The pause flags outlive each pause package.
PauseFlags gPauseFlags;

}  // namespace

Hadex::Hadex(IFrameworkPlatform& platform, IMainSceneManager& sceneManager, IStringTable* strings,
             HadexSingletonMakers makers)
    : ILuaPackage(VScript::StateOf(sceneManager.GetScript()), "hadex"),
      mPlatform(platform),
      mSceneManager(sceneManager),
      mStrings(strings),
      mMakers(std::move(makers)) {
  // The framework singletons join the chain as they come to exist
  // (SetChainMember); the main Lua state is the scene manager's.
  mMainScript = mSceneManager.GetScript();
  mMainState = mMainScript ? mMainScript->GetState() : nullptr;
  if (mMainState) {
    RegisterLuaUtilityGlobals(mMainState, mStrings);
    OpenEventHookTable(mMainState);
    OpenPackageTable(mMainState);
    Register(mMainState, TString());
    OpenPlatformPackage(mMainState, mPlatform);
    if (mStrings) {
      IStringTable* table = mStrings;
      RegisterFactory(mMainState, "localizer",
                      [table](lua_State* L) { return OpenLocalizerPackage(L, *table); });
    }
    RegisterFactory(mMainState, "color", [](lua_State* L) { return OpenColorPackage(L); });
    IFrameworkPlatform* host = &mPlatform;
    RegisterFactory(mMainState, "platform",
                    [host](lua_State* L) { return OpenPlatformPackage(L, *host); });
    RegisterFactory(mMainState, "file", [](lua_State* L) { return OpenFilePackage(L); });
  }
  // The framework singletons, in their creation order; the members of the
  // fixed chain among them join it. The value store answers the console's
  // value commands: it joins the console, made after it, at once.
  mValueManager = std::make_unique<VValueManager>(mMainState, mStrings, nullptr);
  mOwnAssetLoaders = std::make_unique<IAssetLoaders>();
  mAssetManager = std::make_unique<VAssetManager>(mMainState, *mOwnAssetLoaders);
  mPauseManager = std::make_unique<RPauseManager>(mMainState, mSceneManager, gPauseFlags);
  mPureFunc = std::make_unique<RPureFunc>(
      mMainState, [this] { return mState; }, [this] { return mValueManager.get(); });
  mState = RState::Create(&mPlatform, &mSceneManager, mMainState, gStateSetUpDone);
  mValueManager->SetState(mState);
  IFrameworkPlatform* exitHost = &mPlatform;
  mConsoleManager =
      std::make_unique<VConsoleManager>([exitHost](int code) { exitHost->Exit(code); }, mMainState);
  mValueManager->JoinConsole(mConsoleManager.get());
  CreateUpperSingletons();
  SetChainMember(HadexChainMember::kPauseManager, mPauseManager.get());
  SetChainMember(HadexChainMember::kConsoleManager, mConsoleManager.get());
  SetChainMember(HadexChainMember::kPureFunc, mPureFunc.get());
  SetChainMember(HadexChainMember::kState, mState.get());
  SetChainMember(HadexChainMember::kAssetManager, mAssetManager.get());
  if (mStrings) {
    mPlatform.SetWindowTitle(ReplaceAll(mStrings->GetString("app_title"), "<br>", " "));
  }
  SetCursor("cursor/cursor", VPoint{0, 0}, true);
  SetConfig("hud_script", "editor/hadex_hud.lua");
}

Hadex::~Hadex() {
  // The singletons in their destruction order.
  for (HadexChainMember member : {HadexChainMember::kPauseManager, HadexChainMember::kConsoleManager,
                                  HadexChainMember::kPureFunc, HadexChainMember::kState, HadexChainMember::kAssetManager})
    SetChainMember(member, nullptr);
  mPauseManager.reset();
  mPureFunc.reset();
  mState.reset();
  mConsoleManager.reset();
  mSoundManager.reset();
  mZoneController.reset();
  mSceneEditor.reset();
  mValueManager.reset();
  mAssetManager.reset();
  // The factories reach this core's platform and string table; a world
  // already closed took them along.
  if (lua_State* L = VScript::StateOf(mMainScript))
    for (const char* name : {"localizer", "platform", "file"}) UnregisterFactory(L, name);
  KillAllTimers();
  mTimers.clear();
  mHasCursor = false;
  mInputHandlers.clear();
  ClearCallbackTables();
  // Repeated script errors still being counted are written before the game
  // ends.
  ScriptErrorLog::Global().Flush(true);
}

void Hadex::CreateSoundManager() {
  mSoundManager.reset();
  if (mMakers.sound) mSoundManager = mMakers.sound(*this);
}

void Hadex::CreateUpperSingletons() {
  CreateSoundManager();
  mZoneController.reset();
  if (mMakers.zones) mZoneController = mMakers.zones(*this);
  mSceneEditor.reset();
  if (mMakers.editor) mSceneEditor = mMakers.editor(*this);
}

void Hadex::SetConfig(TString key, TString value) { SettingsTable().Store(key, value); }

TString Hadex::GetConfig(TString key) { return SettingsTable().Find(key); }

bool Hadex::IsEnabled(TString key) { return GetConfig(key).ToInt() > 0; }

void Hadex::SetChainMember(HadexChainMember member, IMessageHook* hook) {
  mChain[static_cast<size_t>(member)] = hook;
}

void Hadex::AddInputHandler(int32_t priority, IMessageHook* handler) {
  if (handler) mInputHandlers[priority].push_back(handler);
}

void Hadex::RemoveInputHandler(IMessageHook* handler) {
  for (auto it = mInputHandlers.begin(); it != mInputHandlers.end();) {
    it->second.remove(handler);
    it = it->second.empty() ? mInputHandlers.erase(it) : std::next(it);
  }
}

void Hadex::SetCursor(TString name, VPoint hotSpot, bool remember) {
  if (!mPlatform.SetCursor(name, hotSpot)) return;
  if (remember) {
    mHasCursor = true;
    mCursorName = name;
    mCursorHotSpot = hotSpot;
  }
}

void Hadex::RestoreCursor() {
  if (mHasCursor) mPlatform.SetCursor(mCursorName, mCursorHotSpot);
}

void Hadex::SetAssetLoaders(IAssetLoaders* loaders) {
  if (mAssetManager) mAssetManager->SetLoaders(loaders ? *loaders : *mOwnAssetLoaders);
}

void Hadex::SetPauseScript(TString name) {
  if (mPauseManager && !name.IsEmpty()) mPauseManager->SetPauseWindow(name);
}

bool Hadex::OfferToInputHandlers(const TPlatformEvent& event, int64_t low, int64_t high) {
  // A snapshot: handlers may add or remove handlers while they run.
  std::vector<IMessageHook*> handlers;
  for (const auto& [priority, list] : mInputHandlers) {
    if (priority < low || priority > high) continue;
    handlers.insert(handlers.end(), list.begin(), list.end());
  }
  for (IMessageHook* handler : handlers) {
    bool stillListed = false;
    for (const auto& [priority, list] : mInputHandlers)
      for (IMessageHook* listed : list) stillListed = stillListed || listed == handler;
    if (stillListed && handler->OnMessage(event)) return true;
  }
  return false;
}

void Hadex::HandleMessage(const TPlatformEvent& event) {
  switch (event.type) {
    case PlatformEventType::kTick:
      if (mFakeMovePending) {
        mFakeMovePending = false;
        TPlatformEvent move;
        move.type = PlatformEventType::kMouseMove;
        move.x = static_cast<int16_t>(mMouse.x);
        move.y = static_cast<int16_t>(mMouse.y);
        HandleMessage(move);
      }
      break;
    case PlatformEventType::kMouseMove:
      mMouse = VPoint{event.x, event.y};
      mFakeMovePending = false;
      break;
    case PlatformEventType::kKeyDown:
      if ((event.data & kModifierCtrl) && event.code == 0x5A) {
        if (IsEnabled("hadex_full_hud")) return;
      } else if ((event.data & kModifierAlt) && event.code == 0x70) {
        mPlatform.ToggleDebugOverlay();
      }
      break;
    default:
      break;
  }
  DispatchInputToLua(event);
  if (OfferToInputHandlers(event, 1000, INT32_MAX)) return;
  for (IMessageHook* member : mChain) {
    if (member && member->OnMessage(event)) return;
  }
  if (OfferToInputHandlers(event, 0, 999)) return;
  mSceneManager.HandleMessage(event);
  if (OfferToInputHandlers(event, INT32_MIN, -1)) return;
  if (event.type == PlatformEventType::kCloseRequest) {
    // A close request that no quit script can answer ends the game at once,
    // as one without the script does: it must close. So does one whose
    // script cannot run (it does not compile), said once with its file and
    // line, or that no command loop runs (the scene manager script failed).
    // One that compiles but fails as it runs ends the game once its error
    // is named.
    if (!FileExists(kQuitScript)) {
      mPlatform.Exit(0);
    } else if (const ContentError error = LoadError(mMainState, kQuitScript); error.IsSet()) {
      ReportContentError(error);
      LogError("\"%s\" cannot run: the close request ends the game", kQuitScript);
      mPlatform.Exit(0);
    } else if (!mSceneManager.RunScriptWatched(kQuitScript, [&platform = mPlatform] {
                 // Its error is already named: the close request ends the
                 // game, as it does without the script.
                 LogError("\"%s\" failed: the close request ends the game", kQuitScript);
                 platform.Exit(0);
               })) {
      LogError("No command loop runs \"%s\" (the scene manager script failed): the game ends",
               kQuitScript);
      mPlatform.Exit(0);
    }
  }
}

void Hadex::DispatchInputToLua(const TPlatformEvent& event) {
  if (!HasCallbackTables()) return;
  const int x = event.x;
  const int y = event.y;
  switch (event.type) {
    case PlatformEventType::kLeftButtonDown:
      FireEvent("onmousedown", "%i%i", x, y);
      break;
    case PlatformEventType::kLeftButtonUp:
      FireEvent("onmouseup", "%i%i", x, y);
      break;
    case PlatformEventType::kMouseMove:
      FireEvent("onmousemove", "%i%i", x, y);
      break;
    case PlatformEventType::kMouseLeave:
      FireEvent("onmouseleave", "");
      break;
    case PlatformEventType::kKeyDown:
      FireEvent("onkeydown", "%i%b%b%b", event.code, static_cast<int>(event.data & kModifierShift),
                static_cast<int>(event.data & kModifierCtrl), static_cast<int>(event.data & kModifierAlt));
      break;
    case PlatformEventType::kKeyUp:
      FireEvent("onkeyup", "%i", event.code);
      break;
    case PlatformEventType::kCharacter:
    case PlatformEventType::kUnicodeChar:
      // A byte in single-byte mode, a code point in UTF-8 mode.
      FireEvent("onchar", "%i", event.code);
      break;
    default:
      break;
  }
}

// Timers.

Hadex::HadexTimer::HadexTimer(Hadex& owner, std::shared_ptr<VLuaFunction> function)
    : mOwner(owner), mId(++gLastTimerId), mFunction(std::move(function)) {
  mStartTime = mLastFireTime = mOwner.mPlatform.GetTime();
}

Hadex::HadexTimer::~HadexTimer() {
  if (mEnded) return;  // already out of the map; the core may be gone
  const auto it = mOwner.mTimers.find(mId);
  if (it != mOwner.mTimers.end() && it->second == this) mOwner.mTimers.erase(it);
  mFunction.reset();
}

bool Hadex::HadexTimer::Animate() {
  if (mEnded) return false;
  const bool keep = Fire();
  return keep && !mEnded;
}

void Hadex::HadexTimer::End() {
  mEnded = true;
  ReleaseLuaIdentity();
  Schedule(0, false, true, false);
}

bool Hadex::HadexTimer::Fire() {
  ++mFireCount;
  if (!mFunction || !mFunction->IsValid()) return false;
  const std::shared_ptr<VLuaFunction> function = mFunction;  // the call may end the timer
  lua_State* L = function->GetState();
  const uint32_t now = mOwner.mPlatform.GetTime();
  lua_pushnumber(L, mId);
  lua_pushnumber(L, now - mLastFireTime);
  lua_pushnumber(L, now - mStartTime);
  lua_pushnumber(L, mFireCount);
  mLastFireTime = now;
  TString error;
  lua_State* result = function->Call(4, 1, &error);
  if (!result) {
    // The error ends the timer: its line says so, so that a clock that
    // stops is not taken for one that merely waits.
    if (!error.IsEmpty())
      ScriptErrorLog::Global().Add(LuaErrorWithConsequence(
          error, TString::Format("(timer %u of hadex.StartTimer ended)", mId)));
    return false;
  }
  const bool keep = lua_isboolean(result, -1) && lua_toboolean(result, -1);
  lua_pop(result, 1);
  return keep;
}

void Hadex::DisposeTimer(HadexTimer* timer) {
  TTaskList& tasks = mPlatform.GetTaskList();
  if (tasks.IsRunning()) {
    timer->End();
  } else {
    tasks.Remove(timer);  // handed back and deleted here
  }
}

Hadex::HadexTimer* Hadex::FindTimer(uint32_t id) const {
  const auto it = mTimers.find(id);
  return it == mTimers.end() ? nullptr : it->second;
}

void Hadex::KillAllTimers() {
  std::vector<HadexTimer*> timers;
  for (const auto& [id, timer] : mTimers) timers.push_back(timer);
  mTimers.clear();
  for (HadexTimer* timer : timers) DisposeTimer(timer);
}
