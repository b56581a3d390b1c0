// The watchdog that stops a script caught in an endless loop once the game
// is asked to close.
#include "game/script_watchdog.h"

#include <gtest/gtest.h>

#include <string>

#include "core/platform/log/log.h"
#include "lua/lua.h"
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

}  // namespace
