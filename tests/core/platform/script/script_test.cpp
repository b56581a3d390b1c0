/*
 * Tests how a TScript runs Lua text and functions, reports their errors and drives a coroutine
 * across task passes. The usual path starts in DoLuaString, which compiles and runs a chunk; a
 * function that the chunk returns becomes a coroutine, runs to its first yield at once and is
 * resumed later by Animate or the task list. While that coroutine is suspended, further calls take
 * another route, with a limit on arguments or through DeferCall, so several tests suspend a script
 * before calling it again. Outcomes are judged by Lua globals, stack heights, captured text and
 * counted log lines.
 */
#include "core/platform/script/script.h"

#include <memory>
#include <string>
#include <vector>

#include "core/platform/tasks/task_list.h"
#include "lua/lauxlib.h"
#include "script_fixture.h"

namespace {

// The window toolkit's way of taking a call made while the coroutine is
// suspended: the coroutine receives (nil, closure) from its yield.
class DeferringScript : public TScript {
 public:
  // Entered with the closure to run on top of the stack. The nil is pushed above it and then slid
  // beneath, so Resume(2) hands the coroutine nil first and the closure second. True means the
  // resume succeeded and the call has been dealt with.
  bool DeferCall() override {
    ++offered;
    lua_pushnil(GetState());
    lua_insert(GetState(), -2);
    return Resume(2) == 0;
  }
  // Goes up once per DeferCall, which lets a test tell a deferred call from one that ran directly.
  int offered = 0;
};

// The stack must grow by exactly the number of results asked for, even when the chunk fails. A
// chunk that returns too little is padded with nil, as "x = 1" with one result shows. A syntax
// error with one result leaves the bare parser message, while a run-time error leaves nil.
TEST_F(ScriptTest, DoLuaStringLeavesTheResultsAskedFor) {
  const struct {
    const char* text;
    int results;
    int added;        // stack height afterwards, less before
    const char* top;  // the top value as tostring shows it, when something was added
  } cases[] = {
      {"return 1", 0, 0, nullptr},
      {"return 1", 1, 1, "1"},
      {"return 1, 2", 2, 2, "2"},
      {"x = 1", 1, 1, "nil"},
      {"error('boom')", 0, 0, nullptr},
      {"error('boom')", 1, 1, "nil"},      // the handler's answer stands in for the result
      {"error('boom')", 2, 2, "nil"},
      {"x = = 1", 0, 0, nullptr},
      {"x = = 1", 1, 1, "[string \"x = = 1\"]:1: unexpected symbol near `='"},
  };
  TScript script;
  lua_State* L = script.GetState();
  for (const auto& c : cases) {
    // A value below the results shows that a run neither eats nor moves what was there before.
    // Here before is 1, so the closing lua_settop(L, 0) drops both the results and this marker.
    lua_pushstring(L, "below");
    const int before = lua_gettop(L);
    script.DoLuaString(c.text, -1, c.results);
    ASSERT_EQ(lua_gettop(L) - before, c.added) << c.text << " / " << c.results;
    // tostring is applied to a copy because lua_tostring gives a null pointer for nil. With the
    // function pushed first, the value under test has moved from -1 to -2.
    if (c.top != nullptr) {
      lua_getglobal(L, "tostring");
      lua_pushvalue(L, -2);
      lua_call(L, 1, 1);
      EXPECT_STREQ(lua_tostring(L, -1), c.top) << c.text;
    }
    lua_settop(L, before - 1);
  }
  EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(ScriptTest, DoLuaStringRunsOnlyTheGivenLength) {
  TScript script;
  // Five characters cover just "x = 1", so the assignment to y is never compiled.
  script.DoLuaString("x = 1; y = 2", 5);
  EXPECT_EQ(Global(script.GetState(), "x"), "1");
  EXPECT_EQ(Global(script.GetState(), "y"), "nil");
}

// The handler receives the message up to "when parsing", without the chunk; the log line carries
// the same text followed by the source. The handler counts its own calls, so a second report would
// show there as well as in the log.
TEST_F(ScriptTest, SyntaxErrorIsLoggedOnceAndHandedToLuaErrorMessage) {
  TScript script;
  script.DoLuaString("function LuaErrorMessage( m ) received = m; calls = ( calls or 0 ) + 1 end");
  script.DoLuaString("x = = 1");
  const std::string message = "Lua Error: [string \"x = = 1\"]:1: unexpected symbol near `='\n\twhen parsing";
  EXPECT_EQ(Global(script.GetState(), "received"), message);
  EXPECT_EQ(Global(script.GetState(), "calls"), "1");
  // The log writes every line end as CR LF.
  EXPECT_EQ(LogCount("DoLuaString Lua Error: [string \"x = = 1\"]:1: unexpected symbol near `='\r\n\twhen parsing x = = 1\r\n"), 1)
      << LogText();
  // Counting the bare prefix also catches a second entry with different wording, which the
  // full-line count above would miss.
  EXPECT_EQ(LogCount("DoLuaString"), 1);
}

// The two kinds of error differ in the log: a run-time error reads "Lua error:", a parse error
// "DoLuaString Lua Error:". The counts rely on that difference in case.
TEST_F(ScriptTest, RunTimeErrorsAreLoggedByAlertAndAFailingHandlerIsContained) {
  TScript script;
  script.DoLuaString("error( 'boom' )");
  EXPECT_EQ(LogCount("Lua error: [string \"error( 'boom' )\"]:1: boom\r\n"), 1) << LogText();
  EXPECT_EQ(LogCount("DoLuaString"), 0);

  // A LuaErrorMessage that fails itself is reported, not fatal.
  script.DoLuaString("function LuaErrorMessage( m ) error( 'handler broke' ) end");
  script.DoLuaString("x = = 2");
  // The parse error is still logged when its handler raises, and the handler's own error adds one
  // entry. The stack must be empty after both.
  EXPECT_EQ(LogCount("DoLuaString Lua Error:"), 1);
  EXPECT_EQ(LogCount("handler broke"), 1);
  EXPECT_EQ(lua_gettop(script.GetState()), 0);
}

TEST_F(ScriptTest, StrictGlobalsDoNotBreakTheHost) {
  // Reading an unknown global raises from here on; the host's own look-ups
  // ("LuaErrorMessage", "GetClosure", "_ALERT") must not.
  TScript script;
  // Level 2 blames the code that read the global. From here on Global() may be asked only for
  // names that exist: it uses lua_getglobal, which honours __index, and an error raised outside a
  // protected call would end the process.
  script.DoLuaString("setmetatable( _G, { __index = function( t, k ) error( 'undefined ' .. k, 2 ) end } )");
  script.DoLuaString("x = = 1");
  EXPECT_EQ(LogCount("DoLuaString Lua Error:"), 1);
  // Suspending a coroutine first makes the next run take the route for calls during suspension,
  // whose look-ups must also get past the strict metatable.
  script.DoLuaString("return function() while true do coroutine.yield() end end");
  ASSERT_TRUE(script.IsYielded());
  script.DoLuaString("y = 1");
  EXPECT_EQ(Global(script.GetState(), "y"), "1");
  script.DoLuaString("z = unknown");
  EXPECT_EQ(LogCount("undefined unknown"), 1);
  EXPECT_EQ(TScript::FromState(script.GetState()), &script);
}

TEST_F(ScriptTest, ScriptStateHasItsGlobalsAndOnlyItsLibraries) {
  TScript script;
  lua_State* L = script.GetState();
  script.DoLuaString("probe = 1");
  EXPECT_EQ(Global(L, "LUA_PATH"), "assets/?;?;../?;../../?");
  EXPECT_EQ(GetLuaPath(), "assets/?;?;../?;../../?");
  EXPECT_EQ(TScript::FromState(L), &script);
  // The global holds the script's own address as userdata, so it must equal the pointer that
  // FromState finds.
  lua_getglobal(L, "_SCRIPT");
  EXPECT_EQ(lua_touserdata(L, -1), &script);
  lua_pop(L, 1);
  // Libraries that must be absent are listed beside the functions that must be there; a missing
  // one reads as "nil" through Global().
  const struct {
    const char* name;
    bool present;
  } globals[] = {{"coroutine", true}, {"string", true}, {"table", true}, {"_ALERT", true},
                 {"DebugOut", true},  {"toparams", true}, {"DumpTable", true}, {"_Internal_DumpTable", true},
                 {"_Internal_DumpEntry", true}, {"math", false}, {"io", false}, {"os", false}, {"debug", false}};
  for (const auto& g : globals) EXPECT_EQ(Global(L, g.name) != "nil", g.present) << g.name;
  EXPECT_FALSE(script.IsScheduled());
  EXPECT_EQ(lua_gettop(L), 0);
}

// A state passed in keeps its stack contents and gets no "_SCRIPT", so FromState finds nothing for
// it. The host functions are still registered, as the toparams call shows. The test does not call
// lua_close, since the script takes the state over.
TEST_F(ScriptTest, GivenStateGetsNoScriptGlobalAndIsClosedWithTheScript) {
  lua_State* given = lua_open();
  lua_pushstring(given, "kept");
  TScript script(given);
  ASSERT_EQ(lua_gettop(given), 1);
  EXPECT_STREQ(lua_tostring(given, 1), "kept");
  EXPECT_EQ(script.GetState(), given);
  EXPECT_EQ(TScript::FromState(given), nullptr);
  script.DoLuaString("t = toparams( { 'a' } )");
  EXPECT_EQ(Global(given, "t"), "a");
}

TEST_F(ScriptTest, YieldingScriptIsResumedOncePerPassUntilItEnds) {
  TTaskList tasks;
  // The list owns the script; the raw pointer stays usable because the list keeps the task even
  // after its coroutine has ended.
  auto* script = tasks.Add(std::make_unique<TScript>());
  lua_State* L = script->GetState();
  script->DoLuaString(
      "return function() for i = 1, 3 do steps = i; coroutine.yield() end; steps = 'done' end");
  EXPECT_EQ(Global(L, "steps"), "1");  // up to the first yield at once
  EXPECT_TRUE(script->IsYielded());
  EXPECT_TRUE(script->IsScheduled());

  tasks.Run(TTaskPass::kBeforeDraw);  // not a task that runs before drawing
  EXPECT_EQ(Global(L, "steps"), "1");
  // The first step ran inside DoLuaString, so the passes show 2, 3 and then "done". The fourth
  // pass must change nothing: the coroutine is over and the script has unscheduled itself.
  const char* expected[] = {"2", "3", "done", "done"};
  for (const char* step : expected) {
    tasks.Run(TTaskPass::kOrdinary);
    EXPECT_EQ(Global(L, "steps"), step);
  }
  EXPECT_FALSE(script->IsYielded());
  EXPECT_FALSE(script->IsScheduled());
  EXPECT_TRUE(tasks.Contains(script));
  EXPECT_EQ(lua_gettop(L), 0);
  // Resuming a finished coroutine would be a Lua error, so an entry here would mean that the extra
  // pass had tried it.
  EXPECT_EQ(LogCount("lua_resume"), 0) << LogText();

  // A later run starts the next coroutine and schedules the task again.
  script->DoLuaString("return function() coroutine.yield(); steps = 'again' end");
  EXPECT_TRUE(script->IsScheduled());
  tasks.Run(TTaskPass::kOrdinary);
  EXPECT_EQ(Global(L, "steps"), "again");
  EXPECT_FALSE(script->IsScheduled());
}

// The coroutine returns 7 and 8 but one result was asked for, so only 7 stays. As it never yields,
// there is nothing to schedule.
TEST_F(ScriptTest, CoroutineThatEndsAtOnceLeavesItsFirstResult) {
  TScript script;
  lua_State* L = script.GetState();
  script.DoLuaString("return function() ran = true; return 7, 8 end", -1, 1);
  EXPECT_EQ(Global(L, "ran"), "true");
  ASSERT_EQ(lua_gettop(L), 1);
  EXPECT_EQ(lua_tonumber(L, -1), 7);
  EXPECT_FALSE(script.IsScheduled());
  EXPECT_FALSE(script.IsYielded());
}

// Covers both places where a resume can fail. The first resume happens within DoLuaString and logs
// "lua_resume error"; a later one, from Animate, logs "lua_resume ERROR".
TEST_F(ScriptTest, ResumeFailuresAreLoggedAndStopTheTask) {
  TScript first;
  first.DoLuaString("return function() error( 'early' ) end");
  EXPECT_EQ(LogCount("lua_resume error: [string \"return function() error( 'early' ) end\"]:1: early"), 1)
      << LogText();
  EXPECT_FALSE(first.IsScheduled());
  EXPECT_EQ(lua_gettop(first.GetState()), 0);

  TScript later;
  later.DoLuaString("return function() coroutine.yield(); error( 'late' ) end");
  EXPECT_TRUE(later.IsScheduled());
  // Animate answers true even though this resume fails; the failure shows in the log and in the
  // cleared schedule.
  EXPECT_TRUE(later.Animate());
  // Long chunk names are shortened in messages.
  EXPECT_EQ(LogCount("lua_resume ERROR: [string \"return function() coroutine.yield(); error(...\"]:1: late"), 1)
      << LogText();
  EXPECT_FALSE(later.IsScheduled());
  EXPECT_FALSE(later.IsYielded());
  EXPECT_EQ(lua_gettop(later.GetState()), 0);
}

TEST_F(ScriptTest, CallsWhileSuspendedReachTheFunctionWithAtMostSixArguments) {
  TScript script;
  lua_State* L = script.GetState();
  script.DoLuaString("return function() while true do coroutine.yield() end end");
  ASSERT_TRUE(script.IsYielded());
  // The height is measured with the coroutine suspended, not assumed to be zero, and the call
  // below must restore it.
  const int height = lua_gettop(L);

  // In a vararg function arg.n is the number of arguments received. For 1 to 7, got = 6 and last =
  // 6 mean that the seventh was dropped and not the first.
  script.DoLuaString("function count( ... ) got = arg.n; last = arg[arg.n] end");
  lua_getglobal(L, "count");
  for (int i = 1; i <= 7; ++i) lua_pushnumber(L, i);
  EXPECT_EQ(script.RunFunction(7, 0), 0);
  EXPECT_EQ(Global(L, "got"), "6");
  EXPECT_EQ(Global(L, "last"), "6");
  EXPECT_TRUE(script.IsYielded());
  EXPECT_EQ(lua_gettop(L), height);

  // Without a suspended coroutine every argument arrives.
  TScript plain;
  plain.DoLuaString("function count( ... ) got = arg.n end");
  lua_getglobal(plain.GetState(), "count");
  for (int i = 1; i <= 7; ++i) lua_pushnumber(plain.GetState(), i);
  EXPECT_EQ(plain.RunFunction(7, 0), 0);
  EXPECT_EQ(Global(plain.GetState(), "got"), "7");
}

// The flag named inside is true only while the coroutine runs a closure it was handed, so the
// value copied to seen tells where the chunk ran. The first run is not offered to DeferCall
// because no coroutine is suspended yet.
TEST_F(ScriptTest, DeferredCallsRunInsideTheCoroutine) {
  DeferringScript script;
  lua_State* L = script.GetState();
  script.DoLuaString(
      "return function()"
      "  while true do"
      "    local _, call = coroutine.yield()"
      "    if call then inside = true; call(); inside = false end"
      "  end "
      "end");
  ASSERT_TRUE(script.IsYielded());
  EXPECT_EQ(script.offered, 0);

  script.DoLuaString("seen = inside");
  EXPECT_EQ(script.offered, 1);
  EXPECT_EQ(Global(L, "seen"), "true");
  // After call() returns, the coroutine clears the flag and loops back to its yield, ready for
  // another call.
  EXPECT_EQ(Global(L, "inside"), "false");
  EXPECT_TRUE(script.IsYielded());

  // A function wanting several results is not deferred.
  script.DoLuaString("seen = inside", -1, 2);
  EXPECT_EQ(script.offered, 1);
  EXPECT_EQ(Global(L, "seen"), "false");
}

// An n field decides the count even when it disagrees with the contents: { 'a', 'b', n = 1 } gives
// one value and a negative n gives none. Without n the highest index counts, so [4] = 'd' gives
// three nils and then d.
TEST_F(ScriptTest, ToParamsSpreadsATableIntoValues) {
  const struct {
    const char* table;
    const char* values;  // count, then each value
  } cases[] = {
      {"{ 10, nil, 30 }", "3 10 nil 30"},
      {"{ n = 2 }", "2 nil nil"},
      {"{}", "0"},
      {"{ n = -3, 1 }", "0"},
      {"{ [4] = 'd' }", "4 nil nil nil d"},
      {"{ 'a', 'b', n = 1 }", "1 a"},
  };
  TScript script;
  script.DoLuaString(
      "function describe( ... ) local s = tostring( arg.n ); for i = 1, arg.n do s = s .. ' ' .. tostring( arg[i] ) "
      "end; return s end");
  for (const auto& c : cases) {
    // The temporary string lives until the end of the full expression, so the pointer from c_str()
    // stays valid for the whole run.
    script.DoLuaString((std::string("got = describe( toparams( ") + c.table + " ) )").c_str());
    EXPECT_EQ(Global(script.GetState(), "got"), c.values) << c.table;
  }
  // A size beyond what a call can return is an error, not an allocation.
  script.DoLuaString("ok, message = pcall( toparams, { n = 100000000 } )");
  EXPECT_EQ(Global(script.GetState(), "ok"), "false");
  EXPECT_NE(Global(script.GetState(), "message").find("stack overflow"), std::string::npos);
}

// Lives outside the fixture because the capturing function is a plain function without access to a
// test object. It outlasts each test, so its users clear it first.
std::vector<std::string> gDebugOut;

void CaptureDebugOut(const TString& text) { gDebugOut.emplace_back(text.CStr()); }

TEST_F(ScriptTest, DumpTableWritesThroughDebugOut) {
  gDebugOut.clear();
  // The routine is installed only while the script is constructed, yet DumpTable reaches it
  // afterwards: a script keeps the routine that was set when it was made. Resetting it at once
  // leaves later scripts unaffected.
  TScript::SetDebugOutRoutine(CaptureDebugOut);
  TScript script;
  TScript::SetDebugOutRoutine(nullptr);
  const struct {
    const char* table;
    std::string text;
  } cases[] = {
      {"{ a = 1 }", "Dump Table: \n  a -> 1\n\n"},
      {"{ t = { x = true } }", "Dump Table: \n  t -> {\n    x -> true\n\n  }\n"},
      {"{}", "Dump Table: \n"},
  };
  for (const auto& c : cases) {
    gDebugOut.clear();
    // The accumulator starts with a stray 'x' to show that old text does not leak into the dump.
    // It must be empty again afterwards, and the whole dump must arrive in a single DebugOut call.
    script.DoLuaString((std::string("_accumulated_table_data = 'x'; DumpTable( ") + c.table + " )").c_str());
    ASSERT_EQ(gDebugOut.size(), 1u) << c.table;
    EXPECT_EQ(gDebugOut[0], c.text) << c.table;
    EXPECT_EQ(Global(script.GetState(), "_accumulated_table_data"), "");
  }
  // A table that holds itself stops ten levels deep.
  gDebugOut.clear();
  script.DoLuaString("local t = {}; t.self = t; DumpTable( t )");
  ASSERT_EQ(gDebugOut.size(), 1u);
  const std::string deep = gDebugOut[0];
  EXPECT_NE(deep.find("          self -> {\n            ...\n          }\n"), std::string::npos) << deep;
}

TEST_F(ScriptTest, DebugOutDiscardsByDefault) {
  gDebugOut.clear();
  TScript script;
  script.DoLuaString("DebugOut( 'nobody hears' ); DumpTable( { 1 } )");
  EXPECT_TRUE(gDebugOut.empty());
  EXPECT_EQ(LogCount("Lua error"), 0);
}

// PopBool follows its own rules: 0 is false, unlike in Lua, and a string is false and logged.
// Types it cannot convert, here a table and a coroutine, are logged and left on the stack, whereas
// PopString and PopNumber remove them.
TEST_F(ScriptTest, PopOperationsConvertAndPop) {
  TScript script;
  lua_State* L = script.GetState();
  const struct {
    const char* value;
    bool flag;
    bool popped;
    const char* logged;  // a line PopBool writes, or null
  } cases[] = {
      {"nil", false, true, nullptr},
      {"true", true, true, nullptr},
      {"false", false, true, nullptr},
      {"0.5", true, true, nullptr},
      {"0", false, true, nullptr},
      {"'1'", false, true, "PopBool used on lua string 1\r\n"},
      {"{}", false, false, "PopBool used on a type that isn't a number, a boolean, or nil. (type: 5)\r\n"},
      {"coroutine.create( function() end )", false, false,
       "PopBool used on a type that isn't a number, a boolean, or nil. (type: 8)\r\n"},
  };
  for (const auto& c : cases) {
    script.DoLuaString((std::string("return ") + c.value).c_str(), -1, 1);
    ASSERT_EQ(lua_gettop(L), 1) << c.value;
    // The log grows from case to case, so the check compares with the count taken just before the
    // pop.
    const int logged = c.logged ? LogCount(c.logged) : 0;
    EXPECT_EQ(script.PopBool(), c.flag) << c.value;
    EXPECT_EQ(lua_gettop(L), c.popped ? 0 : 1) << c.value;
    if (c.logged) {
      EXPECT_EQ(LogCount(c.logged), logged + 1) << c.value;
    }
    lua_settop(L, 0);
  }

  // The last result is on top, so the table is popped first and gives the empty string, then 12
  // comes out as text.
  script.DoLuaString("return 12, {}", -1, 2);
  EXPECT_EQ(script.PopString(), "");
  EXPECT_EQ(script.PopString(), "12");
  script.DoLuaString("return '2.5', {}", -1, 2);
  EXPECT_EQ(script.PopNumber(), 0.0);
  EXPECT_EQ(script.PopNumber(), 2.5);
  EXPECT_EQ(lua_gettop(L), 0);
  EXPECT_EQ(script.PopString(), "");  // an empty stack pops nothing
  EXPECT_EQ(script.PopNumber(), 0.0);
  EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(ScriptTest, SetGlobalLeavesTheStackAsFound) {
  TScript script;
  lua_pushnumber(script.GetState(), 5);
  // The quotes must reach the global unchanged, and the number pushed beforehand must remain the
  // only stack entry.
  script.SetGlobal("name", "value with 'quotes'");
  EXPECT_EQ(lua_gettop(script.GetState()), 1);
  EXPECT_EQ(Global(script.GetState(), "name"), "value with 'quotes'");
}

}  // namespace
