#include "../hadex_fixture.h"

namespace {

using HadexTimerTest = HadexTest;

TEST_F(HadexTimerTest, TimersReceiveIdTimesAndCountAndRunWhileTheyAnswerTrue) {
  ASSERT_EQ(Run(L(), "calls = ''\n"
                     "id = hadex.StartTimer(100, function(id, last, total, n)\n"
                     "  calls = calls .. id .. ':' .. last .. ':' .. total .. ':' .. n .. ';'\n"
                     "  return n < 3 end)\n"
                     "once = hadex.StartTimer(10, function() end)"),
            "");
  Step(50);
  EXPECT_EQ(Global(L(), "calls"), "");
  Step(50);
  Step(130);  // late: re-timed from now, not caught up
  Step(100);
  Step(100);
  const std::string id = Global(L(), "id");
  EXPECT_EQ(Global(L(), "calls"), id + ":100:100:1;" + id + ":130:230:2;" + id + ":100:330:3;");
  EXPECT_EQ(hadex->GetTimerCount(), 0u);
  ASSERT_EQ(Run(L(), "gone = hadex.GetTimer(id)"), "");
  EXPECT_EQ(Global(L(), "gone"), "nil");
}

TEST_F(HadexTimerTest, TimersEndThemselvesAndOthersFromInsideTheirCalls) {
  ASSERT_EQ(Run(L(), "log = ''\n"
                     "a = hadex.StartTimer(0, function(id) log = log .. 'a'; hadex.EndTimer(id); return true end)\n"
                     "b = hadex.StartTimer(0, function(id) log = log .. 'b'; hadex.EndTimer(c); return true end)\n"
                     "c = hadex.StartTimer(0, function(id) log = log .. 'c'; return true end)\n"
                     "proxy = hadex.GetTimer(a)"),
            "");
  Step(0);
  Step(0);
  EXPECT_EQ(Global(L(), "log"), "abb");
  ASSERT_EQ(Run(L(), "alive = proxy.Exists(); hadex.EndTimer(12345); hadex.EndTimer(a)"), "");
  EXPECT_EQ(Global(L(), "alive"), "false");
  ASSERT_EQ(Run(L(), "k = 0; hadex.StartTimer(0, function() k = k + 1; hadex.KillAllTimers(); return true end)\n"
                     "hadex.StartTimer(0, function() k = k + 10; return true end)"),
            "");
  Step(0);
  Step(0);
  EXPECT_EQ(Global(L(), "k"), "1");
  EXPECT_EQ(hadex->GetTimerCount(), 0u);
  ASSERT_EQ(Run(L(), "nextid = hadex.StartTimer(5, function() end)"), "");
  EXPECT_EQ(std::stoi(Global(L(), "nextid")), std::stoi(Global(L(), "c")) + 3);
}

TEST_F(HadexTimerTest, PauseSetDelayAndBadArguments) {
  ASSERT_EQ(Run(L(), "n = 0; id = hadex.StartTimer(100, function() n = n + 1; return true end)\n"
                     "t = hadex.GetTimer(id); t.Pause()"),
            "");
  Step(1000);
  EXPECT_EQ(Global(L(), "n"), "0");
  ASSERT_EQ(Run(L(), "t.SetDelay(500, true, true, false)"), "");
  Step(499);
  EXPECT_EQ(Global(L(), "n"), "0");
  Step(1);
  Step(500);
  EXPECT_EQ(Global(L(), "n"), "2");
  EXPECT_NE(Run(L(), "hadex.StartTimer('x', print)").find("Invalid parameters to 'StartTimer'. Expected 'number, function'."),
            std::string::npos);
  EXPECT_NE(Run(L(), "hadex.EndTimer('x')").find("Invalid parameter to 'EndTimer'. Expected 'number'."),
            std::string::npos);
  EXPECT_NE(Run(L(), "hadex.GetTimer({})"), "");
  // A string that reads as a number is a number; a delay past 32 bits is
  // clamped (the timer waits, it does not fire at once).
  ASSERT_EQ(Run(L(), "m = 0; far = hadex.StartTimer('1e10', function() m = m + 1 end); "
                     "assert(hadex.GetTimer(tostring(far))); hadex.EndTimer(' ' .. far)"),
            "");
  Step(1000);
  EXPECT_EQ(Global(L(), "m"), "0");
  // An error in the function ends the timer; destroying the core ends the rest.
  ASSERT_EQ(Run(L(), "hadex.StartTimer(0, function() error('x') end)"), "");
  Step(0);
  EXPECT_EQ(hadex->GetTimerCount(), 1u);
  hadex.reset();
  Step(1000);
}

// A timer whose function fails is ended, and the error's line says so: a
// clock that stops for good is told from one that merely waits. The words
// follow the message, on its line; the calls that led to it come after.
TEST_F(HadexTimerTest, ATimerWhoseFunctionFailsEndsAndItsErrorSaysSo) {
  TSettingsStore::Global().SetConfig("vlua_traceback", "1");
  ASSERT_EQ(
      Run(L(), "n = 0\n"
               "id = hadex.StartTimer(10, function() n = n + 1; error('the clock broke') end)"),
      "");
  Step(10);
  Step(10);
  EXPECT_EQ(Global(L(), "n"), "1");
  EXPECT_EQ(hadex->GetTimerCount(), 0u);
  const std::string log = LogText();
  const std::string said =
      "the clock broke (timer " + Global(L(), "id") + " of hadex.StartTimer ended)";
  const size_t line = log.find(said);
  ASSERT_NE(line, std::string::npos) << log;
  EXPECT_NE(log.find("stack trace:", line), std::string::npos) << log;
  TSettingsStore::Global().SetConfig("vlua_traceback", "0");
  // An error object is named by its own text ("__tostring"), or else as
  // such, each at the line that raised it.
  ASSERT_EQ(Run(L(), "other = hadex.StartTimer(0, function() error({}) end)\n"
                     "local Fault = { __tostring = function() return 'the spring snapped' end }\n"
                     "own = hadex.StartTimer(0, function()\n"
                     "  error(setmetatable({}, Fault)) end)"),
            "");
  Step(0);
  for (const std::string& said :
       {"\"]:1: (error object is a table value) (timer " + Global(L(), "other"),
        "\"]:4: the spring snapped (timer " + Global(L(), "own")})
    EXPECT_NE(LogText().find(said + " of hadex.StartTimer ended)"), std::string::npos) << LogText();
}

}  // namespace

namespace {

// A storm of timers that start timers: each firing starts two more until
// 64,000 have been started, so that tens of thousands wait in the task
// list at once while every pass ends thousands of them. Each generation
// fires in a pass of its own (the game's loop goes on between two), and
// every timer fires once and is gone at the end.
TEST_F(HadexTimerTest, AStormOfTimersThatStartTimersFiresEveryOnePassByPass) {
  ASSERT_EQ(Run(L(), "started, fired = 1, 0\n"
                     "function Fire()\n"
                     "  fired = fired + 1\n"
                     "  for i = 1, 2 do\n"
                     "    if started < 64000 then started = started + 1; hadex.StartTimer(1, Fire) end\n"
                     "  end\n"
                     "  return false\n"
                     "end\n"
                     "hadex.StartTimer(1, Fire)"),
            "");
  int passes = 0;
  while (Global(L(), "fired") != "64000" && passes < 40) {
    Step(1);
    ++passes;
  }
  EXPECT_EQ(Global(L(), "fired"), "64000");
  EXPECT_EQ(passes, 16);  // one pass for each doubling
  EXPECT_EQ(hadex->GetTimerCount(), 0u);
}

}  // namespace
