// The watchdog that stops a script caught in an endless loop once the game
// is asked to close.
#include "game/script_watchdog.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/platform/log/log.h"
#include "lua/lauxlib.h"
#include "lua/lua.h"
#include "lua/lualib.h"
#include "support/refusing_thread_starter.h"
#include "support/temp_folder.h"

namespace {

// Refused its thread, the watchdog leaves the game running without it, and
// says once what is lost.
TEST(ScriptWatchdog, ARefusedThreadIsSaidAndTheGameRunsOn) {
  test_support::TempFolder logs;
  SetLogFile(logs.Path().c_str());
  lua_State* L = lua_open();
  testing::internal::CaptureStderr();
  {
    TScriptWatchdog watchdog(
        L, [] { return true; }, test_support::RefusingThreadStarter());
    EXPECT_FALSE(watchdog.Watching());
    watchdog.Beat();
    watchdog.NoteClosing();
  }
  const std::string said =
      "A script that never returns keeps the game from closing: the system refused the script "
      "watchdog's thread (Resource temporarily unavailable)";
  EXPECT_EQ(testing::internal::GetCapturedStderr(), said + "\n");
  const std::string log = test_support::ReadWholeFile(logs / "logfile.txt");
  EXPECT_NE(log.find(": " + said + "\r\n"), std::string::npos) << log;
  lua_close(L);
  SetLogFile(nullptr);
}

// Once the game is asked to close, a script that does not return is
// stopped wherever it spins, and the line names the script's own place: also
// where the interrupt comes inside a library function (the pattern matcher
// backtracking, table.sort about to call its comparator), which has none.
TEST(ScriptWatchdog, AStoppedScriptIsNamedByItsOwnPlace) {
  test_support::TempFolder logs;
  SetLogFile(logs.Path().c_str());
  lua_State* L = lua_open();
  luaL_openstdlibs(L);
  const struct {
    const char* label;
    const char* chunk;
    const char* code;
    const char* place;  // where the error's own text puts it
    const char* file;   // how the line on standard error names it
  } cases[] = {
      {"pattern", "=script", "local s = string.rep('a', 5000)\nstring.find(s, '.-.-.-.-.-.-.-.-.-.-x')\n",
       "script:2:", "script"},
      {"comparator", "=script",
       "local t = {} for i = 1, 500 do t[i] = math.mod(i * 7919, 500) end\n"
       "while true do table.sort(t, function(a, b) return a < b end) end\n",
       "script:2:", "script"},
      // A script file run under its path: named as every error of it is.
      {"script file", "scripts/scenemanager.lua", "\nwhile true do end\n",
       "[string \"scripts/scenemanager.lua\"]:2:", "scripts/scenemanager.lua"},
  };
  {
    TScriptWatchdog watchdog(L, [] { return true; });
    ASSERT_TRUE(watchdog.Watching());
    for (const auto& c : cases) {
      SCOPED_TRACE(c.label);
      watchdog.Beat();
      testing::internal::CaptureStderr();
      ASSERT_EQ(luaL_loadbuffer(L, c.code, std::strlen(c.code), c.chunk), 0);
      ASSERT_NE(lua_pcall(L, 0, 0, 0), 0);
      EXPECT_EQ(std::string(lua_tostring(L, -1)), std::string(c.place) + " script stopped: the game is closing");
      lua_pop(L, 1);
      EXPECT_EQ(testing::internal::GetCapturedStderr(),
                std::string("Script stopped: \"") + c.file + "\" (line 2) did not return and the game is closing\n");
    }
  }
  lua_close(L);
  SetLogFile(nullptr);
}

// The game may stall between script calls, each of which returns (a storm
// of timers that start timers, run from the task list): the request is
// then taken by the next call the engine makes, before the called function
// has a place of its own. The line names that function, where it begins.
TEST(ScriptWatchdog, AStallBetweenScriptCallsNamesTheScriptAboutToRun) {
  test_support::TempFolder logs;
  SetLogFile(logs.Path().c_str());
  lua_State* L = lua_open();
  luaL_openstdlibs(L);
  const char* code = "\n\nfunction Fire()\n  fired = (fired or 0) + 1\nend\n";
  ASSERT_EQ(luaL_loadbuffer(L, code, std::strlen(code), "=storm"), 0);
  ASSERT_EQ(lua_pcall(L, 0, 0, 0), 0);
  {
    TScriptWatchdog watchdog(L, [] { return true; });
    ASSERT_TRUE(watchdog.Watching());
    watchdog.Beat();
    testing::internal::CaptureStderr();
    // The host calls the script again and again and never beats.
    int status = 0;
    while (status == 0) {
      lua_getglobal(L, "Fire");
      status = lua_pcall(L, 0, 0, 0);
    }
    EXPECT_STREQ(lua_tostring(L, -1), "storm:3: script stopped: the game is closing");
    lua_pop(L, 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Script stopped: \"storm\" (line 3) did not return and the game is closing\n");
  }
  lua_close(L);
  SetLogFile(nullptr);
}

}  // namespace
