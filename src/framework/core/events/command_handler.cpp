/*
 * Keeps a handler registered with at most one console: construction joins, destruction leaves, and
 * JoinConsole() leaves the old one before joining the new.
 */
#include "framework/core/events/command_handler.h"

#include "framework/core/events/console_manager.h"

ICommandHandler::ICommandHandler(VConsoleManager* console) : mConsole(console) {
  if (mConsole) mConsole->AddHandler(this);
}

ICommandHandler::~ICommandHandler() {
  if (mConsole) mConsole->RemoveHandler(this);
}

void ICommandHandler::JoinConsole(VConsoleManager* console) {
  // Without this test, rejoining the same console during a dispatch would queue a removal and skip
  // the handler for the rest of it.
  if (console == mConsole) return;
  if (mConsole) mConsole->RemoveHandler(this);
  mConsole = console;
  if (mConsole) mConsole->AddHandler(this);
}
