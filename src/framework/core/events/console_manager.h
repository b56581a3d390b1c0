#pragma once

#include <functional>
#include <set>
#include <vector>

#include "core/platform/text/string.h"
#include "framework/core/binding/lua_mappable.h"
#include "framework/core/events/command_handler.h"
#include "framework/core/events/platform_event.h"

struct lua_State;

// The text command bus: a command word with text arguments is offered to
// the built-in commands ("close", "kill") and then to every enabled handler,
// whose replies are collected. Command lines are split into words (double
// quotes group blanks) and never evaluated. Handlers that register or
// unregister during a dispatch take effect with the next one. Scripts reach
// it as the Lua global "command"; it watches the core's events and consumes
// none.
class VConsoleManager final : public ILuaMappable, public IMessageHook {
 public:
  // `exitGame` ends the game for the "kill" command. With a main state the
  // console is its global "command" until it goes.
  explicit VConsoleManager(std::function<void(int)> exitGame, lua_State* mainState = nullptr);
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
  bool OnMessage(const TPlatformEvent& event) override { return (void)event, false; }

 private:
  // Makes the console the global "command" of `L`, or removes that global.
  void PublishAsCommand(lua_State* L, bool publish);

  std::function<void(int)> mExitGame;
  lua_State* mMainState;
  std::set<ICommandHandler*> mHandlers;
  std::set<ICommandHandler*> mPendingRemovals;
  std::set<ICommandHandler*> mPendingAdditions;
  bool mDispatching = false;
};
