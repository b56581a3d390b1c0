/*
 * Carries a message upwards in a loop that owns it throughout: a window that handles it only
 * borrows it, and it is deleted on return unless the script receives it. The first modal window
 * ends the climb, so its parents are not asked.
 */
#include "core/windows/message_dispatch.h"

#include "core/windows/modal_window.h"
#include "core/windows/window.h"
#include "core/windows/window_manager.h"
#include "core/windows/window_message.h"

void DispatchMessage(TWindow* window, std::unique_ptr<TMessage> message) {
  while (window != nullptr) {
    if (window->HandleMessage(message.get())) return;
    if ((window->GetFlags() & kWindowModal) == 0) {
      window = window->GetParent();
      continue;
    }
    TWindow* focus = nullptr;
    if (window->IsKindOf(TModalWindow::TypeId())) focus = static_cast<TModalWindow*>(window)->GetRememberedFocus();
    if (focus != nullptr) {
      TMessage* offered = message.get();
      // The focus window is offered the message inside a Lua wrapper, while the windows on the way
      // up and the script get the wrapper itself.
      if (message->IsKindOf(TLuaWindowMessage::TypeId())) {
        TMessage* inner = static_cast<TLuaWindowMessage*>(message.get())->GetInner();
        if (inner != nullptr) offered = inner;
      }
      if (focus->HandleMessage(offered)) return;
    }
    window->GetManager().DeliverToScript(std::move(message), nullptr);
    return;
  }
}
