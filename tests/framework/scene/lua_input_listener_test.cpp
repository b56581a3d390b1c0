/*
 * Checks a scene listener that passes input events to a Lua function. SetUp pushes a modal layer
 * and keeps its first child as the window; Listen wraps a global Lua function and attaches it
 * there, and Event then sends input. Results are read back from Lua globals, the node log and the
 * window's listener count.
 */
#include "framework/scene/manager/lua_input_listener.h"

#include <gtest/gtest.h>

#include "scene_manager_fixture.h"

namespace {

class LuaInputListenerTest : public SceneManagerTest {
 protected:
  void SetUp() override {
    SceneManagerTest::SetUp();
    manager->PushModal(Layer("layer", {80, 40, 200, 200}));
    window = std::static_pointer_cast<TestWindow>(manager->GetTopModal()->GetChildren().front());
  }
  // A listener over the global function `name`.
  std::shared_ptr<VLuaInputListener> Listen(const char* name) {
    lua_getglobal(L(), name);
    auto listener = VLuaInputListener::CreateShared(VLuaFunction::FromStack(L()));
    window->AddSceneListener(listener);
    return listener;
  }
  std::shared_ptr<TestWindow> window;
};

TEST_F(LuaInputListenerTest, SeesInputInDisplayPixelsBeforeTheNode) {
  ASSERT_EQ(Run(L(), "gSeen = '' function Watch(node, code, pos, key, flags) "
                     "gSeen = gSeen .. code .. '@' .. pos.x .. ',' .. pos.y .. '/' .. flags .. ' ' end"),
            "");
  Listen("Watch");
  log.clear();
  Event(5, 0, 100, 50);
  Event(7, 0, 100, 50);
  // Two events give five calls; flags turn from 0 to 1 at code 1, and positions stay in display
  // pixels instead of counting from the layer's corner (80, 40).
  EXPECT_EQ(Global(L(), "gSeen"), "5@100,50/0 2@100,50/0 1@100,50/1 3@100,50/1 4@100,50/1 ");
  // The node's own handling follows every event.
  EXPECT_EQ(log, (std::vector<std::string>{"layer:5", "layer:2", "layer:1", "layer:3", "layer:4"}));
  EXPECT_EQ(window->ListenerCount(), 1u);
}

TEST_F(LuaInputListenerTest, ResultDecidesWhetherItStays) {
  ASSERT_EQ(Run(L(), "gCalls = 0 "
                     "function Once() gCalls = gCalls + 1 return false end "
                     "function Fails() error('listener failed') end "
                     "function Quiet() end"),
            "");
  Listen("Once");
  Listen("Fails");
  auto quiet = Listen("Quiet");
  Event(8, 0, 100, 50);
  Event(8, 0, 101, 50);
  // Returning false detached Once after its first call, so the event at 101 no longer reached it;
  // an error or a missing result does not detach.
  EXPECT_EQ(Global(L(), "gCalls"), "1");
  EXPECT_EQ(window->ListenerCount(), 2u);  // the failing one and the quiet one stay

  // Destroy from Lua: still attached until the node's next event.
  quiet->PushToLua(L());
  lua_setglobal(L(), "gQuiet");
  ASSERT_EQ(Run(L(), "gQuiet.Destroy()"), "");
  EXPECT_EQ(window->ListenerCount(), 2u);
  Event(8, 0, 102, 50);
  EXPECT_EQ(window->ListenerCount(), 1u);
}

TEST_F(LuaInputListenerTest, DrawingEventsAndClosedStatesCallNothing) {
  ASSERT_EQ(Run(L(), "gCalls = 0 function Count() gCalls = gCalls + 1 end"), "");
  auto listener = Listen("Count");
  bool handled = false;
  VDrawSpec state;
  // HandleEvent is called directly here; it answers true for both types without running Count or
  // setting handled.
  for (SceneEventType type : {SceneEventType::kPreRender, SceneEventType::kPostRenderAll})
    EXPECT_TRUE(listener->HandleEvent(VSceneEvent(type), state, window, handled));
  EXPECT_EQ(Global(L(), "gCalls"), "0");
  EXPECT_FALSE(handled);
}

}  // namespace
