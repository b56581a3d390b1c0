// The scene manager's Lua side: the globals of the main state (DoModal and
// the other layer functions, the settings functions) and the functions it
// adds to the "scene" package.
#include <algorithm>

#include "core/platform/log/content_error.h"
#include "core/platform/log/log.h"
#include "core/platform/script/lua_globals.h"
#include "core/platform/settings/settings_store.h"
#include "framework/core/binding/lua_binding.h"
#include "framework/core/binding/lua_table.h"
#include "framework/core/binding/lua_utilities.h"
#include "framework/core/binding/lua_wrapper.h"
#include "framework/core/binding/script.h"
#include "framework/scene/drawing/scene_window_pass.h"
#include "framework/scene/manager/scene_lua_nodes.h"
#include "framework/scene/manager/scene_manager.h"
#include "lua/lauxlib.h"

namespace {

const struct {
  const char* name;
  MouseButton bit;
} kButtonTable[] = {
    {"kLeftButton", MouseButton::kLeftButton},
    {"kRightButton", MouseButton::kRightButton},
    {"kMiddleButton", MouseButton::kMiddleButton},
};

// A Lua closure that runs `call` while the manager lives, else returns nothing.
using ManagerCall = std::function<int(VSceneManager&, lua_State*)>;

std::function<int(lua_State*)> Guarded(const std::shared_ptr<VSceneManager*>& lifetime, ManagerCall call) {
  std::weak_ptr<VSceneManager*> weak = lifetime;
  return [weak, call = std::move(call)](lua_State* L) {
    const std::shared_ptr<VSceneManager*> alive = weak.lock();
    return alive ? call(**alive, L) : 0;
  };
}

void SetGlobalClosure(lua_State* L, const char* name, std::function<int(lua_State*)> call) {
  PushBoundClosure(L, name, 0, std::move(call));
  LuaSetGlobal(L, name);
}

// A node argument that is a scene window, else empty.
VSceneManager::NodePtr ReadWindow(lua_State* L, int index) {
  VSceneManager::NodePtr node = ReadSceneNode(L, index);
  return dynamic_cast<ISceneWindowPass*>(node.get()) ? node : nullptr;
}

void SetNumberField(lua_State* L, int table, const char* key, double value) {
  lua_pushstring(L, key);
  lua_pushnumber(L, value);
  lua_rawset(L, table);
}

// Gets or makes the sub-table `name` of the table at `table`; leaves it on top.
void PushSubTable(lua_State* L, int table, const char* name) {
  lua_pushstring(L, name);
  lua_rawget(L, table);
  if (lua_istable(L, -1)) return;
  lua_pop(L, 1);
  lua_newtable(L);
  lua_pushstring(L, name);
  lua_pushvalue(L, -2);
  lua_rawset(L, table);
}

// What a scene file that ran without declaring anything is told.
constexpr const char* kNothingDeclared = "the file makes no scene (it never calls MakeScene)";

// What a caller is told when the scene manager script lacks the global
// function that starts a new layer (%s: its name).
constexpr const char* kNoStartFunction =
    "the layer cannot open: the game has no function '%s' to start it (scripts/scenemanager.lua "
    "defines it)";

// A layer opened by a caller that cannot wait for it would stay on top of
// the stack and take the next wait's value: such a call is refused before
// anything opens, with the words of the failed wait at the caller's place
// (a finalizer, a callback or a dofile'd script that waits).
int RefuseUnlessCallerCanWait(lua_State* L) {
  if (lua_canyield(L)) return 0;
  return luaL_error(L, "attempt to yield across metamethod/C-call boundary");
}

// For the script reference.
constexpr VLuaDoc kSceneManagerGlobalDocs[] = {
    {"DoModal", "(scene: string) -> value",
     "Opens the scene file as a new layer over the others and waits until it closes; answers what "
     "the layer left in __gModalReturn, or nothing at all (no value) when the scene cannot open, "
     "whose reason goes to the log. Nothing is not nil: tostring(DoModal(x)) then stops the "
     "script (tostring wants a value); count the answers instead (local function Count(...) "
     "return arg.n end; if Count(DoModal(x)) > 0 then ...). Refuses a name that is not a "
     "string, and a caller that cannot wait (inside pcall)."},
    {"SwapToModal", "(scene: string) -> nothing",
     "Closes the calling layer (the top one, called from a thread of NewThread) and opens the "
     "scene "
     "file in its place; the caller is not resumed (such a thread ends there)."},
    {"PopModal", "([layer: string]) -> nothing",
     "Closes the top layer, or the named one with every layer over it."},
    {"PopAllModals", "() -> nothing", "Closes every layer."},
    {"MakeDialog", "(declarations: table) -> nothing",
     "Reads the table as the top layer's description (name, pause, focus) and declares the nodes "
     "of its array part into the layer (nothing without a layer); refuses a non-table."},
    {"DisplayDialog", "(dialog: table) -> value",
     "Opens a dialog layer, fills it by calling the game's _DisplayDialog(dialog) in it and waits "
     "for its value, as DoModal; what the dialog table holds is _DisplayDialog's to read (one "
     "that hands it to MakeDialog takes a layer's description: name, pause, focus and the nodes "
     "in its array part). Refuses a non-table."},
    {"IsEnabled", "(key: string) -> boolean",
     "Whether the engine setting (settings.xml, options= on the command line) reads as a number "
     "that is not 0."},
    {"SetConfig", "(key: string, value: string) -> nothing",
     "Sets an engine setting for this run."},
    {"GetConfig", "(key: string) -> string", "An engine setting's text; \"\" when unset."},
};

constexpr VLuaDoc kSceneManagerDocs[] = {
    {"GetNode", "(layer: string, name: string) -> node or nil",
     "The first node of that name in the layer (\"\": the top layer, \"overlay\" the overlay): the "
     "layer itself when it bears that name, else its nodes at any depth, each child before the "
     "nodes under it (so name a layer apart from its nodes); the layer itself for name \"\"."},
    {"GetTopModal", "() -> node or nil", "The top layer."},
    {"FindModalByName", "(name: string) -> node or nil",
     "The topmost layer of that name (\"\": the top layer, \"overlay\" the overlay)."},
    {"SetTopModalOnly", "(on: boolean) -> nothing",
     "Draws only the top layer (and the overlay) while on."},
    {"SetPicking", "(on: boolean) -> nothing",
     "Turns finding the node under the pointer on or off; while off, the node under it stays as it "
     "was."},
    {"ClearOverNode", "(notify: boolean) -> nothing",
     "Forgets the node under the pointer, telling it the pointer left with notify."},
    {"ClearDownNode", "(notify: boolean) -> nothing",
     "Forgets the node the mouse button went down on, telling it with notify."},
    {"GetFocusNode", "() -> node or nil",
     "The node with the keyboard focus (a text box the player types into)."},
    {"ResetLabels", "() -> nothing",
     "Looks the label of every text and button of every layer up again (after a language change)."},
    {"AddOverlayWindow", "(window: node) -> nothing",
     "Shows a scene window on the overlay, over every layer; other nodes are ignored."},
    {"RemoveOverlayWindow", "(window: node) -> nothing", "Takes a scene window off the overlay."},
    {"GetOverlayWindowByName", "(name: string) -> node or nil",
     "The overlay's scene window of that name."},
    {"InjectCommand", "(command: string or function) -> nothing",
     "Queues Lua source text, or a function of the main script, to run among the current layer's "
     "commands; refuses anything else, and text that does not compile, with the compiler's words "
     "on the text (\"... The text does not compile: <its line>: unexpected symbol near ...\")."},
    {"SCENE_EVENT", ": table",
     "The numbers of node events (kMouseDown 1, kMouseMove, kMouseUp, kMouseClick, kMouseEnter, "
     "kMouseLeave, kMouseDrag, kMouseHover, kMouseDownTick, kMouseScrollDown, kMouseScrollUp 11; "
     "kKeyDown 51, kKeyUp, kKeyChar, kSetFocus, kKillFocus 55; kDraw 101 to kOverlayDraw 107; "
     "kAnimComplete 201; kUserBase 1000)."},
    {"BUTTON", ": table", "The mouse button bits: kLeftButton, kRightButton, kMiddleButton."},
};

}  // namespace

void VSceneManager::RegisterGlobals(lua_State* L) {
  SetGlobalClosure(L, "DoModal", Guarded(mLifetime, [](VSceneManager& m, lua_State* S) { return m.LuaDoModal(S); }));
  SetGlobalClosure(L, "SwapToModal",
                   Guarded(mLifetime, [](VSceneManager& m, lua_State* S) { return m.LuaSwapToModal(S); }));
  SetGlobalClosure(L, "PopModal", Guarded(mLifetime, [](VSceneManager& m, lua_State* S) { return m.LuaPopModal(S); }));
  SetGlobalClosure(L, "PopAllModals", Guarded(mLifetime, [](VSceneManager& m, lua_State* S) {
                     m.PopAllModals(S);
                     return 0;
                   }));
  SetGlobalClosure(L, "MakeDialog",
                   Guarded(mLifetime, [](VSceneManager& m, lua_State* S) { return m.LuaMakeDialog(S); }));
  SetGlobalClosure(L, "DisplayDialog",
                   Guarded(mLifetime, [](VSceneManager& m, lua_State* S) { return m.LuaDisplayDialog(S); }));
  TSettingsStore* settings = &mSettings;
  SetGlobalClosure(L, "IsEnabled", [settings](lua_State* S) {
    lua_pushboolean(S, settings->IsEnabled(LuaToText(S, 1)));
    return 1;
  });
  SetGlobalClosure(L, "SetConfig", [settings](lua_State* S) {
    settings->SetConfig(LuaToText(S, 1), LuaToText(S, 2));
    return 0;
  });
  SetGlobalClosure(L, "GetConfig", [settings](lua_State* S) {
    const TString value = settings->GetConfig(LuaToText(S, 1));
    lua_pushlstring(S, value.CStr(), value.Length());
    return 1;
  });
  DocumentGlobals(L, "", kSceneManagerGlobalDocs);
}

bool VSceneManager::RunScriptWatched(const TString& path, std::function<void()> failed) {
  if (!HasCommandLoop()) return false;
  lua_State* L = mMainScript->GetState();
  const int top = lua_gettop(L);
  // Queued as QueueCommand queues: the command calls `mark` as the script
  // starts (on the thread that runs it) and once it has returned; a thread
  // that ends between the two failed in the script.
  static constexpr char kCommand[] =
      "return function(mark, path)\n"
      "  table.insert(gCommandQueue, function() mark(1) _RunScript(path) mark(2) end)\n"
      "end\n";
  if (luaL_loadbuffer(L, kCommand, sizeof kCommand - 1, "=RunScriptWatched") != 0 ||
      lua_pcall(L, 0, 1, 0) != 0) {
    lua_settop(L, top);
    return false;
  }
  const uint32_t id = ++mLastWatchedRun;
  PushBoundClosure(L, "mark", 0,
                   Guarded(mLifetime, [id](VSceneManager& m, lua_State* S) {
                     m.MarkWatchedRun(S, id, static_cast<int>(lua_tonumber(S, 1)));
                     return 0;
                   }));
  lua_pushlstring(L, path.CStr(), path.Length());
  const bool queued = lua_pcall(L, 2, 0, 0) == 0;
  lua_settop(L, top);
  if (!queued) return false;
  mWatchedRuns.push_back({id, false, {}, std::move(failed)});
  const std::shared_ptr<VScript> current = GetCurrentThread();
  if (!(current && current->CoroutineActive())) ProcessCommandQueue();
  CheckWatchedRuns();
  return true;
}

int VSceneManager::OpenLayer(lua_State* L, const char* function, size_t replacingFrom,
                             bool callerEnds) {
  RefuseUnlessCallerCanWait(L);
  const ModalPtr modal = VSceneModal::CreateShared(&mPlatform);
  PushModal(modal);
  // The caller (a command thread, or a thread made with NewThread) waits
  // for this layer only: a layer it waited for before and was resumed from
  // by hand (its Resume) no longer answers it, closed or not.
  const std::shared_ptr<VScript> caller = mMainScript ? mMainScript->GetThread(L) : nullptr;
  if (caller) {
    std::erase_if(mWaiters,
                  [&caller](const LayerWaiter& entry) { return entry.thread.lock() == caller; });
    std::erase_if(mClosedLayerWaiters, [&caller](const ClosedLayerWaiter& entry) {
      return entry.thread.lock() == caller;
    });
  }
  // Whoever waited for a layer that closed at this level since the last
  // tick waits for this one when it takes that layer's place: the layer
  // SwapToModal closed, or one that L closed as its own command (its
  // PopModal, then DoModal). L's own level went with that layer, so L is
  // no thread of the script any more. A layer another thread opens at the
  // same level is nobody's replacement: those waiters get the closed
  // layer's value at the next tick.
  const size_t level = mModals.size() - 1;
  size_t index = 0;
  std::erase_if(mClosedLayerWaiters, [&](const ClosedLayerWaiter& closed) {
    const bool swapped = index++ >= replacingFrom;
    if (closed.level != level) return false;
    const bool reopened = !caller && closed.closedByOwnCommand == L;
    if (!swapped && !reopened) return false;
    mWaiters.push_back({modal.get(), closed.thread});
    return true;
  });
  // The caller waits for the layer; recorded before the layer's script
  // runs, which may already close it. (A caller whose own level just went
  // waits for nothing: it is never resumed; nor is one that ends.)
  if (caller && !callerEnds) mWaiters.push_back({modal.get(), caller});
  const std::shared_ptr<VScript> thread = mMainScript ? mMainScript->NewThread() : nullptr;
  mThreads.back() = thread;
  // The file the layer's script runs (DoModal's), where its errors are.
  const TString file = lua_isstring(L, 1) ? LuaToText(L, 1) : TString();
  int status = VScript::kStatusNoState;
  const OpeningLayer outer = mOpening;
  mOpening = {modal.get(), false, false};
  if (thread) {
    lua_State* T = thread->GetState();
    lua_settop(T, 0);
    LuaLookUpGlobal(T, function);
    if (lua_isfunction(T, -1)) {
      lua_pushvalue(L, 1);
      lua_xmove(L, T, 1);
      status = thread->ResumeCoroutine(1);
    } else {
      // The layer's start function belongs to the game's scene manager
      // script: without it the layer cannot start, said at the caller's
      // place and not as the language's call of nil.
      luaL_where(L, 1);
      thread->SetLastError(LuaToText(L, -1) + TString::Format(kNoStartFunction, function));
      lua_pop(L, 1);
      lua_settop(T, 0);
      status = LUA_ERRRUN;
    }
    ReportScriptError(thread, status, file);
  }
  const OpeningLayer opened = mOpening;
  mOpening = outer;
  // A scene file that failed leaves a layer without its scene: nothing on
  // it could close it.
  const bool sceneFailed = TakeFailure(modal);
  if (status == 0 && !sceneFailed) {
    // A scene file that ran without describing its layer or declaring
    // anything into it is most likely empty by mistake: said once. The
    // layer stays all the same, as the file left it.
    if (opened.sceneRan && !opened.sceneMade && !file.IsEmpty() && GetTopModal() == modal &&
        modal->GetChildren().empty())
      ReportContentError(
          ContentError{file, 0, 0, TString(kNothingDeclared), ContentSeverity::kWarning});
    // Only the layer's closing ends the wait, not a timed resume armed
    // before it. A caller that ends goes as Die ends a thread: nothing
    // resumes it again, and its root lets it go once nothing holds it.
    if (caller && callerEnds)
      caller->Destroy();
    else if (caller)
      caller->DisarmResume();
    return lua_yield(L, 0);
  }
  // The caller goes on at once: it waits for nothing.
  if (caller) {
    std::erase_if(mWaiters, [&caller](const LayerWaiter& entry) { return entry.thread.lock() == caller; });
    std::erase_if(mClosedLayerWaiters, [&caller](const ClosedLayerWaiter& entry) {
      return entry.thread.lock() == caller;
    });
  }
  // The layer's script failed: the layer goes again (unless that script
  // already replaced it) and the caller goes on at once with no value; the
  // reason was reported where the script failed.
  if (sceneFailed) Log("A layer whose scene failed closes again; the game goes on without it");
  if (GetTopModal() == modal) RemoveModal(TString());
  return 0;
}

int VSceneManager::LuaDoModal(lua_State* L) {
  if (!lua_isstring(L, 1)) return luaL_error(L, "bad argument to 'DoModal', Expected 'string'.");
  return OpenLayer(L, "_RunScript");
}

int VSceneManager::LuaSwapToModal(lua_State* L) {
  if (!lua_isstring(L, 1)) return luaL_error(L, "bad argument to 'SwapToModal', Expected 'string'.");
  RefuseUnlessCallerCanWait(L);
  // The calling level goes (normally with the calling thread, which then
  // waits for ever); whoever waited for it waits for the new layer.
  const size_t swappedFrom = mClosedLayerWaiters.size();
  RemoveModal(TString(), L);
  mResumeLowerLevel = false;
  // A caller that is no level's command thread (one made with NewThread)
  // did not go with the level: it ends as the new layer opens, so that it
  // is never resumed, as the layer's own command is not.
  const std::shared_ptr<VScript> caller = mMainScript ? mMainScript->GetThread(L) : nullptr;
  const bool commandThread = std::find(mThreads.begin(), mThreads.end(), caller) != mThreads.end();
  return OpenLayer(L, "_RunScript", swappedFrom, caller && !commandThread);
}

int VSceneManager::LuaDisplayDialog(lua_State* L) {
  if (!lua_istable(L, 1)) return luaL_error(L, "bad argument to 'DisplayDialog'. Expected 'table'.");
  return OpenLayer(L, "_DisplayDialog");
}

int VSceneManager::LuaPopModal(lua_State* L) {
  RemoveModal(lua_isstring(L, 1) ? LuaToText(L, 1) : TString(), L);
  return 0;
}

int VSceneManager::LuaMakeDialog(lua_State* L) {
  if (!lua_istable(L, 1)) return luaL_error(L, "Invalid parameters to 'MakeDialog'. Expected 'table'.");
  const ModalPtr top = GetTopModal();
  if (!top || !mRunDeclarations) return 0;
  lua_pushvalue(L, 1);
  const std::shared_ptr<VLuaTable> table = VLuaTable::FromStack(L);
  mRunDeclarations(top, table);
  return 0;
}

int VSceneManager::LuaInjectCommand(lua_State* L) {
  const int top = lua_gettop(L);
  if (top > 0 && lua_isstring(L, top)) {
    TString compileError;
    if (!QueueCommand(LuaToText(L, top), &compileError)) {
      if (compileError.IsEmpty())
        return luaL_error(L,
                          "Error in 'InjectFunction'. Failed to inject command string into queue.");
      return luaL_error(
          L,
          "Error in 'InjectFunction'. Failed to inject command string into queue. The text "
          "does not compile: %s",
          compileError.CStr());
    }
    return 0;
  }
  if (top > 0 && lua_isfunction(L, top)) {
    lua_pushvalue(L, top);
    const std::shared_ptr<VLuaFunction> function = VLuaFunction::FromStack(L);
    if (!InjectFunction(function))
      return luaL_error(L,
                        "Error in 'InjectFunction'. The function argument MUST have the scene manager script as its "
                        "global state.");
    return 0;
  }
  return lua_binding::ArgError(L, 1, "expected 'string' or 'function'");
}

void VSceneManager::RegisterLuaMethods(VLuaMethodTable& methods) {
  const auto docs = methods.Document(kSceneManagerDocs);
  const auto add = [&](const char* name, ManagerCall call) { methods.AddRaw(name, Guarded(mLifetime, std::move(call))); };
  add("GetNode", [](VSceneManager& m, lua_State* L) {
    PushSceneNode(L, m.GetNode(LuaToText(L, 1), LuaToText(L, 2)));
    return 1;
  });
  add("GetTopModal", [](VSceneManager& m, lua_State* L) {
    PushSceneNode(L, m.GetTopModal());
    return 1;
  });
  add("FindModalByName", [](VSceneManager& m, lua_State* L) {
    PushSceneNode(L, m.FindModalByName(LuaToText(L, 1)));
    return 1;
  });
  add("SetTopModalOnly", [](VSceneManager& m, lua_State* L) {
    m.SetTopModalOnly(lua_toboolean(L, 1) != 0);
    return 0;
  });
  add("SetPicking", [](VSceneManager& m, lua_State* L) {
    m.mInput.SetPicking(lua_toboolean(L, 1) != 0);
    return 0;
  });
  add("ClearOverNode", [](VSceneManager& m, lua_State* L) {
    m.mInput.ClearOverNode(lua_toboolean(L, 1) != 0);
    return 0;
  });
  add("ClearDownNode", [](VSceneManager& m, lua_State* L) {
    m.mInput.ClearDownNode(lua_toboolean(L, 1) != 0);
    return 0;
  });
  // The node with the keyboard focus (a text box the player types into), or
  // nil: game hot keys keep still while the player types.
  add("GetFocusNode", [](VSceneManager& m, lua_State* L) {
    PushSceneNode(L, m.mInput.GetFocusNode());
    return 1;
  });
  add("ResetLabels", [](VSceneManager& m, lua_State*) {
    m.ResetLabels();
    return 0;
  });
  add("AddOverlayWindow", [](VSceneManager& m, lua_State* L) {
    m.AddOverlayWindow(ReadWindow(L, 1));
    return 0;
  });
  add("RemoveOverlayWindow", [](VSceneManager& m, lua_State* L) {
    m.RemoveOverlayWindow(ReadWindow(L, 1));
    return 0;
  });
  add("GetOverlayWindowByName", [](VSceneManager& m, lua_State* L) {
    PushSceneNode(L, m.GetOverlayWindowByName(LuaToText(L, 1)));
    return 1;
  });
  add("InjectCommand", [](VSceneManager& m, lua_State* L) { return m.LuaInjectCommand(L); });

  lua_State* L = methods.GetState();
  const int table = methods.GetTableIndex() < 0 && methods.GetTableIndex() > LUA_REGISTRYINDEX
                        ? lua_gettop(L) + methods.GetTableIndex() + 1
                        : methods.GetTableIndex();
  methods.NoteField("SCENE_EVENT");
  PushSubTable(L, table, "SCENE_EVENT");
  const int events = lua_gettop(L);
#define SCENE_EVENT_FIELD(name, value) SetNumberField(L, events, #name, value);
  SCENE_EVENT_LIST(SCENE_EVENT_FIELD)
#undef SCENE_EVENT_FIELD
  lua_pop(L, 1);
  methods.NoteField("BUTTON");
  PushSubTable(L, table, "BUTTON");
  const int buttons = lua_gettop(L);
  for (const auto& button : kButtonTable) SetNumberField(L, buttons, button.name, static_cast<uint32_t>(button.bit));
  lua_pop(L, 1);
}
