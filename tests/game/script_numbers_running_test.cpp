// Numbers from scripts at the edges of what a double holds (past 32 bits,
// infinities, NaN, numeric strings) given to every method of every package
// of the running game, to every object those calls answer and to the
// window system's native functions, with text in each alignment, a
// particle node and a pathing node on the top layer, while the game goes
// on drawing: under the sanitized build nothing may convert them by
// undefined behaviour, overflow, write out of bounds or hang, and the calls
// whose results are known answer them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "core/windows/window_script.h"
#include "framework/editor/scene_editor.h"
#include "framework/scene/controller/scene_controller.h"
#include "lua/lauxlib.h"
#include "running_game_fixture.h"

namespace {

// Runs Lua source in `L`; answers the error, or "".
std::string RunChunk(lua_State* L, const std::string& text) {
  const int top = lua_gettop(L);
  std::string error;
  if (luaL_loadbuffer(L, text.data(), text.size(), "=test") != 0 || lua_pcall(L, 0, 0, 0) != 0)
    error = lua_tostring(L, -1) ? lua_tostring(L, -1) : "error";
  lua_settop(L, top);
  return error;
}

// The global's value as tostring gives it.
std::string GlobalText(lua_State* L, const char* name) {
  lua_getglobal(L, "tostring");
  lua_getglobal(L, name);
  std::string value = lua_pcall(L, 1, 1, 0) == 0 && lua_tostring(L, -1) ? lua_tostring(L, -1) : "?";
  lua_pop(L, 1);
  return value;
}

std::string ReadSource(const std::string& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The window system's native functions (its globals that are C functions
// with the window script as their upvalue), as a Lua list in the window
// state's global gWindowNatives, with the round WindowSweep(v) that calls
// each of them but the one that waits for messages.
std::string PrepareWindowSweep(lua_State* W) {
  std::string names = "gWindowNatives = {";
  lua_pushnil(W);
  while (lua_next(W, LUA_GLOBALSINDEX) != 0) {
    if (lua_type(W, -2) == LUA_TSTRING && lua_iscfunction(W, -1) && lua_getupvalue(W, -1, 1) != nullptr) {
      lua_pop(W, 1);
      const std::string name = lua_tostring(W, -2);
      if (name != "HandleGetMessage") names += "'" + name + "',";
    }
    lua_pop(W, 1);
  }
  names += "}\n";
  return RunChunk(W, names + R"(
function WindowSweep(v)
  for _, name in ipairs(gWindowNatives) do
    pcall(_G[name], v, v, v, v, v)
    pcall(_G[name], { v, v, v, v }, { v, v }, v)
  end
end
)");
}

const char* const kValues[] = {"1e10", "-1e10", "1/0", "-1/0", "0/0", "'1e10'", "'-3'", "-1", "2147483648", "-2147483649"};

// The nodes the sweep reaches besides what the packages answer; before
// the sweep, the game's values as every level of groups lists them.
constexpr const char* kNodes = R"(
local all = table.getn(value.GetValuesInGroup('', -1))
gAllValues = all > table.getn(value.GetValuesInGroup('', 0)) and all == table.getn(value.GetValuesInGroup('', -1/0))
zone.InitializeZones('zones/garden.lua')
local layer = scene.GetTopModal()
scene.DoLuaString(layer, [[
  Window2D{ name = 'edgewindow', x = 0, y = 0, w = 320, h = 240,
    SpriteText{ name = 'edgeleft', x = 10, y = 10, w = 200, h = 30, label = 'Edge numbers here', flags = 0 },
    SpriteText{ name = 'edgecentre', x = 10, y = 50, w = 200, h = 30, label = 'Edge numbers here', flags = 1 },
    SpriteText{ name = 'edgeright', x = 10, y = 90, w = 200, h = 30, label = 'Edge numbers here', flags = 2 },
    ParticleNode2D{ name = 'edgeparticles', x = 40, y = 40,
                    system = { name = 'sparks', file = 'fx/sparks.lua', vars = { burst = 5 } } },
    PathingNode2D{ name = 'edgewalker', zone = 'garden', point = 'gate' },
  }()
]])
for _, name in ipairs({ 'edgewindow', 'edgeleft', 'edgecentre', 'edgeright', 'edgeparticles', 'edgewalker' }) do
  local node = layer.FindNodeByName(name)
  assert(node, name)
  table.insert(sweep.objects, node)
end
)";

// Calls whose results the game's rules fix.
constexpr const char* kChecks = R"(
local right = scene.GetTopModal().FindNodeByName('edgeright')
if right then right.SetSize(2147483648, 40) end
local w, h, full = hadex.SetDisplay(2147483648, 2147483648)
local w2, h2 = hadex.SetDisplay(w, h, full)
gDisplayKept = w2 == w and h2 == h
)";

TEST_F(RunningGameTest, EdgeNumbersReachEveryPackageAndObjectSafely) {
  const std::string sweepSource = ReadSource(std::string(ENGINE_SOURCE_DIR) + "/tests/game/scripts/edge_numbers_sweep.lua");
  ASSERT_FALSE(sweepSource.empty());
  std::string errors, calls, displayKept, allValues;
  RunSample(
      [&](TPlatform& platform) {
        platform.AddTask(std::make_unique<TickScript>(
            [&, stage = size_t{0}, resumeAt = uint32_t{0}](int) mutable {
              TPlatformImpl& impl = platform.Impl();
              lua_State* L = MainState();
              if (L == nullptr || platform.GetTime() < resumeAt || (stage == 0 && !TitleMenuShown(impl))) return true;
              // Each round is left to be drawn for a few frames.
              resumeAt = platform.GetTime() + 50;
              TWindowScript* windows = impl.WindowScript();
              lua_State* W = windows ? windows->GetState() : nullptr;
              if (stage == 0) {
                errors += RunChunk(L, sweepSource);
                errors += RunChunk(L, kNodes);
                errors += W ? PrepareWindowSweep(W) : "no window script";
              } else if (stage <= std::size(kValues)) {
                errors += RunChunk(L, std::string("Sweep(") + kValues[stage - 1] + ")");
                if (W) errors += RunChunk(W, std::string("WindowSweep(") + kValues[stage - 1] + ")");
              } else {
                errors += RunChunk(L, kChecks);
                errors += RunChunk(L, "gCalls = sweep.calls");
                calls = GlobalText(L, "gCalls");
                displayKept = GlobalText(L, "gDisplayKept");
                allValues = GlobalText(L, "gAllValues");
                platform.Exit(0);
                return false;
              }
              ++stage;
              return true;
            }));
      },
      [](TPlatform&) {});
  EXPECT_EQ(errors, "");
  ASSERT_FALSE(calls.empty()) << "the game ended before the sweep did";
  // The sweep reached the methods (most of them more than once).
  EXPECT_GT(std::atoi(calls.c_str()), 2000) << calls;
  // A display no surface can have is refused, as a negative one is.
  EXPECT_EQ(displayKept, "true");
  EXPECT_EQ(Log().find("DX Error"), std::string::npos) << Log();
  // Any negative depth lists the values of every level of groups.
  EXPECT_EQ(allValues, "true");
}

}  // namespace
