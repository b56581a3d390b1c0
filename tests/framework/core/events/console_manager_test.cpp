/*
 * Feeds command lines to a console and checks how they are split, which handlers get them and what
 * text comes back. A handler registers through its constructor or JoinConsole and drops out when
 * destroyed. Each one that takes a command adds its reply as a line, and a final line counts them.
 * RecordingHandler stands at the receiving end and can change the set of handlers in the middle of
 * a dispatch; the last test sends commands from Lua through the console's proxy.
 */
#include "framework/core/events/console_manager.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "../framework_fixture.h"

namespace {

// Takes every command, records it and answers with its reply text.
class RecordingHandler : public ICommandHandler {
 public:
  // A null console leaves the handler unregistered until JoinConsole is called.
  RecordingHandler(VConsoleManager* console, bool takes = true, std::string reply = "ok")
      : ICommandHandler(console), mTakes(takes), mReply(std::move(reply)) {}
  // Records the call before answering, so a command that is refused still counts in `calls`. The
  // reply is filled in either way, which lets a test see that a refuser's text is left out.
  bool HandleCommand(const TString& word, const std::vector<TString>& arguments,
                     TString& reply) override {
    ++calls;
    lastWord = word.CStr();
    lastArguments.clear();
    for (const TString& a : arguments) lastArguments.emplace_back(a.CStr());
    // Runs while the console is still walking its handlers, so a test can destroy or add handlers
    // at that point.
    if (onCommand) onCommand();
    reply = mReply.c_str();
    return mTakes;
  }
  int calls = 0;
  std::string lastWord;
  std::vector<std::string> lastArguments;
  std::function<void()> onCommand;

 private:
  bool mTakes;
  std::string mReply;
};

using Words = std::vector<std::string>;

// Gives the arguments only: the command word at the start of the line is dropped, so a line of one
// word gives an empty list.
Words Split(const char* line) {
  Words words;
  for (const TString& a : VConsoleManager::SplitArguments(line)) words.emplace_back(a.CStr());
  return words;
}

}  // namespace

TEST(ConsoleManager, LinesSplitIntoWordsWithoutEvaluatingThem) {
  struct Case {
    const char* line;
    Words words;
  };
  // Quotes join words and may enclose nothing, which still counts as an argument. A quote left
  // open runs to the end of the line, runs of spaces part words just once, and text that looks
  // like Lua stays text.
  const Case cases[] = {
      {"setnumber a 5", {"a", "5"}},
      {"say \"hello world\" x", {"hello world", "x"}},
      {"say \"unterminated rest", {"unterminated rest"}},
      {"say \"\" x", {"", "x"}},
      {"say   a    b  ", {"a", "b"}},
      {"run os.exit(1); \"]] ..\"", {"os.exit(1);", "]] .."}},
      {"word", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(Split(c.line), c.words) << c.line;
}

TEST(ConsoleManager, HandlersRepliesAndBuiltins) {
  int exits = 0;
  // Counts only the exits asked for with code 0.
  VConsoleManager console([&](int code) { exits += code == 0; });
  RecordingHandler taker(&console);
  RecordingHandler refuser(&console, false, "ignored");
  RecordingHandler disabled(&console);
  disabled.SetEnabled(false);
  // The refuser is asked as well, but neither its text nor a count for it shows up; the disabled
  // handler is not asked at all.
  EXPECT_STREQ(console.DoCommandString("SetNumber a 5").CStr(), "ok\nHandled 1 times.\n");
  EXPECT_EQ(taker.lastWord, "SetNumber");
  EXPECT_EQ(taker.lastArguments, (Words{"a", "5"}));
  EXPECT_EQ(refuser.calls, 1);
  EXPECT_EQ(disabled.calls, 0);
  EXPECT_STREQ(console.DoCommandString("").CStr(), "VConsoleManager: Invalid Command\n");
  // Built-in words work in any case and with extra words behind them. They answer with empty text
  // and never reach the handlers, so the taker still stands at one call; the two lines together
  // lead to one exit.
  EXPECT_STREQ(console.DoCommandString("KILL").CStr(), "");
  EXPECT_STREQ(console.DoCommandString("close now").CStr(), "");
  EXPECT_EQ(exits, 1);
  EXPECT_EQ(taker.calls, 1);
}

TEST(ConsoleManager, ChangesDuringADispatchTakeEffectWithTheNext) {
  VConsoleManager console(nullptr);
  auto first = std::make_unique<RecordingHandler>(&console);
  auto second = std::make_unique<RecordingHandler>(&console);
  // Handlers are expected to run in the order of their addresses, so the one at the lower address
  // gets the callback and the other is destroyed before its turn. Allocation order alone would not
  // tell which comes first.
  RecordingHandler* a = first.get() < second.get() ? first.get() : second.get();
  std::unique_ptr<RecordingHandler>& later = first.get() < second.get() ? second : first;
  std::unique_ptr<RecordingHandler> added;
  a->onCommand = [&] {
    later.reset();  // unregistered (and gone) before its turn
    if (!added) added = std::make_unique<RecordingHandler>(&console);
  };
  EXPECT_STREQ(console.DoCommandString("x").CStr(), "ok\nHandled 1 times.\n");
  EXPECT_EQ(added->calls, 0);
  a->onCommand = nullptr;
  EXPECT_STREQ(console.DoCommandString("x").CStr(), "ok\nok\nHandled 2 times.\n");
  EXPECT_EQ(added->calls, 1);
}

// A handler made before the console joins it afterwards; one that outlives
// its console (the core object takes the console down before the value
// store) goes later without touching it.
TEST(ConsoleManager, AHandlerJoinsALaterConsoleAndOutlivesIt) {
  RecordingHandler handler(nullptr);
  auto removed = std::make_unique<RecordingHandler>(nullptr);
  {
    VConsoleManager console(nullptr);
    EXPECT_STREQ(console.DoCommandString("x").CStr(), "Handled 0 times.\n");
    handler.JoinConsole(&console);
    removed->JoinConsole(&console);
    // Destroying a handler that has joined takes it off the console, so the next command counts
    // one taker instead of two.
    removed.reset();
    EXPECT_STREQ(console.DoCommandString("x").CStr(), "ok\nHandled 1 times.\n");
    EXPECT_EQ(handler.calls, 1);
  }
  VConsoleManager next(nullptr);
  // The first console is gone by now, and the handler can still join another. At the end of the
  // test `next` is destroyed before `handler`, so the handler outlives this console as well.
  handler.JoinConsole(&next);
  EXPECT_STREQ(next.DoCommandString("x").CStr(), "ok\nHandled 1 times.\n");
}
class ConsoleLuaTest : public FrameworkTest {};

TEST_F(ConsoleLuaTest, ScriptsReachTheConsoleThroughItsProxy) {
  LuaWorld world;
  lua_State* L = world.get();
  VConsoleManager console(nullptr);
  RecordingHandler handler(&console);
  console.PushToLua(L);
  lua_setglobal(L, "command");
  // DoCommand takes the word and its arguments separately and passes the number 5 on as "5".
  // Without a word, or with a table in its place, it answers with an error text and calls no
  // handler.
  ASSERT_EQ(Run(L, R"(
    a = command.DoCommand("SetNumber", "a", 5)
    b = command.DoCommand()
    c = command.DoCommand({})
    d = command.DoCommandString("SetNumber a 5")
  )"), "");
  EXPECT_EQ(Global(L, "a"), "ok\nHandled 1 times.\n");
  EXPECT_EQ(Global(L, "b"), "Invalid Command\n");
  EXPECT_EQ(Global(L, "c"), "Invalid Command\n");
  // The handler keeps only its latest call, so these two checks look at the DoCommandString line.
  EXPECT_EQ(handler.lastWord, "SetNumber");
  EXPECT_EQ(handler.lastArguments, (Words{"a", "5"}));
}
