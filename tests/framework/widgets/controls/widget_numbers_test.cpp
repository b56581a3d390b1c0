// Numbers from scripts at the edges of what a double holds (past 32 bits,
// infinities, NaN, numeric strings) given to every Lua method of every
// widget, sprite, window and 3-D node, then the scene drawn and pointed at:
// nothing may convert them by undefined behaviour (the sanitized build
// checks float to integer conversions and overflowing integer arithmetic),
// write out of bounds or fail in any other way than a Lua error.
#include <gtest/gtest.h>

#include "../controls_fixture.h"

namespace {

class WidgetNumbers : public ControlsTest {
 protected:
  void Render() {
    RunTasks();
    manager->Render();
  }
};

// Methods that take the node out of the scene or wait for the game's flow,
// which the sweep would only cut short.
constexpr const char* kSweep = R"(
local skipped = { RemoveNode = true, RemoveChild = true, RemoveChildren = true, Detach = true,
                  SafeRemove = true, DoModal = true, Yield = true, Wait = true }
calls, succeeded = 0, 0
-- Found once: the sweep renames them too.
local nodes = {}
for _, name in ipairs(names) do
  nodes[name] = layer.FindNodeByName(name)
  assert(nodes[name], name)
end
function Sweep(v)
  for _, name in ipairs(names) do
    local methods = rawget(nodes[name], '__methods')
    local sorted = {}
    for method, f in pairs(methods) do
      if type(f) == 'function' and not skipped[method] then table.insert(sorted, method) end
    end
    table.sort(sorted)
    for _, method in ipairs(sorted) do
      if pcall(methods[method], v, v, v, v, v) then succeeded = succeeded + 1 end
      if pcall(methods[method], {v, v, v, v}, {v, v}, v) then succeeded = succeeded + 1 end
      calls = calls + 2
    end
  end
end
)";

TEST_F(WidgetNumbers, EdgeNumbersReachEveryMethodSafely) {
  const char* const types[] = {
      "UISprite",         "SpriteText",     "SpriteTextEdit", "SpriteButton", "SpriteSlider",
      "SpriteScrollable", "SlideList",      "BarGauge",       "SweepGauge",   "SpriteGradient",
      "Sprite",           "AnimatedSprite", "SpriteObject",   "MeshSprite"};
  std::string declarations, names = "names = {";
  int index = 0;
  for (const char* type : types) {
    const std::string name = "n" + std::to_string(index++);
    declarations += std::string(type) + "{ name = '" + name +
                    "', x = 10, y = 10, w = 40, h = 30, label = 'ab' },";
    names += "'" + name + "',";
  }
  Declare(declarations);
  // The windows themselves and 3-D nodes in a window of their own.
  ASSERT_TRUE(controller->DoLuaString(
      layer, "Window3D{ name = 'deep', w = 100, h = 80, Node3D{}, Light3D{ name = 'light' },"
             " Object3D{ name = 'object' } }()"));
  ASSERT_EQ(Run(names + "'window', 'deep', 'light', 'object' }"), "");
  lua_pushstring(L(), "layer");
  layer->PushToLua(L());
  lua_settable(L(), LUA_GLOBALSINDEX);
  ASSERT_EQ(Run(kSweep), "");
  // Each value is left in every node, then the scene is drawn and pointed at.
  for (const char* value : {"1e10", "-1e10", "1/0", "-1/0", "0/0", "'1e10'", "'-3'"}) {
    ASSERT_EQ(Run(std::string("Sweep(") + value + ")"), "") << value;
    Step(100);
    Render();
    for (int32_t x : {0, 15, 60, 319}) Click(x, x % 240);
  }
  // Most calls reach their method's work (a few raise for their arguments).
  EXPECT_GT(std::stoi(Global("calls")), 1000);
  EXPECT_GT(std::stoi(Global("succeeded")) * 4, std::stoi(Global("calls")) * 3);
}

}  // namespace
