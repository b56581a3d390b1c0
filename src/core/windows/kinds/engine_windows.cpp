/*
 * Installs the window services on the manager, teaches the window script its window types, and
 * runs splash screens as script threads. A splash request starts in ShowSplash, which files its
 * callback under a number and passes that number to Lua. The script hands the number back through
 * ReportEngineSplash, and Report moves the callback from the pending map to the ended list.
 * RunCallbacks, which HandleEvent calls first, empties that list outside the script. Requests
 * still pending once the thread has stopped are ended there too.
 */
#include "core/windows/kinds/engine_windows.h"

#include "core/platform/log/log.h"
#include "core/platform/script/embedded_script.h"
#include "core/platform/script/lua_globals.h"
#include "core/platform/script/lua_stack_guard.h"
#include "core/platform/script/lua_values.h"
#include "core/windows/kinds/button.h"
#include "core/windows/kinds/image.h"
#include "core/windows/kinds/slider.h"
#include "core/windows/kinds/text.h"
#include "core/windows/kinds/text_edit.h"
#include "core/windows/kinds/window_input.h"
#include "core/windows/kinds/window_kind_services.h"
#include "core/windows/kinds/window_tree_drawing.h"
#include "core/windows/kinds/xsell_window.h"
#include "core/windows/modal_window.h"
#include "core/windows/screen.h"
#include "core/windows/window_manager.h"
#include "core/windows/window_script.h"
#include "lua/lauxlib.h"
#include "lua/lua.h"

const EmbeddedScripts& EngineSplashScripts();

namespace {

constexpr const char* kReportFunction = "ReportEngineSplash";
constexpr const char* kSplashRunner = "RunEngineSplash";

// ReportEngineSplash(request): upvalue 1 is the toolkit.
int ReportEngineSplash(lua_State* state) {
  auto* windows = static_cast<TEngineWindows*>(lua_touserdata(state, lua_upvalueindex(1)));
  const int request = LuaToInt(state, 1);
  if (windows != nullptr) windows->Report(request);
  return 0;
}

}  // namespace

void RegisterWindowKinds(TWindowScript& script) {
  script.RegisterWindowType("Slider", &TSlider::Create);
  script.RegisterWindowType("Bitmap", &TImage::Create);
  script.RegisterWindowType("Button", &TButton::Create);
  script.RegisterWindowType("Text", &TText::Create);
  script.RegisterWindowType("TextEdit", &TTextEdit::Create);
}

TEngineWindows::TEngineWindows(const TEngineWindowParts& parts)
    : mManager(parts.manager),
      mScript(parts.script),
      mServices(std::make_unique<TWindowKindServices>(parts.manager.GetHost(), parts.renderer, parts.textures,
                                                      parts.fonts, parts.sounds)),
      mInput(std::make_unique<TWindowInput>(parts.manager)) {
  mManager.SetServices(mServices.get());
  // Registered by the manager, with this script and any installed later.
  mManager.SetCrossPromotionCreator(&TXSellWindow::Create);
  // The scene below the windows is the game's: the screen does not paint
  // over it.
  if (TScreen* screen = mManager.GetScreen()) screen->SetNeverFill(true);
  // Without a script the services stay installed and windows can still be drawn, but ShowSplash
  // answers false from then on.
  if (mScript == nullptr) return;
  RegisterWindowKinds(*mScript);
  lua_State* state = mScript->GetState();
  TLuaStackGuard guard(state);
  if (const EmbeddedScript* splash = EngineSplashScripts().Find("../lua/engine_splash.lua")) {
    LuaRunEngineChunk(state, splash->text, "engine_splash");
  }
  // The closure holds a bare pointer to this object, so the destructor has to take the global away
  // again.
  lua_pushlightuserdata(state, this);
  lua_pushcclosure(state, ReportEngineSplash, 1);
  LuaSetGlobal(state, kReportFunction);
}

TEngineWindows::~TEngineWindows() {
  if (mScript != nullptr) {
    lua_State* state = mScript->GetState();
    TLuaStackGuard guard(state);
    lua_pushnil(state);
    LuaSetGlobal(state, kReportFunction);
  }
  // Services installed by someone else in the meantime are left alone. Ours must be unhooked here,
  // because mServices is destroyed right after this body.
  if (mManager.GetServices() == mServices.get()) mManager.SetServices(nullptr);
}

void TEngineWindows::Draw() {
  // Repeated for each frame, so that a screen set after construction gets the flag too.
  if (TScreen* screen = mManager.GetScreen()) screen->SetNeverFill(true);
  DrawWindowTree(mManager, *mServices);
}

bool TEngineWindows::HandleEvent(const TPlatformEvent& event) {
  RunCallbacks();
  return mInput->HandleEvent(event);
}

void TEngineWindows::RunCallbacks() {
  // A yielded thread may still report its request, so only a stopped one can have left requests
  // unanswered.
  if (!IsBusy()) AbandonPending();
  if (mEnded.empty()) return;
  // The list is moved out first because a callback may call ShowSplash or RunCallbacks and so
  // change mEnded during the loop.
  std::vector<EndCallback> ended = std::move(mEnded);
  mEnded.clear();
  for (EndCallback& done : ended) {
    if (done) done();
  }
}

bool TEngineWindows::IsBusy() const { return mScript != nullptr && mScript->IsYielded(); }

void TEngineWindows::AbandonPending() {
  if (mPending.empty()) return;
  std::map<int, Pending> abandoned = std::move(mPending);
  mPending.clear();
  for (auto& [request, pending] : abandoned) {
    (void)request;
    // The error itself was named where the thread stopped.
    Log("The splash screen \"%s\" ends early: its script failed", pending.what.CStr());
    bool popped = false;
    // Pops down to the depth recorded before the splash: if it was asked for at depth 1 and its
    // script opened one window, depth 2 goes back to 1 and older dialogs stay.
    while (mManager.GetModalDepth() > pending.modalDepth) {
      mManager.PopModal();
      popped = true;
    }
    if (popped)
      if (TModalWindow* top = mManager.TopModal()) top->GetClock().Resume();
    // Queued rather than called, so RunCallbacks runs it in the same pass, after its windows are
    // gone.
    mEnded.push_back(std::move(pending.done));
  }
}

bool TEngineWindows::ShowSplash(const TString& image, int32_t durationMs, EndCallback done) {
  if (mScript == nullptr || IsBusy()) return false;
  lua_State* state = mScript->GetState();
  TLuaStackGuard guard(state);
  LuaGetGlobal(state, kSplashRunner);
  if (!lua_isfunction(state, -1)) return false;
  const int request = mNextRequest++;
  // Filed before the script runs, since a report made during RunFunction would otherwise find no
  // entry and the callback would be lost.
  mPending[request] = Pending{std::move(done), image, mManager.GetModalDepth()};
  lua_pushstring(state, image.CStr());
  lua_pushnumber(state, durationMs);
  lua_pushnumber(state, request);
  // The runner answers a function, which starts as the script's thread.
  if (mScript->RunFunction(3, 1) != 0) {
    // The caller learns of the failure from the false result, so the entry goes and AbandonPending
    // cannot run the callback as well.
    mPending.erase(request);
    return false;
  }
  return true;
}

void TEngineWindows::Report(int request) {
  const auto pending = mPending.find(request);
  // An unknown number, or one already reported or abandoned, is ignored, so a callback is queued
  // at most once.
  if (pending == mPending.end()) return;
  mEnded.push_back(std::move(pending->second.done));
  mPending.erase(pending);
}

std::unique_ptr<TEngineWindows> AssembleEngineWindows(const TEngineWindowParts& parts) {
  return std::make_unique<TEngineWindows>(parts);
}
