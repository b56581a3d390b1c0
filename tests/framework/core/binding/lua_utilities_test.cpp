#include "framework/core/binding/lua_utilities.h"
#include "../hadex_fixture.h"
#include "core/platform/log/script_error_log.h"
#include "framework/core/binding/string_hash.h"
#include "support/temp_folder.h"

namespace {

using test_support::CountOccurrences;

std::string Join(const std::vector<TString>& pieces) {
  std::string text;
  for (const TString& piece : pieces) text += std::string("[") + piece.CStr() + "]";
  return text;
}

TEST(StringUtilities, TrimAndSplit) {
  EXPECT_STREQ(TrimSpaces("   ").CStr(), "");
  EXPECT_STREQ(TrimSpaces("\tword  ").CStr(), "\tword");
  EXPECT_EQ(Join(SplitString("a::b", "::")), "[a][b]");
  EXPECT_EQ(Join(SplitString("a,,b,", ",")), "[a][][b][]");
  EXPECT_EQ(Join(SplitString("", ",")), "[]");
  EXPECT_EQ(Join(SplitString("abc", "")), "");
  EXPECT_EQ(Join(SplitStringAtChar("x|y", '|')), "[x][y]");
  EXPECT_STREQ(ReplaceAll("a<br>b<br>c", "<br>", " ").CStr(), "a b c");
}

TEST(StringHashes, EveryTailLengthAndLetterCase) {
  EXPECT_EQ(StringHash(TString("")), 0u);
  EXPECT_NE(StringHash(TString("Name")), StringHash(TString("name")));
  // Lengths 1 to 5 reach every tail case and a byte above 127 is taken as
  // signed; the values are the published hash's for these bytes.
  const struct {
    const char* text;
    uint32_t hash;
  } cases[] = {{"a", 0x115EA782u}, {"ab", 0x516B8B44u}, {"abc", 0xD2BE198Au}, {"abcd", 0xDAD8B8DBu},
               {"abcde", 0x51ED072Eu}, {"\xE9", 0x69EA06C0u}};
  for (const auto& c : cases) EXPECT_EQ(StringHash(TString(c.text)), c.hash) << c.text;
}

using UtilityGlobalsTest = HadexTest;

TEST_F(UtilityGlobalsTest, ProtectedCallsTracesAndStringGlobals) {
  TSettingsStore::Global().SetConfig("vlua_traceback", "0");
  ASSERT_EQ(Run(L(), "ok, e = pcall(function() error('plain') end); r1, r2 = pcall(function(a) return a, 2 end, 1)\n"
                     "s = StringReplace('a-b-c', '-', '+')\n"
                     "g1 = GetString('app_title'); g2 = GetString('lbl', {'x', 'y'}); g3 = GetString('lbl', 'x', 'y')\n"
                     "g4 = GetString({}); g5 = GetString('lbl', {'x', nil, 'z'}); g6 = GetString('lbl', {'x', 5, 'z'})"),
            "");
  EXPECT_EQ(Global(L(), "ok"), "false");
  EXPECT_EQ(Global(L(), "e").find("stack trace:"), std::string::npos);
  EXPECT_EQ(Global(L(), "r1") + Global(L(), "r2"), "true1");
  EXPECT_EQ(Global(L(), "s"), "a+b+c");
  EXPECT_EQ(Global(L(), "g1"), "Hidden<br>Worlds<br>Deluxe");
  EXPECT_EQ(Global(L(), "g2"), "lbl|x|y");
  EXPECT_EQ(Global(L(), "g3"), Global(L(), "g2"));
  EXPECT_EQ(Global(L(), "g4"), "nil");
  EXPECT_EQ(Global(L(), "g5"), "lbl|x");     // a hole ends the arguments
  EXPECT_EQ(Global(L(), "g6"), "lbl|x||z");  // a number entry reads as empty text
  EXPECT_NE(Run(L(), "pcall(5)").find("Invalid parameter to 'pcall'. Expected 'function'"), std::string::npos);

  TSettingsStore::Global().SetConfig("vlua_traceback", "1");
  Put("assets/traced.lua", "\n\n\n\n\n\n\n\n\n\n\nfunction Fail()\n  error('deep')\nend\n");
  ASSERT_TRUE(LuaRunScriptFile(L(), "traced.lua"));
  ASSERT_EQ(Run(L(), "ok, e = pcall(Fail)"), "");
  EXPECT_NE(Global(L(), "e").find("deep\nstack trace:\n"), std::string::npos);
  EXPECT_NE(Global(L(), "e").find("\t('Lua') [string \"traced.lua\"]:12: in function 'Fail'\n"), std::string::npos) << Global(L(), "e");
  // An error object the script raises to catch it comes back as raised.
  ASSERT_EQ(Run(L(), "ok, e = pcall(function() error({ code = 7 }) end); code = e.code"), "");
  EXPECT_EQ(Global(L(), "code"), "7");

  TString error;
  EXPECT_FALSE(LuaRunScriptFile(L(), "absent.lua", &error));
  EXPECT_STREQ(error.CStr(), "Failed to open script file: absent.lua");
  EXPECT_NE(LogText().find("Runscript Error: Failed to open script file: absent.lua"), std::string::npos);
}

// Every error of a protected call is written to the log, different ones at
// one place each time; the same error again within a second is counted and
// the count written in one line once the second is over.
TEST_F(UtilityGlobalsTest, ProtectedCallErrorsAreEachLoggedAndRepeatsCounted) {
  TSettingsStore::Global().SetConfig("vlua_traceback", "0");
  uint64_t now = 5000;
  ScriptErrorLog& errors = ScriptErrorLog::Global();
  errors.Clear();
  errors.SetClock([&now] { return now; });
  ASSERT_EQ(Run(L(), "function Fail(n) error('timer ' .. n .. ' failed') end\n"
                     "function Same() error('same fault') end\n"
                     "function Fine() end"),
            "");
  const auto call = [&](const char* function, int argument) {
    lua_getglobal(L(), function);
    lua_pushnumber(L(), argument);
    if (LuaPCall(L(), 1, 0, true) != 0) lua_pop(L(), 1);
  };
  const size_t before = LogText().size();
  testing::internal::CaptureStderr();
  // Five timers failing at one line, each with its own text: five lines.
  for (int timer = 1; timer <= 5; ++timer) call("Fail", timer);
  // One error every frame for two seconds: written once, then counted.
  for (int frame = 0; frame < 120; ++frame, now += 16) call("Same", 0);
  const std::string said = testing::internal::GetCapturedStderr();
  call("Fine", 0);
  std::string log = LogText().substr(before);
  for (int timer = 1; timer <= 5; ++timer)
    EXPECT_EQ(CountOccurrences(log, "timer " + std::to_string(timer) + " failed"), 1) << log;
  EXPECT_EQ(CountOccurrences(log, "same fault"), 2) << "the error and one count: " << log;
  EXPECT_NE(log.find("same fault: the same error again 62 times in the last second"),
            std::string::npos)
      << log;
  // Standard error names each place once.
  EXPECT_EQ(CountOccurrences(said, "\n"), 2) << said;

  // The rest of the repeats, once their second is over; an error that did
  // not come again in its second is written in full when it comes back.
  now += 1000;
  call("Fine", 0);
  log = LogText().substr(before);
  EXPECT_NE(log.find("the same error again 57 times in the last second"), std::string::npos) << log;
  now += 1000;
  call("Fine", 0);
  EXPECT_EQ(errors.CountedErrors(), 0u);
  call("Same", 0);
  EXPECT_EQ(CountOccurrences(LogText().substr(before), "same fault"), 4);

  // Different errors without end keep only a few counted.
  for (int n = 0; n < 200; ++n) call("Fail", 100 + n);
  EXPECT_LE(errors.CountedErrors(), ScriptErrorLog::kMaxCounted);
  errors.Clear();
  errors.SetClock(nullptr);
}

// An error the language raises without a place, while a native function
// that the script called runs (a call nested too deeply through pcall, a
// wait inside a callback of the table library), is named at the script's
// own place, after the engine's protected calls as after its resumes.
TEST_F(UtilityGlobalsTest, AnErrorTheLanguageRaisesWithoutAPlaceIsNamedAtTheScripts) {
  TSettingsStore::Global().SetConfig("vlua_traceback", "0");
  Put("assets/deep.lua",
      "\nfunction Dive() local ok, e = pcall(Dive) if not ok then error(e, 0) end end\n"
      "function Wait()\n  table.foreach({1}, function() coroutine.yield() end)\nend\n");
  ASSERT_TRUE(LuaRunScriptFile(L(), "deep.lua"));
  testing::internal::CaptureStderr();
  lua_getglobal(L(), "Dive");
  ASSERT_NE(LuaPCall(L(), 0, 0, true), 0);
  EXPECT_STREQ(lua_tostring(L(), -1), "[string \"deep.lua\"]:2: C stack overflow");
  lua_pop(L(), 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "deep.lua:2: C stack overflow\n");

  lua_State* thread = lua_newthread(L());
  lua_getglobal(thread, "Wait");
  ASSERT_NE(lua_resume(thread, 0), 0);
  EXPECT_STREQ(LuaErrorText(thread, -1).CStr(),
               "[string \"deep.lua\"]:4: attempt to yield across metamethod/C-call boundary");
  lua_pop(L(), 1);
}

TEST_F(UtilityGlobalsTest, TableFunctionsRunThroughParents) {
  ASSERT_EQ(Run(L(), "log = ''\n"
                     "t = { function() log = log .. '1' end, function() error('dropped') end,\n"
                     "      x = function() log = log .. 'x' end, parent = { function() log = log .. 'p' end } }"),
            "");
  lua_getglobal(L(), "t");
  LuaRunTableFunctions(L());
  lua_pop(L(), 1);
  std::string log = Global(L(), "log");
  std::sort(log.begin(), log.end());
  EXPECT_EQ(log, "1p");
}

}  // namespace
