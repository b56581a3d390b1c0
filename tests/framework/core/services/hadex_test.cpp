/*
 * Drives a whole core object through its public calls, its Lua tables and platform events, and
 * checks what reached the scripts, the platform and the scene manager. Events sent with Send may
 * be held back by a key chord or consumed by a handler before they get further; a close request
 * that nobody consumes ends the game or queues the quit script. Settings belong to the Hadex class
 * and not to one object, so tests set them without an instance.
 */
#include "../hadex_fixture.h"
#include "core/platform/log/content_error.h"
#include "support/descriptor_limit.h"
#include "support/temp_folder.h"

namespace {

TEST_F(HadexTest, ConstructionPublishesGlobalsTitleCursorAndSettings) {
  // The type names are joined without a separator, so one text checks eight globals and fields:
  // four tables, three functions and the KEYS table.
  ASSERT_EQ(Run(L(), "kinds = type(hadex) .. type(package) .. type(platform) .. type(eventhook) .. "
                     "type(pcall) .. type(StringReplace) .. type(GetString) .. type(platform.KEYS)\n"
                     "hud = hadex.GetConfig('hud_script'); up = platform.KEYS.kUp"),
            "");
  EXPECT_EQ(Global(L(), "kinds"), "tabletabletabletablefunctionfunctionfunctiontable");
  EXPECT_EQ(Global(L(), "hud"), "editor/hadex_hud.lua");
  EXPECT_EQ(Global(L(), "up"), "-128");
  EXPECT_EQ(platform.title, "Hidden Worlds Deluxe");
  // Set during construction; it is the one name RecordingPlatform accepts.
  EXPECT_EQ(platform.cursor, "cursor/cursor");
  // "platform" holds its five functions and KEYS, nothing more.
  ASSERT_EQ(Run(L(), "local names = {}\n"
                     "for name in pairs(platform) do table.insert(names, name) end\n"
                     "table.sort(names); platformNames = table.concat(names, ' ')"),
            "");
  EXPECT_EQ(Global(L(), "platformNames"), "Exit GetTime KEYS SetConfig SetDisplay ShowCursor");
}

TEST_F(HadexTest, SettingsTableAnswersByNameAndReadsLeadingIntegers) {
  const struct {
    const char* value;
    bool enabled;
  } cases[] = {{"1", true}, {"12abc", true}, {"", false}, {"0", false}, {"-3", false}, {"on", false}};
  // A setting is on if the integer at the front of its text is above zero: "12abc" reads as 12 and
  // is on, "-3" is below zero, and "on" has no digits and counts as 0.
  for (const auto& c : cases) {
    Hadex::SetConfig("flag", c.value);
    EXPECT_EQ(Hadex::IsEnabled("flag"), c.enabled) << c.value;
  }
  // An unset name answers an empty text and raises no error.
  EXPECT_STREQ(Hadex::GetConfig("never set").CStr(), "");
  ASSERT_EQ(Run(L(), "hadex.SetConfig('k', 'v'); v = hadex.GetConfig('k'); e = hadex.IsEnabled('k')"), "");
  EXPECT_EQ(Global(L(), "v"), "v");
  EXPECT_EQ(Global(L(), "e"), "false");
}

TEST_F(HadexTest, InputEventsReachCallbackTablesWithTheirArguments) {
  // The handlers append to one text, so the comparison below covers the arguments and the order of
  // arrival together. For onmouseleave, arg.n is the number of arguments passed, which must be 0.
  ASSERT_EQ(Run(L(), "seen = ''\n"
                     "function note(s) seen = seen .. s .. ';' end\n"
                     "hadex.RegisterCallbackTable({\n"
                     "  onmousedown = function(x, y) note('down ' .. x .. ',' .. y) end,\n"
                     "  onmouseup = function(x, y) note('up ' .. x .. ',' .. y) end,\n"
                     "  onmousemove = function(x, y) note('move ' .. x .. ',' .. y) end,\n"
                     "  onmouseleave = function(...) note('leave ' .. arg.n) end,\n"
                     "  onkeydown = function(k, s, c, a) note('key ' .. k .. tostring(s) .. tostring(c) .. tostring(a)) end,\n"
                     "  onkeyup = function(k) note('keyup ' .. k) end,\n"
                     "  onchar = function(c) note('char ' .. c) end })"),
            "");
  Send(PlatformEventType::kLeftButtonDown, 0, 10, 20);
  Send(PlatformEventType::kLeftButtonUp, 0, 11, 21);
  Send(PlatformEventType::kMouseMove, 0, -5, 7);
  Send(PlatformEventType::kMouseLeave);
  // The modifier bits arrive as three booleans in the order Shift, Ctrl, Alt; Shift with Alt
  // therefore reads true, false, true.
  Send(PlatformEventType::kKeyDown, 65, 0, 0, kModifierShift | kModifierAlt);
  Send(PlatformEventType::kKeyUp, 65);
  Send(PlatformEventType::kCharacter, 97);
  // Goes to the same onchar callback as a plain character, with the whole code: 0x142 is 322.
  Send(PlatformEventType::kUnicodeChar, 0x142);  // UTF-8 mode
  EXPECT_EQ(Global(L(), "seen"),
            "down 10,20;up 11,21;move -5,7;leave 0;key 65truefalsetrue;keyup 65;char 97;char 322;");
  // Every event went on to the scene manager.
  EXPECT_EQ(scenes.events.size(), 8u);
}

TEST_F(HadexTest, CoreKeyChordsAndFakeMouseMoves) {
  ASSERT_EQ(Run(L(), "keys = 0; moves = ''\n"
                     "hadex.RegisterCallbackTable({ onkeydown = function() keys = keys + 1 end,\n"
                     "  onmousemove = function(x, y) moves = moves .. x .. ',' .. y .. ';' end })"),
            "");
  // With hadex_full_hud unset this chord is an ordinary key and reaches the callback.
  Send(PlatformEventType::kKeyDown, 0x5A, 0, 0, kModifierCtrl);
  EXPECT_EQ(Global(L(), "keys"), "1");
  Hadex::SetConfig("hadex_full_hud", "2");
  Send(PlatformEventType::kKeyDown, 0x5A, 0, 0, kModifierCtrl);
  EXPECT_EQ(Global(L(), "keys"), "1");  // swallowed before anybody saw it
  EXPECT_EQ(scenes.events.size(), 1u);
  Hadex::SetConfig("hadex_full_hud", "");
  // This chord toggles the overlay but is not swallowed: the callback still counts it, which makes
  // 2.
  Send(PlatformEventType::kKeyDown, 0x70, 0, 0, kModifierAlt);
  EXPECT_EQ(platform.overlayToggles, 1);
  EXPECT_EQ(Global(L(), "keys"), "2");

  Send(PlatformEventType::kMouseMove, 0, 30, 40);
  // Nothing is sent at this point. The next tick replays the last position, 30,40, and the scene
  // manager gets that move ahead of the tick itself.
  hadex->FakeMouseMove();
  scenes.events.clear();
  Send(PlatformEventType::kTick);
  EXPECT_EQ(Global(L(), "moves"), "30,40;30,40;");
  ASSERT_EQ(scenes.events.size(), 2u);
  EXPECT_EQ(scenes.events[0], PlatformEventType::kMouseMove);
  EXPECT_EQ(scenes.events[1], PlatformEventType::kTick);
  // A real move before the tick cancels the replay.
  hadex->FakeMouseMove();
  Send(PlatformEventType::kMouseMove, 0, 1, 2);
  // With the replay cancelled, this tick adds no move, and 1,2 stands in the list once.
  Send(PlatformEventType::kTick);
  EXPECT_EQ(Global(L(), "moves"), "30,40;30,40;1,2;");
}

TEST_F(HadexTest, ChainAndInputHandlersConsumeInPriorityOrder) {
  // Writes its name into a log shared by reference and answers whether it consumes the event, so
  // the log shows who was asked and in which order.
  struct Hook : IMessageHook {
    Hook(std::string name, bool consume, std::string& log) : name(std::move(name)), consume(consume), log(log) {}
    bool OnMessage(const TPlatformEvent&) override {
      log += name + ";";
      return consume;
    }
    std::string name;
    bool consume;
    std::string& log;
  };
  std::string log;
  Hook high("high", false, log), pause("pause", false, log), editor("editor", false, log), mid("mid", false, log),
      low("low", true, log);
  // Handlers and chain members are added out of order on purpose: the log must follow priority.
  // The two chain members come after the handler at 1000 and before the one at 500, with the pause
  // manager ahead of the editor although it was set later. Only the last in line consumes, so all
  // five are asked.
  hadex->AddInputHandler(-1, &low);
  hadex->AddInputHandler(500, &mid);
  hadex->AddInputHandler(1000, &high);
  hadex->SetChainMember(HadexChainMember::kSceneEditor, &editor);
  hadex->SetChainMember(HadexChainMember::kPauseManager, &pause);
  Send(PlatformEventType::kCloseRequest);
  EXPECT_EQ(log, "high;pause;editor;mid;low;");
  EXPECT_TRUE(platform.exitCodes.empty());  // consumed by the last handler
  // With the consuming handler gone and no quit script in place, the request gets through and the
  // game exits with code 0.
  hadex->RemoveInputHandler(&low);
  Send(PlatformEventType::kCloseRequest);
  ASSERT_EQ(platform.exitCodes.size(), 1u);
  EXPECT_EQ(platform.exitCodes[0], 0);
  // Once a quit script exists, the request queues it and does not exit, so the count of exit codes
  // stays at 1.
  Put("assets/scripts/quit.lua", "-- asks first");
  Send(PlatformEventType::kCloseRequest);
  EXPECT_EQ(platform.exitCodes.size(), 1u);
  ASSERT_EQ(scenes.queued.size(), 1u);
  EXPECT_EQ(scenes.queued[0], "scripts/quit.lua");
  // No command loop to run the quit script (its script failed): the game
  // ends at once all the same.
  scenes.commandLoop = false;
  Send(PlatformEventType::kCloseRequest);
  ASSERT_EQ(platform.exitCodes.size(), 2u);
  EXPECT_EQ(platform.exitCodes[1], 0);
  // Nor does a quit script that cannot run (it does not compile): the game
  // ends, saying why once.
  scenes.commandLoop = true;
  // Taken before the broken script is written, to show further down that a script which cannot run
  // is never queued.
  const size_t queued = scenes.queued.size();
  Put("assets/scripts/quit.lua", "-- asks first\nif then\n");
  // Clears what has been reported so far, so that the count of messages below starts afresh.
  ForgetContentErrors();
  testing::internal::CaptureStderr();
  Send(PlatformEventType::kCloseRequest);
  // The second request ends the game as well, bringing the exit codes from 2 to 4, but must not
  // repeat the compile error.
  Send(PlatformEventType::kCloseRequest);
  const std::string said = testing::internal::GetCapturedStderr();
  ASSERT_EQ(platform.exitCodes.size(), 4u);
  EXPECT_EQ(platform.exitCodes[2], 0);
  EXPECT_EQ(scenes.queued.size(), queued);
  EXPECT_EQ(test_support::CountOccurrences(said, "scripts/quit.lua:2: unexpected symbol"), 1)
      << said;
  EXPECT_NE(said.find("\"scripts/quit.lua\" cannot run: the close request ends the game"),
            std::string::npos)
      << said;
  // Nor does one that cannot be read (the process is short of
  // descriptors): the file is named once, with the system's reason.
  Put("assets/scripts/quit.lua", "-- asks first");
  ForgetContentErrors();
  testing::internal::CaptureStderr();
  {
    // The limit is confined to this block, because reading back the captured output afterwards
    // needs a descriptor again.
    test_support::DescriptorLimit none(0);
    Send(PlatformEventType::kCloseRequest);
  }
  const std::string unread = testing::internal::GetCapturedStderr();
  ASSERT_EQ(platform.exitCodes.size(), 5u);
  EXPECT_EQ(scenes.queued.size(), queued);
  EXPECT_NE(unread.find("scripts/quit.lua: the script cannot be read (Too many open files)\n"),
            std::string::npos)
      << unread;
  EXPECT_EQ(test_support::CountOccurrences(unread, "scripts/quit.lua"), 2) << unread;
}

TEST_F(HadexTest, SetDisplayAndCursor) {
  // The call returns the mode it replaces, here the 800 by 600 full screen that RecordingPlatform
  // starts with. The height of 768.9 is cut to 768, and the text 'yes' does not count as a request
  // for full screen.
  ASSERT_EQ(Run(L(), "w, h, f = hadex.SetDisplay(1024, 768.9, 'yes')"), "");
  EXPECT_EQ(Global(L(), "w") + Global(L(), "h") + Global(L(), "f"), "800600true");
  EXPECT_EQ(platform.mode.width, 1024);
  EXPECT_EQ(platform.mode.height, 768);
  EXPECT_FALSE(platform.mode.fullScreen);
  EXPECT_NE(Run(L(), "hadex.SetDisplay('a', 2)").find("bad arguments to 'SetDisplay'"), std::string::npos);
  // Texts that Lua can convert to numbers are accepted, even with blanks around them; 'a' above
  // cannot be converted and raises an error.
  ASSERT_EQ(Run(L(), "hadex.SetDisplay('640', ' 480 ')"), "");
  EXPECT_EQ(platform.mode.width, 640);
  EXPECT_EQ(platform.mode.height, 480);
  // The platform double does not know this image, so the cursor set during construction stays.
  ASSERT_EQ(Run(L(), "hadex.SetCursor('missing', {3, 4}, true); p = hadex.GetMousePosition(); px = p.x"), "");
  EXPECT_EQ(platform.cursor, "cursor/cursor");
  EXPECT_EQ(Global(L(), "px"), "0");
  // Exit is only recorded by the double, so the script goes on to GetTime. Here the number 1 does
  // ask for full screen.
  ASSERT_EQ(Run(L(), "platform.SetDisplay(640, 480, 1); platform.Exit(3); t = platform.GetTime()"), "");
  EXPECT_TRUE(platform.mode.fullScreen);
  EXPECT_EQ(platform.exitCodes.back(), 3);
  EXPECT_EQ(Global(L(), "t"), std::to_string(mNow));
}

TEST_F(HadexTest, TheMainScriptRunsATimerAndReactsToAKey) {
  // The core from SetUp was built before this main script existed. The scene manager's script has
  // to be dropped as well, since GetScript would otherwise hand out the old one without looking
  // for the file.
  hadex.reset();
  scenes.script.reset();
  Put("assets/scripts/scenemanager.lua",
      "ticks = 0; pressed = ''\n"
      "return function()\n"
      "  Yield(0)  -- the core publishes itself after this script has run\n"
      "  hadex.StartTimer(250, function(id, last, total, n) ticks = n; return true end)\n"
      "  hadex.RegisterCallbackTable({ onkeydown = function(key) pressed = pressed .. key .. ';' end })\n"
      "end\n");
  hadex = std::make_unique<Hadex>(platform, scenes, &strings);
  // The first step takes the script past its Yield, so that the timer and the callback table are
  // in place. Each of the two steps of 250 then fires the timer once, and its count ends at 2.
  Step(0);
  Step(250);
  Step(250);
  Send(PlatformEventType::kKeyDown, 27);
  EXPECT_EQ(Global(L(), "ticks"), "2");
  EXPECT_EQ(Global(L(), "pressed"), "27;");
}

// The core's console is the global "command"; the value store answers its
// value commands, and command lines are split into words, never run.
TEST_F(HadexTest, TheConsoleReachesTheValueStoreFromLua) {
  // DoCommand gets the name and its arguments separately, while DoCommandString splits one text
  // into words and keeps quoted words together. The name SetNumber is handled by the first, but
  // not by the second, where only the lower-case form matches. KILL comes last because it asks the
  // platform to exit.
  ASSERT_EQ(Run(L(), R"(
    a = command.DoCommand("SetNumber", "speed", 7)
    b = value.GetReal("speed")
    c = command.DoCommandString('setstring title "two words"')
    d = value.GetString("title")
    e = command.DoCommandString("SetNumber speed 9")
    f = command.DoCommandString('setstring t "x") hacked = true --"')
    g = value.GetString("t")
    h = command.DoCommand("KILL")
  )"), "");
  EXPECT_EQ(Global(L(), "a"), "Handled 1 times.\n");
  EXPECT_EQ(Global(L(), "b"), "7");
  EXPECT_EQ(Global(L(), "c"), "Handled 1 times.\n");
  EXPECT_EQ(Global(L(), "d"), "two words");
  EXPECT_EQ(Global(L(), "e"), "Handled 0 times.\n") << "a command line keeps the word's case";
  EXPECT_EQ(Global(L(), "g"), "x") << "the quote ends the argument";
  EXPECT_EQ(Global(L(), "hacked"), "nil");
  // The command answers an empty text, without the usual count of handlers; its effect shows in
  // the single exit code 0.
  EXPECT_EQ(Global(L(), "h"), "");
  EXPECT_EQ(platform.exitCodes, std::vector<int32_t>{0});

  hadex.reset();
  // The state comes from the scene manager, which still holds the script; L() would go through the
  // core that has just been destroyed.
  EXPECT_EQ(Run(scenes.script->GetState(), "k = type(command)"), "");
  EXPECT_EQ(Global(scenes.script->GetState(), "k"), "nil") << "the global goes with the core";
}

}  // namespace
