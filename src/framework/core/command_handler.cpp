/*
 * Ties a handler's lifetime to its console: construction adds it, destruction removes it, and a
 * null console skips both.
 */
#include "framework/core/command_handler.h"

#include "framework/core/console_manager.h"

ICommandHandler::ICommandHandler(VConsoleManager* console) : mConsole(console) {
  if (mConsole) mConsole->AddHandler(this);
}

ICommandHandler::~ICommandHandler() {
  if (mConsole) mConsole->RemoveHandler(this);
}
