/*
 * Checks how numbered scene events become typed handler calls and Lua callbacks. The first test
 * sends events through the mouse, render and key dispatchers of one recording handler and compares
 * the whole call log, so an event that should be ignored would show up as an extra entry. The
 * second fires events at a table of Lua functions that write their arguments into a global string.
 * In both, positions are made relative to the node by subtracting its translation.
 */
#include "framework/scene/nodes/node_input_interfaces.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include "../../core/framework_fixture.h"
#include "framework/core/binding/lua_binding.h"
#include "framework/core/binding/lua_mappable.h"
#include "framework/core/binding/lua_table.h"

namespace {

// Records the typed calls the dispatchers make.
class Handler : public IMouseHandler2D, public IRenderable, public IKeyHandler {
 public:
  void OnMouseDown(TVec2& p, uint32_t b) override { Note("down", p, b); }
  void OnMouseMove(TVec2& p) override { Note("move", p, 0); }
  void OnMouseClick(uint32_t b) override { calls.push_back("click/" + std::to_string(b)); }
  void OnMouseHover(TVec2& p, uint32_t ms) override { Note("hover", p, ms); }
  void OnDraw(const VDrawSpec&) override { calls.push_back("draw"); }
  void OnPreRender(const VDrawSpec&) override { calls.push_back("prerender"); }
  void OnKeyDown(uint8_t k, uint32_t m) override { calls.push_back("key/" + std::to_string(k) + "/" + std::to_string(m)); }
  void OnChar(uint8_t c) override { calls.push_back("char/" + std::to_string(c)); }
  void OnUnicodeChar(uint32_t c) override { calls.push_back("unichar/" + std::to_string(c)); }
  void OnSetFocus() override { calls.push_back("focus"); }
  // Coordinates are cut to whole numbers to keep the expected strings short.
  void Note(const char* what, const TVec2& p, uint32_t value) {
    calls.push_back(std::string(what) + "@" + std::to_string(int(p.x)) + "," + std::to_string(int(p.y)) + "/" +
                    std::to_string(value));
  }
  std::vector<std::string> calls;
};

// The flags field carries a different value for different codes: the button for a mouse press or
// click, the milliseconds for a hover, the modifier bits for a key.
VSceneEvent Make(int32_t type, int32_t x = 0, int32_t y = 0, int32_t key = 0, uint32_t flags = 0) {
  VSceneEvent e;
  e.type = type;
  e.x = x;
  e.y = y;
  e.key = key;
  e.flags = flags;
  return e;
}

TEST(NodeInputInterfaces, DispatchersCallTheOperationOfTheCode) {
  Handler h;
  VDrawSpec state;
  state.BuildMatrix({80, 40}, {2, 2}, 1.0f);  // rotation and scale are not undone
  // The translation is (80, 40), so the screen point (100, 50) arrives as (20, 10), whatever the
  // rotation and scale.
  h.HandleMouseEvent(Make(1, 100, 50, 0, 1), state);
  h.HandleMouseEvent(Make(2, 70, 50), state);
  h.HandleMouseEvent(Make(4, 100, 50, 0, 2), state);
  h.HandleMouseEvent(Make(8, 80, 40, 0, 250), state);
  h.HandleMouseEvent(Make(51), state);  // not a mouse code
  h.HandleRenderEvent(Make(107), state);
  h.HandleRenderEvent(Make(101), state);
  h.HandleRenderEvent(Make(105), state);
  // A mouse code given to the render dispatcher is ignored, as is the render code 101 given to the
  // key dispatcher below.
  h.HandleRenderEvent(Make(2), state);
  // Keys are taken as unsigned bytes: -56 becomes 256 - 56 = 200.
  h.HandleKeyEvent(Make(51, 0, 0, -56, 5));  // key byte 200
  h.HandleKeyEvent(Make(53, 0, 0, 65));
  h.HandleKeyEvent(Make(53, 0, 0, -23));    // Latin-1 233, as a signed byte
  h.HandleKeyEvent(Make(53, 0, 0, 0x142));  // beyond Latin-1 (UTF-8 mode)
  h.HandleKeyEvent(Make(54));
  h.HandleKeyEvent(Make(101));
  EXPECT_EQ(h.calls,
            (std::vector<std::string>{"down@20,10/1", "move@-10,10/0", "click/2", "hover@0,0/250",
                                      "draw", "draw", "prerender", "key/200/5", "char/65",
                                      "char/233", "unichar/322", "focus"}));
}

class Mappable : public ILuaMappable {
 public:
  void RegisterLuaMethods(VLuaMethodTable&) override {}
};

// The interface can be used as it stands; the subclass exists so that the test can create one.
class Dispatcher : public ISceneEventDispatcher {};

class SceneCallbackTest : public FrameworkTest {};

TEST_F(SceneCallbackTest, LuaCallbacksByCode) {
  LuaWorld world;
  lua_State* L = world.get();
  // The noted arguments begin with the second, so the expected texts leave out the first one
  // passed. The table holds eight callbacks; an event whose callback is not among them must pass
  // silently and leave the string empty.
  ASSERT_EQ(Run(L, "gCalls = '' local function note(name) return function(...) "
                   "local t = {} for i = 2, arg.n do t[i - 1] = tostring(arg[i]) end "
                   "gCalls = gCalls .. name .. '(' .. table.concat(t, ',') .. ') ' end end "
                   "cb = {} for _, n in ipairs({'onmousedown', 'onmousemove', 'onclick', 'onmouseleave', "
                   "'onkeydown', 'onkeyup', 'onuserevent', 'onscrollup'}) do cb[n] = note(n) end"),
            "");
  lua_getglobal(L, "cb");
  Dispatcher dispatcher;
  dispatcher.RegisterCallbackTable(VLuaTable::FromStack(L));
  Mappable node;
  VDrawSpec state;
  state.SetTranslation({80, 40});
  // Key events turn their flags into three booleans: 3 gives true, true, false and 0 gives three
  // times false.
  const struct {
    VSceneEvent event;
    const char* expected;
  } cases[] = {
      {Make(1, 100, 50, 0, 1), "onmousedown(20,10,1) "},
      {Make(2, 79, 40), "onmousemove(0,0) "},  // -1 + 0.5 truncates toward zero
      {Make(4, 100, 50, 0, 1), "onclick() "},
      {Make(6, 60, 30), "onmouseleave(-20,-10) "},
      {Make(51, 0, 0, 65, 3), "onkeydown(65,true,true,false) "},
      {Make(52, 0, 0, 65, 0), "onkeyup(65,false,false,false) "},
      {Make(1001), "onuserevent(1001) "},
      {Make(1000), ""},
      {Make(8, 0, 0, 0, 100), ""},
      {Make(54), ""},
      {Make(101), ""},
      {Make(201), ""},
      {Make(11), "onscrollup() "},
      // A position that is not known reaches the callback as it is.
      {Make(6, INT32_MIN, INT32_MIN), "onmouseleave(-2147483648,-2147483648) "},
      {Make(1, INT32_MIN, 50, 0, 0), "onmousedown(-2147483648,10,0) "},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(Run(L, "gCalls = ''"), "");
    VDrawSpec s = state;
    // The move case needs a fractional offset: 79 - 79.5 is -0.5, which must reach Lua as 0, where
    // rounding down would give -1. The change is made on a copy, so the other cases keep 80.
    if (c.event.type == 2) s.transform.m[3][0] = 79.5f;
    dispatcher.FireLuaCallback(c.event, s, &node);
    EXPECT_EQ(Global(L, "gCalls"), c.expected) << c.event.type;
  }

  // A node placed beyond the integers, or nowhere, gives the nearest end
  // of them, or 0.
  const struct {
    float translation;
    const char* expected;
  } far[] = {
      {1e12f, "onmousemove(-2147483648,-2147483648) "},
      {-1e12f, "onmousemove(2147483647,2147483647) "},
      {NAN, "onmousemove(0,0) "},
  };
  for (const auto& c : far) {
    ASSERT_EQ(Run(L, "gCalls = ''"), "");
    VDrawSpec s;
    // The offset is subtracted, so a huge positive translation ends at the smallest integer and a
    // huge negative one at the largest. The limits have to be applied before the conversion, as
    // casting a float outside the int range is undefined in C++.
    s.SetTranslation({c.translation, c.translation});
    dispatcher.FireLuaCallback(Make(2, 100, 50), s, &node);
    EXPECT_EQ(Global(L, "gCalls"), c.expected) << c.translation;
  }
}

}  // namespace
