/*
 * Checks how a modal admits children, draws them, picks the node under a point and reads its
 * description. The fixture builds one small tree, a window holding a button and a container with a
 * child, and the tests ask the modal which node lies at a point. The windows write their draws to
 * a shared log, so drawing order is checked by comparing lists. The description test takes tables
 * from a Lua state and passes each to ReadDescription, then to OnAddedToScene.
 */
#include "framework/scene/manager/scene_modal.h"

#include <gtest/gtest.h>

#include "../core/framework_fixture.h"
#include "framework/core/binding/lua_table.h"
#include "scene_manager_fixture.h"

namespace {

using Log = std::vector<std::string>;

class SceneModalTest : public ::testing::Test {
 protected:
  SceneModalTest() {
    modal->AddChild(window);
    window->AddChild(button);
    window->AddChild(container);
    container->AddChild(child);
  }
  // Stands before the windows because members are built in declaration order and each Make call
  // below is handed the log.
  Log log;
  VSceneModal::ModalPtr modal = VSceneModal::CreateShared();
  std::shared_ptr<TestWindow> window = TestWindow::Make("window", {0, 0, 100, 100}, log);
  std::shared_ptr<TestWindow> button = TestWindow::Make("button", {0, 0, 10, 10}, log);
  std::shared_ptr<TestWindow> container = TestWindow::Make("container", {50, 50, 100, 100}, log);
  std::shared_ptr<TestWindow> child = TestWindow::Make("child", {60, 60, 70, 70}, log);
  VDrawSpec state;

  // Of the points used, (5, 5) lies in the window and the button, (55, 55) in the window and the
  // container, and (65, 65) in the child as well.
  VSceneNode::NodePtr Hit(int32_t x, int32_t y) { return modal->HitTest({x, y}, VDrawSpec(), &state); }
};

TEST_F(SceneModalTest, SerialNamesAndOnlyWindowsAsChildren) {
  auto next = VSceneModal::CreateShared();
  // The serial follows the two underscores. The fixture's modal was made just before this one, so
  // a modal created in between would break the difference of 1.
  EXPECT_EQ(std::stoi(next->GetName().substr(2)), std::stoi(modal->GetName().substr(2)) + 1);
  EXPECT_EQ(next->GetName().substr(0, 2), "__");
  EXPECT_FALSE(next->CanAddChild(std::make_shared<V2DNode>()));
  EXPECT_TRUE(next->CanAddChild(TestWindow::Make("w", {}, log)));
  EXPECT_FALSE(next->CanAddChild(window));  // already has a parent
  EXPECT_TRUE(modal->GetClock().IsPaused());
}

// Windows draw in child order, the order they were added, whatever their
// layers; the hit test tries them backwards, the last drawn first.
TEST_F(SceneModalTest, WindowsDrawAndArePickedInChildOrder) {
  auto layers = VSceneModal::CreateShared();
  auto high = TestWindow::Make("high", {0, 0, 10, 10}, log);
  auto low = TestWindow::Make("low", {0, 0, 10, 10}, log);
  auto middle = TestWindow::Make("middle", {0, 0, 10, 10}, log);
  auto alsoLow = TestWindow::Make("alsoLow", {0, 0, 10, 10}, log);
  for (const auto& w : {high, low, middle, alsoLow}) layers->AddChild(w);
  // Sorting by layer would give low, alsoLow, middle, high (-2, -2, 1, 5), which differs from the
  // order expected below.
  high->SetLayer(5);
  middle->SetLayer(1);
  low->SetLayer(-2);
  alsoLow->SetLayer(-2);
  RecordingRenderer renderer(log);
  layers->Render(renderer);
  EXPECT_EQ(log, (Log{"draw:high", "draw:low", "draw:middle", "draw:alsoLow"}));
  EXPECT_EQ(layers->HitTest({5, 5}, VDrawSpec(), nullptr).get(), alsoLow.get());

  // Taken out and added again, a window comes last: drawn on top, picked first.
  log.clear();
  layers->RemoveChild(high);
  layers->AddChild(high);
  layers->Render(renderer);
  EXPECT_EQ(log, (Log{"draw:low", "draw:middle", "draw:alsoLow", "draw:high"}));
  EXPECT_EQ(layers->HitTest({5, 5}, VDrawSpec(), nullptr).get(), high.get());
}

TEST_F(SceneModalTest, ExclusiveNodesAndLockDownRestrictHits) {
  EXPECT_EQ(Hit(5, 5), button);
  // Two locks need two unlocks: the depth goes 2, 1, 0, and the third unlock leaves it at 0.
  modal->SetLockDown(true);
  modal->SetLockDown(true);
  EXPECT_FALSE(Hit(5, 5));
  modal->SetLockDown(false);
  EXPECT_FALSE(Hit(5, 5));  // locks nest
  modal->SetLockDown(false);
  modal->SetLockDown(false);  // never below 0
  EXPECT_FALSE(modal->InLockDown());
  EXPECT_EQ(Hit(5, 5), button);

  modal->AddExclusiveNode(button);
  // Adding the button twice counts once, since the single removal below is enough to shut it out.
  modal->AddExclusiveNode(button);
  modal->AddExclusiveNode(container);
  EXPECT_EQ(Hit(5, 5), button);
  EXPECT_FALSE(Hit(65, 65));  // the child of an exclusive container is not admitted
  EXPECT_EQ(Hit(55, 55), container);
  modal->RemoveExclusiveNode(button);
  EXPECT_FALSE(Hit(5, 5));
  modal->ClearExclusiveNodes();
  EXPECT_FALSE(modal->HasExclusiveNodes());
  EXPECT_EQ(Hit(65, 65), child);

  // A hidden window is still asked: its own hit test decides.
  window->SetVisible(false);
  EXPECT_EQ(Hit(5, 5), button);
  // An expired exclusive node admits nothing and breaks nothing.
  modal->AddExclusiveNode(child);
  // Both the container and the fixture own the child, so both must let go before the exclusive
  // entry expires.
  container->RemoveChild(child);
  child.reset();
  // The expired entry still restricts hits: the button is there but is not exclusive.
  EXPECT_FALSE(Hit(5, 5));
}

class SceneModalDescriptionTest : public FrameworkTest {};

TEST_F(SceneModalDescriptionTest, NamePauseAndFocusKeys) {
  LuaWorld world;
  Log log;
  auto modal = VSceneModal::CreateShared();
  auto window = TestWindow::Make("window", {}, log);
  auto ok = TestWindow::Make("ok", {}, log);
  // The focus name is matched below the window, on a grandchild of the modal, so the tree is built
  // before the description is read.
  modal->AddChild(window);
  window->AddChild(ok);
  ASSERT_EQ(Run(world.get(), "t = { name = 'menu', pause = false, focus = 'ok' } u = { focus = 'missing' }"), "");
  lua_getglobal(world.get(), "t");
  const auto table = VLuaTable::FromStack(world.get());
  modal->ReadDescription(*table);
  modal->OnAddedToScene(*table);
  EXPECT_EQ(modal->GetName(), "menu");
  EXPECT_FALSE(modal->GetPauseWhenCovered());
  EXPECT_EQ(modal->GetDefaultFocus(), ok);

  // With no name or pause in the table, the serial name and pausing when covered remain; a focus
  // name that matches no node gives null.
  auto other = VSceneModal::CreateShared();
  lua_getglobal(world.get(), "u");
  const auto missing = VLuaTable::FromStack(world.get());
  other->ReadDescription(*missing);
  other->OnAddedToScene(*missing);
  EXPECT_FALSE(other->GetDefaultFocus());
  EXPECT_TRUE(other->GetPauseWhenCovered());
  EXPECT_EQ(other->GetName().substr(0, 2), "__");
}

}  // namespace
