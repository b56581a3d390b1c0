#pragma once

#include <vector>

#include "core/platform/text/string.h"

class VConsoleManager;

// A receiver of console commands. It registers with the console it is given
// (if any) for its lifetime, or until that console goes.
class ICommandHandler {
 public:
  explicit ICommandHandler(VConsoleManager* console);
  virtual ~ICommandHandler();
  // Registers with `console`, a console made after the handler, leaving the
  // one it had (if any).
  void JoinConsole(VConsoleManager* console);
  ICommandHandler(const ICommandHandler&) = delete;
  ICommandHandler& operator=(const ICommandHandler&) = delete;

  // True when the handler took the command; `reply` may carry its answer.
  virtual bool HandleCommand(const TString& word, const std::vector<TString>& arguments,
                             TString& reply) = 0;
  virtual void SetEnabled(bool enabled) { mEnabled = enabled; }
  bool IsEnabled() const { return mEnabled; }

 private:
  // The console clears the handlers' pointer to it as it goes.
  friend class VConsoleManager;
  VConsoleManager* mConsole;
  bool mEnabled = true;
};
