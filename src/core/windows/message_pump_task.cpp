/*
 * Deletes deferred windows before delivering messages, and looks up the top modal window last, so
 * timers run for whichever window the messages left on top.
 */
#include "core/windows/message_pump_task.h"

#include "core/windows/modal_window.h"
#include "core/windows/window_manager.h"

bool TMessagePumpTask::Run() {
  mManager.DeleteDeferredWindows();
  mManager.DeliverQueuedMessages();
  if (TModalWindow* top = mManager.TopModal()) top->RunTasks();
  return true;
}
