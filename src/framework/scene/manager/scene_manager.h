#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "core/platform/tasks/anim_task.h"
#include "core/platform/text/string.h"
#include "framework/core/binding/lua_mappable.h"
#include "framework/core/events/platform_event.h"
#include "framework/core/events/updateable.h"
#include "framework/core/framework_platform.h"
#include "framework/scene/manager/scene_input.h"
#include "framework/scene/manager/scene_modal.h"

class ISceneRenderer;
class TSettingsStore;
class VLuaFunction;
class VLuaMethodTable;
class VLuaTable;
class VScript;
class VSceneSpider;

// The framework object that owns the running scene: the main Lua script of
// the game, the stack of modal layers with one Lua command thread per level,
// the overlay layer drawn above everything, and the input state (VSceneInput).
// The core object takes its main Lua state from GetScript and hands it every
// platform event after its own chain. On each tick the manager resumes the
// current level's command thread and draws the frame when its screen
// invalidator has marked the screen. Nodes are held weakly for input, so a
// node that leaves the tree is never kept alive by the manager.
//
// What the script "scripts/scenemanager.lua" provides: the table
// gCommandQueue and the functions _ProcessCmdQueue (body of every command
// thread), _InjectCommand (queues a function), _RunScript (runs a script
// path) and _DisplayDialog (body of a dialog layer's thread). Main thread
// only.
class VSceneManager : public IMainSceneManager, public IUpdateable, private ISceneInputLayers {
 public:
  using NodePtr = std::shared_ptr<VSceneNode>;
  using ModalPtr = std::shared_ptr<VSceneModal>;
  class ScreenInvalidator;

  static constexpr const char* kScriptPath = "scripts/scenemanager.lua";
  // Milliseconds between screen invalidations.
  static constexpr int32_t kInvalidateIntervalMs = 16;
  // A window in the background is drawn at most once in this many ms.
  static constexpr uint32_t kBackgroundDrawIntervalMs = 200;
  // Intervals of the timed "hover" and "tick" updates, started while a node
  // is under the mouse or pressed.
  static constexpr uint32_t kHoverIntervalMs = 100;

  // Creates the main script (running "scripts/scenemanager.lua"), the
  // overlay layer and the screen invalidator. The platform gives the task
  // list, time, foreground state and display size; the renderer draws; the
  // settings back the Lua globals IsEnabled, SetConfig and GetConfig.
  VSceneManager(IFrameworkPlatform& platform, ISceneRenderer& renderer, TSettingsStore& settings);
  ~VSceneManager() override;

  // The core object's entry: ticks, input and redraw requests.
  bool HandleMessage(const TPlatformEvent& event) override;
  void OnTick();
  // The drawing pass: the layers, then the overlay.
  void Render();
  std::shared_ptr<VScript> GetScript() override;
  // "hover" and "tick": the over node and the pressed node are told how
  // long the mouse rested on them or held them.
  bool Update(const TString& name, uint32_t now, uint32_t sinceLast, uint32_t sinceStart) override;
  bool SendSceneEvent(const NodePtr& node, const VSceneEvent& event);
  VSceneInput& Input() { return mInput; }

  // The modal stack.
  void PushModal(const ModalPtr& modal);
  // Removes the top layer (empty name) or every layer down to the topmost
  // one of that name; the level below is resumed on the next tick.
  // `by` is the Lua thread that asked (null from the engine): when it is the
  // closed layer's own command thread, a layer it opens next at the same
  // level takes the closed one's place (its caller waits for it instead).
  void RemoveModal(const TString& name, lua_State* by = nullptr);
  void PopAllModals(lua_State* by = nullptr);
  ModalPtr GetTopModal() const;
  size_t GetModalCount() const { return mModals.size(); }
  // "overlay": the overlay layer; "": the top layer; else by name, top down.
  ModalPtr FindModalByName(const TString& name) const;
  // A layer (by FindModalByName) or, with a node name, its first
  // descendant of that name.
  NodePtr GetNode(const TString& layerName, const TString& nodeName) const;
  bool AddOverlayWindow(const NodePtr& window);
  bool RemoveOverlayWindow(const NodePtr& window);
  NodePtr GetOverlayWindowByName(const TString& name) const;
  const ModalPtr& GetOverlay() const { return mOverlay; }
  void SetTopModalOnly(bool on) { mTopModalOnly = on; }
  // Walks every node of every stacked layer, bottom to top, with the label
  // reset visitor (set by the text subsystem; nothing without one).
  void ResetLabels() override;
  void SetLabelResetSpider(std::function<std::unique_ptr<VSceneSpider>()> make) { mMakeLabelReset = std::move(make); }
  // How MakeDialog declares nodes: runs a table's declarations with a node
  // as the current parent (the scene controller's; nothing without one).
  using DeclarationRunner = std::function<void(const NodePtr& parent, const std::shared_ptr<VLuaTable>& table)>;
  void SetDeclarationRunner(DeclarationRunner run) { mRunDeclarations = std::move(run); }
  // Drawing after the overlay, inside the frame (the zones' debug drawing);
  // empty: none.
  using OverlayDrawing = std::function<void(ISceneRenderer&)>;
  void SetAfterOverlayDrawing(OverlayDrawing draw) { mAfterOverlay = std::move(draw); }

  // The command queue.
  // Resumes the current level's thread with __gModalReturn, or starts a
  // new one running _ProcessCmdQueue.
  void ProcessCommandQueue();
  // Told the error of a coroutine of the main world that ended in an error
  // no caller takes: a command thread or a layer's script, when it starts or
  // when it is resumed (by the tick, its own timer or an effect's end), or a
  // thread of NewThread after its first wait (the message carries the
  // script's file and line) and, for a layer's script as it starts, the
  // file it runs (the place of an error raised without one); without a
  // reporter the error is logged as "Runscript Error: ...".
  using ScriptErrorReporter = std::function<void(const TString& error, const TString& file)>;
  void SetScriptErrorReporter(ScriptErrorReporter reporter) {
    mReportScriptError = std::move(reporter);
  }
  // A scene script was run into `node`; unless it `ran` to its end it failed
  // with `error` (already reported); `madeScene` tells whether it described
  // the node (called MakeScene). When the node is a layer that is opening
  // and the script failed, the layer goes again and its caller goes on at
  // once (DoModal answers no value; the reason was reported), so that a
  // scene that cannot open leaves no empty screen to wait on. A scene that runs stays up, with
  // whatever it made: one without a window (an input blocker, a layer that
  // a timer or MakeDialog fills later) is as good as any; a file that
  // declared nothing at all is named once as a warning.
  void NoteSceneScript(const NodePtr& node, bool ran, bool madeScene, const TString& error);
  // Queues Lua source as the body of a function; false when it does not
  // compile or run.
  bool QueueCommand(const TString& text) override { return QueueCommand(text, nullptr); }
  // The same; a text that does not compile gives `compileError` (when
  // given) the compiler's message about the text itself, and is named
  // nowhere else: the caller says it.
  bool QueueCommand(const TString& text, TString* compileError);
  // Queues a function of the main Lua state through _InjectCommand.
  bool InjectFunction(const std::shared_ptr<VLuaFunction>& function);
  // Queues running a script file and runs the queue at once unless the
  // current level's thread is busy; false (nothing queued) without a
  // command loop.
  bool RunScript(const TString& path) override;
  // As RunScript; `failed` is called once when the thread that runs the
  // script ends in an error before the script returned (looked at after
  // every tick and every run of the queue).
  bool RunScriptWatched(const TString& path, std::function<void()> failed) override;
  // Whether the main script defines what the command loop needs
  // ("gCommandQueue", "_ProcessCmdQueue", "_RunScript"): a scene manager
  // script that failed to load leaves it without.
  bool HasCommandLoop() const;
  // The current level's command thread, or empty.
  std::shared_ptr<VScript> GetCurrentThread() const;
  // The base level's command thread (the one below every layer), or empty.
  std::shared_ptr<VScript> GetBaseThread() const { return mThreads.empty() ? nullptr : mThreads.front(); }
  // Whether anything here may still show a screen or run a script that
  // could open one: a layer or an overlay window, a queued command, a
  // command thread that waits to go on, a caller whose layer closed and
  // that the next tick resumes, or a thread of the main script whose timed
  // resume is armed. (Timers, effects and the engine's windows are others'.)
  bool MayStillShow() const;
  // The error of loading or running "scripts/scenemanager.lua"; empty when
  // it ran.
  const TString& GetScriptError() const { return mScriptError; }

  // Adds the manager's functions and the SCENE_EVENT and BUTTON tables to
  // the "scene" package's method table.
  void RegisterLuaMethods(VLuaMethodTable& methods);
  // The same as a Lua-visible object, for the package that carries them
  // (the manager itself is not visible to Lua).
  ILuaMappable& LuaMethods() { return mLuaMethods; }

 private:
  // ISceneInputLayers.
  NodePtr GetOverlayRoot() override { return mOverlay; }
  NodePtr GetTopModalRoot() override { return GetTopModal(); }
  NodePtr GetTopModalFocus() override;

  // Registers DoModal, SwapToModal, PopModal, PopAllModals, MakeDialog,
  // DisplayDialog, IsEnabled, SetConfig and GetConfig in the main state.
  void RegisterGlobals(lua_State* L);
  // The Lua globals (wrap_scene_manager.cpp).
  int LuaDoModal(lua_State* L);
  int LuaSwapToModal(lua_State* L);
  int LuaPopModal(lua_State* L);
  int LuaDisplayDialog(lua_State* L);
  int LuaMakeDialog(lua_State* L);
  int LuaInjectCommand(lua_State* L);
  // Pushes a new layer whose thread runs `function` with the first argument
  // of L; yields L when it started, else removes the layer again. The
  // layer's waiters (resumed once it closes) are L's thread and, when the
  // layer takes the place of one that closed since the last tick, that
  // one's waiters, which then wait for the new layer instead. A layer takes
  // the place of the layer whose waiters were released from entry
  // `replacingFrom` of the closed layers' waiters on (SwapToModal's), and of
  // a layer at its level that L itself closed as that layer's own command
  // (PopModal then DoModal); a layer another thread opens takes no one's
  // place. With `callerEnds` (SwapToModal from a thread of NewThread), L's
  // thread waits for nothing and is ended once the layer opened.
  int OpenLayer(lua_State* L, const char* function, size_t replacingFrom = SIZE_MAX,
                bool callerEnds = false);
  // Removes the top layer and its thread entry (no resume flag, no input
  // clearing); answers whether a live coroutine waited for the layer (it
  // is resumed by the next tick, unless a new layer takes its place first).
  // `by` as for RemoveModal.
  bool PopTopLevel(lua_State* by);
  // Moves the waiters of `layer`, the layer at `level` of the stack (0 the
  // bottom), to those the next tick resumes; answers whether a live one was
  // among them. `by` as for RemoveModal.
  bool ReleaseWaiters(const ModalPtr& layer, size_t level, lua_State* by);
  // Whether `thread` waits for a layer that is still open.
  bool IsLayerWaiter(const std::shared_ptr<VScript>& thread) const;
  // Whether `thread` is suspended in the language's own coroutine.yield,
  // which nothing but the command loop resumes (a wait in Yield, DoModal or
  // for an effect has a resumer of its own).
  bool SuspendedInPlainYield(const std::shared_ptr<VScript>& thread) const;
  // Resumes the waiters of the layers closed since the last tick, all with
  // the value of __gModalReturn (read and cleared once); answers whether the
  // current level's thread was one.
  bool ResumeClosedLayerWaiters();
  // Resumes a suspended thread with __gModalReturn (read and cleared).
  void ResumeWithModalReturn(const std::shared_ptr<VScript>& thread);
  // Resumes a suspended thread with the value on top of the main state's
  // stack, which it takes.
  void ResumeWithValueOnTop(const std::shared_ptr<VScript>& thread);
  void DestroyThread(std::shared_ptr<VScript>& thread);
  void ClearPointerNodes();
  void DrawLayer(VSceneModal& modal);
  // Starts "hover" and "tick" while their node exists.
  void KeepTimedInputUpdates();

  IFrameworkPlatform& mPlatform;
  ISceneRenderer& mRenderer;
  TSettingsStore& mSettings;
  VSceneInput mInput{*this};
  uint32_t mLastDrawTime = 0;
  std::shared_ptr<bool> mScreenInvalid = std::make_shared<bool>(false);
  // A drawing the background throttle held back: the next tick that may
  // draw draws, although the invalidation that asked for it was cleared.
  bool mDrawingHeldBack = false;
  bool mTopModalOnly = false;
  std::vector<ModalPtr> mModals;  // front: bottom layer
  ModalPtr mOverlay;
  std::shared_ptr<VScript> mMainScript;
  TString mScriptError;
  std::vector<std::shared_ptr<VScript>> mThreads;  // one per level; back: current
  bool mResumeLowerLevel = false;
  // The coroutine waiting in DoModal, DisplayDialog or SwapToModal for each
  // open layer, and those whose layer closed (with the level it stood at),
  // which the next tick resumes unless a new layer took that level first:
  // every such call returns once its layer, or the layer that took its
  // place, closes, whatever else ran or closed meanwhile.
  struct LayerWaiter {
    const VSceneNode* layer;
    std::weak_ptr<VScript> thread;
  };
  std::vector<LayerWaiter> mWaiters;
  struct ClosedLayerWaiter {
    size_t level;
    std::weak_ptr<VScript> thread;
    // The state of the closed layer's own command thread when that thread
    // closed it (null otherwise).
    lua_State* closedByOwnCommand;
  };
  std::vector<ClosedLayerWaiter> mClosedLayerWaiters;
  // The language's coroutine.yield, as the main state had it at the start.
  lua_CFunction mPlainYield = nullptr;
  // Layers whose scene script failed while they opened, with the reason;
  // a note goes with its layer (taken, or the layer removed).
  struct FailedLayer {
    const VSceneNode* layer;
    TString reason;
  };
  std::vector<FailedLayer> mFailedLayers;
  // The layer OpenLayer is opening, whether a scene script ran into it to
  // its end, and whether one described it (called MakeScene).
  struct OpeningLayer {
    const VSceneNode* layer = nullptr;
    bool sceneRan = false;
    bool sceneMade = false;
  };
  OpeningLayer mOpening;
  // The note of `layer`, or the end.
  std::vector<FailedLayer>::iterator FindFailure(const ModalPtr& layer);
  // Whether `layer` was noted failed (the note is taken); `reason` (when
  // given) receives why.
  bool TakeFailure(const ModalPtr& layer, TString* reason = nullptr);
  ScriptErrorReporter mReportScriptError;
  // Scripts run by RunScriptWatched that have not returned: the command
  // thread that runs one (once it started; held until it is looked at, so
  // that how it ended can be read after its level let it go), and what to
  // call if that thread ends in an error before the script returned.
  struct WatchedRun {
    uint32_t id = 0;
    bool started = false;
    std::shared_ptr<VScript> thread;
    std::function<void()> failed;
  };
  std::vector<WatchedRun> mWatchedRuns;
  uint32_t mLastWatchedRun = 0;
  // Marks a watched run started on the running thread (phase 1) or returned
  // (phase 2); called from the run's own command.
  void MarkWatchedRun(lua_State* L, uint32_t id, int phase);
  // Calls `failed` for every watched run whose thread ended in an error
  // before the script returned (the resume that ended it has said the
  // error); forgets those whose thread was ended without an error (its
  // level closed).
  void CheckWatchedRuns();
  // Reports the error of a layer's thread when `status` says its first run
  // failed; `file` is the script the thread runs.
  void ReportScriptError(const std::shared_ptr<VScript>& thread, int status, const TString& file);
  // Hands a script's error to the reporter (or the log without one).
  void ReportError(const TString& error, const TString& file);
  std::function<std::unique_ptr<VSceneSpider>()> mMakeLabelReset;
  DeclarationRunner mRunDeclarations;
  OverlayDrawing mAfterOverlay;
  class LuaMethodSource : public ILuaMappable {
   public:
    explicit LuaMethodSource(VSceneManager& manager) : mManager(manager) {}
    void RegisterLuaMethods(VLuaMethodTable& methods) override { mManager.RegisterLuaMethods(methods); }

   private:
    VSceneManager& mManager;
  };
  LuaMethodSource mLuaMethods{*this};
  // Lua closures hold this weakly: after the manager is gone they do nothing.
  std::shared_ptr<VSceneManager*> mLifetime = std::make_shared<VSceneManager*>(this);
};

// Marks the screen for drawing every 16 ms; ends once its manager is gone.
class VSceneManager::ScreenInvalidator : public TAnimTask {
 public:
  explicit ScreenInvalidator(std::weak_ptr<bool> screenInvalid);
  bool Animate() override;

 private:
  std::weak_ptr<bool> mScreenInvalid;
};
