#pragma once

#include <functional>
#include <set>
#include <vector>

#include "core/platform/text/tstring.h"
#include "framework/core/command_handler.h"
#include "framework/core/lua_mappable.h"

// The text command bus: a command word with text arguments is offered to
// the built-in commands ("close", "kill") and then to every enabled handler,
// whose replies are collected. Command lines are split into words (double
// quotes group blanks) and never evaluated. Handlers that register or
// unregister during a dispatch take effect with the next one.
class VConsoleManager final : public ILuaMappable {
 public:
  // `exitGame` ends the game for the "kill" command.
  explicit VConsoleManager(std::function<void(int)> exitGame);
  ~VConsoleManager() override;

  void AddHandler(ICommandHandler* handler);
  void RemoveHandler(ICommandHandler* handler);
  TString Dispatch(const TString& word, const std::vector<TString>& arguments);
  bool HandleBuiltin(const TString& word, const std::vector<TString>& arguments, TString& reply);
  TString DoCommandString(const TString& line);
  // The Lua method: a word (lower-cased) and any number of argument values.
  int DoCommand(lua_State* L);

  // The words of a command line after the command word.
  static std::vector<TString> SplitArguments(const TString& line);

  void RegisterLuaMethods(VLuaMethodTable& methods) override;

 private:
  std::function<void(int)> mExitGame;
  std::set<ICommandHandler*> mHandlers;
  std::set<ICommandHandler*> mPendingRemovals;
  std::set<ICommandHandler*> mPendingAdditions;
  bool mDispatching = false;
};
