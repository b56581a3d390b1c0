#pragma once

#include <vector>

#include "core/platform/text/string.h"

class VConsoleManager;

// A receiver of console commands. It registers with the console it is given
// (if any) for its lifetime.
class ICommandHandler {
 public:
  explicit ICommandHandler(VConsoleManager* console);
  virtual ~ICommandHandler();
  ICommandHandler(const ICommandHandler&) = delete;
  ICommandHandler& operator=(const ICommandHandler&) = delete;

  // True when the handler took the command; `reply` may carry its answer.
  virtual bool HandleCommand(const TString& word, const std::vector<TString>& arguments,
                             TString& reply) = 0;
  virtual void SetEnabled(bool enabled) { mEnabled = enabled; }
  bool IsEnabled() const { return mEnabled; }

 private:
  VConsoleManager* mConsole;
  bool mEnabled = true;
};
