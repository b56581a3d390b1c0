/*
 * Runs the stack of modal windows together with the focus, the message queue and the deletion of
 * windows. The stack holds plain pointers: the bottom window is owned by mRoots, and one pushed on
 * top of another becomes its child. A popped window moves to mDeferred and lives until
 * DeleteDeferredWindows; its destructor then calls WindowDestroyed, which clears the pointers held
 * here. Posted messages wait in mQueue until DeliverQueuedMessages sends them to their target, the
 * top modal window or the script.
 */
#include "core/windows/window_manager.h"

#include <algorithm>
#include <vector>

#include "core/platform/log/log.h"
#include "core/platform/tasks/task_list.h"
#include "core/windows/message_dispatch.h"
#include "core/windows/message_pump_task.h"
#include "core/windows/modal_window.h"
#include "core/windows/screen.h"
#include "core/windows/window_message.h"
#include "core/windows/window_script.h"
#include "core/windows/window_host.h"
#include "core/windows/window_spiders.h"

namespace {

// The window type of the cross-promotion window in window descriptions.
constexpr const char* kCrossPromotionType = "XSellWindow";

// True when `window` is `ancestor` or lies below it.
bool IsWithin(const TWindow* window, const TWindow* ancestor) {
  for (; window != nullptr; window = window->GetParent()) {
    if (window == ancestor) return true;
  }
  return false;
}

}  // namespace

TWindowManager::TWindowManager(TWindowHost& host) : mHost(host) {}

// The order matters: the script is detached before the windows go, and popped windows only move to
// mDeferred, so that list is emptied after the loop. Window destructors call back into the
// manager, so this happens while its members still exist.
TWindowManager::~TWindowManager() {
  SetScript(nullptr);
  RemovePumpTask();
  mEngaged.clear();
  while (!mModalStack.empty()) PopModal();
  DeleteDeferredWindows();
  mRoots.clear();
  Invalidate();
  mQueue.clear();
}

void TWindowManager::SetScript(TWindowScript* script) {
  TTaskList* tasks = mHost.GetTaskList();
  if (mScript != nullptr && tasks != nullptr) tasks->Remove(mScript);
  mScript = script;
  if (script == nullptr) return;
  if (mCrossPromotionCreator != nullptr)
    script->RegisterWindowType(kCrossPromotionType, mCrossPromotionCreator);
  // A new script has missed the earlier pushes, so it starts from the present top window.
  if (TModalWindow* top = TopModal()) script->PushWindow(top);
  if (tasks == nullptr) return;
  tasks->AddBorrowed(script);  // the script's owner keeps it
  // Added once and kept when the script changes; RemovePumpTask takes it out.
  if (mPumpTask == nullptr) mPumpTask = tasks->Add(std::make_unique<TMessagePumpTask>(*this));
}

void TWindowManager::SetCrossPromotionCreator(TWindowCreator creator) {
  mCrossPromotionCreator = creator;
  if (mScript != nullptr && creator != nullptr)
    mScript->RegisterWindowType(kCrossPromotionType, creator);
}

void TWindowManager::RemovePumpTask() {
  if (mPumpTask == nullptr) return;
  TTaskList* tasks = mHost.GetTaskList();
  if (tasks != nullptr) tasks->Remove(mPumpTask);  // handed back and deleted here
  mPumpTask = nullptr;
}

bool TWindowManager::SetScriptFlag(bool on) { return mScript != nullptr ? mScript->SetScriptFlag(on) : false; }

TModalWindow* TWindowManager::TopModal() const { return mModalStack.empty() ? nullptr : mModalStack.front(); }

void TWindowManager::SetFocus(TWindow* window) {
  TWindow* previous = mFocus;
  mFocus = window;
  if (window != nullptr) window->OnFocus(previous);
}

void TWindowManager::ResetScriptWindowStack(TWindow* window) {
  if (mScript != nullptr) mScript->ResetWindowStack(window);
}

TModalWindow* TWindowManager::PushModal(std::unique_ptr<TModalWindow> owned) {
  TModalWindow* modal = owned.get();
  if (!mEngaged.empty()) {
    // Moved to a local list because OnMouseLeave may call AddEngaged or RemoveEngaged, which would
    // change mEngaged during the loop.
    const std::list<TWindow*> engaged = std::move(mEngaged);
    mEngaged.clear();
    for (TWindow* window : engaged) window->OnMouseLeave();
  }
  TModalWindow* oldTop = TopModal();
  mModalStack.push_front(modal);
  if (oldTop != nullptr) {
    // Not activated here: Activate runs below, once the focus and the script's stack point at the
    // new window.
    oldTop->AddChild(std::move(owned), false);
    // The matching Resume is in DoPopModal, not in PopModal.
    oldTop->GetClock().Pause();
  } else {
    mRoots.push_front(std::move(owned));
  }
  TWindow* previous = mFocus;
  mFocus = modal;
  modal->OnFocus(previous);
  ResetScriptWindowStack(modal);
  modal->Activate();
  // A window still without a width after Activate takes its parent's size.
  if (modal->GetWidth() == 0 && modal->GetParent() != nullptr) {
    modal->SetSize(modal->GetParent()->GetWidth(), modal->GetParent()->GetHeight());
  }
  Invalidate();
  return modal;
}

std::unique_ptr<TWindow> TWindowManager::TakeOutOfTree(TWindow* window) {
  if (window->GetParent() != nullptr) return window->GetParent()->RemoveChild(window);
  for (auto it = mRoots.begin(); it != mRoots.end(); ++it) {
    if (it->get() != window) continue;
    std::unique_ptr<TWindow> taken = std::move(*it);
    mRoots.erase(it);
    return taken;
  }
  return nullptr;  // already taken out (and deferred) some other way
}

void TWindowManager::PopModal() {
  if (mModalStack.empty()) return;
  TModalWindow* top = mModalStack.front();
  std::unique_ptr<TWindow> owned = TakeOutOfTree(top);
  // `top` can still be used below, because the deferred list now keeps the window alive.
  if (owned) DeferDelete(std::move(owned));
  mModalStack.pop_front();
  top->ClearTasks();
  if (!mModalStack.empty()) {
    TModalWindow* newTop = mModalStack.front();
    ResetScriptWindowStack(newTop);
    TWindow* previous = mFocus;
    mFocus = newTop;
    newTop->OnFocus(previous);
  } else {
    ResetScriptWindowStack(nullptr);
  }
  TModalPoppedSpider spider;
  top->VisitChildren(spider);
  Invalidate();
}

// Searches from the top through the parents, then pops down to and including the match: with C
// over B over A, naming B pops C and B and resumes A's clock. An unknown name pops nothing.
void TWindowManager::DoPopModal(const TString& name) {
  TWindow* found = nullptr;
  for (TWindow* window = TopModal(); window != nullptr; window = window->GetParent()) {
    if (window->GetName() == name || window->GetIdString() == name) {
      found = window;
      break;
    }
  }
  if (found != nullptr) {
    while (!mModalStack.empty()) {
      TModalWindow* popped = TopModal();
      PopModal();
      if (popped == found) break;
    }
  }
  if (TModalWindow* top = TopModal()) top->GetClock().Resume();
}

TScreen* TWindowManager::SetScreen(std::unique_ptr<TScreen> owned) {
  TScreen* screen = owned.get();
  mScreen = screen;
  PushModal(std::move(owned));
  const TRect display = mHost.GetScreenRect();
  screen->SetSize(display.Width(), display.Height());
  // PushModal has already activated the screen; this second call comes once it has the display's
  // size.
  screen->Activate();
  return screen;
}

void TWindowManager::AddEngaged(TWindow* window) {
  if (std::find(mEngaged.begin(), mEngaged.end(), window) == mEngaged.end()) mEngaged.push_front(window);
}

void TWindowManager::RemoveEngaged(TWindow* window) { mEngaged.remove(window); }

void TWindowManager::PostMessage(std::unique_ptr<TWindowMessage> message) {
  if (!message) return;
  // The queue is emptied every frame; one that fills up means messages are
  // posted without end (a script posting in a loop): the new one is dropped.
  if (mQueue.size() >= kMaxQueuedMessages) {
    Log("TWindowManager: message queue full, message %u dropped", message->GetType());
    return;
  }
  mQueue.push_back(std::move(message));
}

// Swapping the queue out makes a message posted during delivery wait for the next call, so a
// handler that posts again cannot keep this loop going.
void TWindowManager::DeliverQueuedMessages() {
  std::list<std::unique_ptr<TWindowMessage>> pending;
  pending.swap(mQueue);
  while (!pending.empty()) {
    std::unique_ptr<TWindowMessage> message = std::move(pending.front());
    pending.pop_front();
    TWindow* from = message->GetTarget() != nullptr ? message->GetTarget() : TopModal();
    if (from != nullptr) {
      DispatchMessage(from, std::move(message));
    } else {
      DeliverToScript(std::move(message), nullptr);
    }
  }
}

void TWindowManager::DeliverToScript(std::unique_ptr<TMessage> message,
                                     const TLuaFunction* command) {
  if (mScript == nullptr) return;
  mScript->DeliverMessage(std::move(message), command);
}

void TWindowManager::RegisterWindowType(const TString& name, TWindowCreator creator) {
  if (mScript != nullptr) mScript->RegisterWindowType(name, creator);
}

void TWindowManager::DeferDelete(std::unique_ptr<TWindow> window) {
  if (!window) return;
  TWindow* doomed = window.get();
  mDeferred.push_front(std::move(window));
  // Queued messages aimed at the window or anything below it lose their target, and go to
  // whichever modal window is on top at delivery.
  for (const std::unique_ptr<TWindowMessage>& message : mQueue) {
    if (IsWithin(message->GetTarget(), doomed)) message->SetTarget(nullptr);
  }
  mEngaged.remove(doomed);
}

void TWindowManager::DeleteDeferredWindows() {
  while (!mDeferred.empty()) {
    // One at a time: a destructor may defer more windows.
    std::unique_ptr<TWindow> doomed = std::move(mDeferred.front());
    // Unlinked before it is destroyed, so the list is whole when a destructor adds to it.
    mDeferred.pop_front();
    doomed.reset();
  }
}

// Called from the TWindow destructor, when the derived parts are already gone, so `window` is just
// compared by address here or passed on.
void TWindowManager::WindowDestroyed(TWindow* window) {
  if (mFocus == window) mFocus = nullptr;
  if (mScreen == window) mScreen = nullptr;
  // Has to come before the TopModal call below, which could otherwise return the window being
  // destroyed.
  mModalStack.remove_if([window](TModalWindow* modal) { return static_cast<TWindow*>(modal) == window; });
  mEngaged.remove(window);
  for (TWindow* ancestor = TopModal(); ancestor != nullptr && ancestor->IsKindOf(TModalWindow::TypeId());
       ancestor = ancestor->GetParent()) {
    auto* modal = static_cast<TModalWindow*>(ancestor);
    if (modal->GetRememberedFocus() == window) modal->SetRememberedFocus(nullptr);
  }
  for (const std::unique_ptr<TWindowMessage>& message : mQueue) {
    if (message->GetTarget() == window) message->SetTarget(nullptr);
  }
  if (mScript != nullptr) mScript->ForgetWindow(window);
}
