#pragma once

#include <list>
#include <memory>

#include "core/platform/text/string.h"
#include "core/windows/window.h"

class TLuaFunction;
class TMessage;
class TModalWindow;
class TScreen;
class TWindowHost;
class TWindowMessage;
class TWindowScript;
class TWindowServices;
class TMessagePumpTask;

// The root of the engine's window tree and its bookkeeping: the screen and
// the stack of modal windows above it, the focus window, the windows engaged
// with the mouse, the queue of posted messages, the windows waiting for
// deletion, the flags of the movie host and the window script.
//
// Windows taken out of the tree are not deleted at once (Lua code or a
// message may still name them): they wait in the deferred list, and queued
// messages lose them as their target. The deferred list is emptied once per
// frame by the message delivery task, and when the manager is destroyed.
//
// Main thread only.
class TWindowManager {
 public:
  explicit TWindowManager(TWindowHost& host);
  virtual ~TWindowManager();
  TWindowManager(const TWindowManager&) = delete;
  TWindowManager& operator=(const TWindowManager&) = delete;

  TWindowHost& GetHost() const { return mHost; }

  TWindowScript* GetScript() const { return mScript; }
  // Installs the window script (not owned; null removes it): registers the
  // cross-promotion type when one is known, hands the top modal window to the
  // script's window stack, and puts the script and the message delivery on
  // the host's task list.
  void SetScript(TWindowScript* script);
  // Sets the label-translation flag kept by the script; answers its previous
  // value (false without a script).
  bool SetScriptFlag(bool on);
  void SetTopModalOnly(bool on) { mTopModalOnly = on; }
  bool GetTopModalOnly() const { return mTopModalOnly; }

  // Notes that the windows need drawing again.
  void Invalidate() { mRedraw = true; }
  bool NeedsRedraw() const { return mRedraw; }
  void ClearRedraw() { mRedraw = false; }

  // The front of the modal stack; null when it is empty.
  TModalWindow* TopModal() const;
  std::size_t GetModalDepth() const { return mModalStack.size(); }
  TWindow* GetFocus() const { return mFocus; }
  // Moves the focus; the new focus window (when not null) is told.
  void SetFocus(TWindow* window);

  // Pushes a modal window: a child of the old top (whose clock pauses), the
  // focus, and as large as its parent when it has no width. Answers it.
  TModalWindow* PushModal(std::unique_ptr<TModalWindow> modal);
  // Takes the top modal window out of the tree for deferred deletion and
  // gives the focus to the new top. The stack must not be empty.
  void PopModal();
  // Pops modal windows down to and including the one, from the top up its
  // parents, whose name or id string is `name`; then resumes the clock of the
  // new top. A name that matches nothing pops nothing.
  void DoPopModal(const TString& name);
  // Installs the screen as the bottom of the stack, sized to the display.
  TScreen* SetScreen(std::unique_ptr<TScreen> screen);
  TScreen* GetScreen() const { return mScreen; }

  // Windows that have taken the mouse.
  void AddEngaged(TWindow* window);
  void RemoveEngaged(TWindow* window);
  const std::list<TWindow*>& GetEngaged() const { return mEngaged; }

  // The most messages that wait in the queue at once.
  static constexpr std::size_t kMaxQueuedMessages = 4096;
  // Appends the message to the queue; a full queue drops it (logged).
  void PostMessage(std::unique_ptr<TWindowMessage> message);
  std::size_t GetQueuedMessageCount() const { return mQueue.size(); }
  const std::list<std::unique_ptr<TWindowMessage>>& GetQueue() const { return mQueue; }
  // Delivers the messages queued so far (those posted meanwhile wait for the
  // next call): a message with a target is dispatched from its target,
  // others from the top modal window; with no modal window they go to the
  // script. The message delivery task calls it once per frame.
  void DeliverQueuedMessages();
  // Hands a message and an optional command (not owned) to the script; the
  // message is dropped when there is no script.
  void DeliverToScript(std::unique_ptr<TMessage> message, const TLuaFunction* command);
  // Passes the window type on to the script.
  void RegisterWindowType(const TString& name, TWindowCreator creator);
  // The creation function of the cross-promotion window ("XSellWindow"): the
  // manager is the one place that registers it, with the script installed
  // now and with every script installed later.
  void SetCrossPromotionCreator(TWindowCreator creator);

  // Takes the window for deletion when the manager goes; queued messages and
  // the engaged list forget it.
  void DeferDelete(std::unique_ptr<TWindow> window);
  std::size_t GetDeferredCount() const { return mDeferred.size(); }
  // Deletes the windows waiting for deletion (a modal window posts its
  // kModalClosed message as it goes). The message delivery task calls it
  // once per frame, outside any window's own code.
  void DeleteDeferredWindows();
  // Told by every window's destructor: focus, engaged list, remembered
  // focus and queued messages forget the window.
  void WindowDestroyed(TWindow* window);

  // The services of the concrete windows (not owned; null removes them).
  void SetServices(TWindowServices* services) { mServices = services; }
  TWindowServices* GetServices() const { return mServices; }

  // Flags of the movie host, read by the platform's event pump and display.
  bool IsMovieShown() const { return mMovieShown; }
  void SetMovieShown(bool on) { mMovieShown = on; }
  bool DoesMovieBlockInput() const { return mMovieBlocksInput; }
  void SetMovieBlocksInput(bool on) { mMovieBlocksInput = on; }

 private:
  // Takes the window from its parent, or from the roots the manager holds.
  std::unique_ptr<TWindow> TakeOutOfTree(TWindow* window);
  void ResetScriptWindowStack(TWindow* window);
  void RemovePumpTask();

  TWindowHost& mHost;
  TScreen* mScreen = nullptr;
  std::list<TModalWindow*> mModalStack;       // front = top
  std::list<std::unique_ptr<TWindow>> mRoots;  // pushed modal windows without a parent
  std::list<std::unique_ptr<TWindow>> mDeferred;
  std::list<TWindow*> mEngaged;
  std::list<std::unique_ptr<TWindowMessage>> mQueue;
  TWindow* mFocus = nullptr;
  TWindowScript* mScript = nullptr;
  TMessagePumpTask* mPumpTask = nullptr;  // owned by the host's task list
  TWindowCreator mCrossPromotionCreator = nullptr;
  TWindowServices* mServices = nullptr;
  bool mMovieShown = false;
  bool mMovieBlocksInput = false;
  bool mTopModalOnly = false;
  bool mRedraw = true;
};
