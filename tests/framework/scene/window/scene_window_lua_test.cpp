// Scene windows declared from a scene through the controller, and their Lua
// methods.
#include <gtest/gtest.h>

#include "../scene_controller_fixture.h"
#include "framework/scene/3d/camera.h"
#include "framework/scene/manager/scene_modal.h"
#include "framework/scene/window/scene_window.h"
#include "recording_scene_renderer.h"

namespace {

// Each test gets a fresh layer built from one Lua scene, with a 2-D window, a 3-D window and one
// declared with nothing but a name.
class SceneWindowLua : public SceneControllerTest {
 protected:
  void SetUp() override {
    SceneControllerTest::SetUp();
    layer = VSceneModal::CreateShared(&platform);
    ASSERT_TRUE(Scene(layer,
                      "MakeScene{"
                      "  Window2D{ name = 'flat', x = 20, y = 30, w = 200, h = 100, bgcolor = {1, 0, 0, 1},"
                      "            hittestself = true, layer = 2, Box{ name = 'spot', x = 5, y = 6 } },"
                      "  Window3D{ name = 'deep', w = kMax, h = 50, camera = { pos = {0, 0, -10} }, near = 1,"
                      "            far = 20, fov = 0.5, zbuffer = false, ambient = {0.5, 0.5, 0.5, 1},"
                      "            Light3D{ name = 'sun' } },"
                      "  SceneWindow{ name = 'plain' },"
                      "}"));
    flat = VSceneWindow::CastFrom(layer->FindChildByName("flat"));
    deep = VSceneWindow::CastFrom(layer->FindChildByName("deep"));
    // A failure here ends SetUp early, and gtest then skips the test body, so the tests can use
    // both pointers unchecked. TearDown still runs.
    ASSERT_TRUE(flat && deep);
  }
  void TearDown() override {
    // These pointers are members of the fixture and would otherwise live until it is destroyed,
    // after the base class has torn down. Dropping them first lets go of the nodes while the base
    // fixture is still up.
    flat.reset();
    deep.reset();
    layer.reset();
    SceneControllerTest::TearDown();
  }

  std::shared_ptr<VSceneModal> layer;
  std::shared_ptr<VSceneWindow> flat;
  std::shared_ptr<VSceneWindow> deep;
};

TEST_F(SceneWindowLua, DescriptionKeysReachTheWindow) {
  EXPECT_EQ(flat->GetMode(), SceneWindowMode::k2D);
  // The description gives a corner and a size, the rectangle holds edges: 20 + 200 = 220 and 30 +
  // 100 = 130.
  EXPECT_EQ(flat->GetWindowRect(), TRect(20, 30, 220, 130));
  EXPECT_EQ(flat->GetBgColor().r, 1.0f);
  EXPECT_TRUE(flat->HitTestsSelf());
  EXPECT_TRUE(flat->HitTestsChildren());
  EXPECT_EQ(flat->GetSortKey(), 2.0f);
  // Layers sort their windows: the one on layer 2 comes last.
  layer->ResortChildren();
  // The scene declares this window first, so finding it at the back shows that the sort moved it.
  EXPECT_EQ(layer->GetChildren().back(), flat);
  auto spot = V2DNode::CastFrom(flat->FindChildByName("spot"));
  ASSERT_TRUE(spot);
  EXPECT_EQ(spot->GetPosition(), TVec2(5, 6));
  EXPECT_EQ(spot->FindParentWindow(), flat);

  EXPECT_EQ(deep->GetMode(), SceneWindowMode::k3D);
  EXPECT_EQ(deep->GetWindowWidth(), 800);  // from the far edge of the 800-pixel layer
  EXPECT_EQ(deep->GetWindowHeight(), 50);
  // The view matrix moves the world opposite to the camera: a camera at z = -10 gives a
  // translation of +10.
  EXPECT_FLOAT_EQ(deep->GetCamera()->GetViewMatrix().m[3][2], 10.0f);
  EXPECT_EQ(deep->GetCamera()->GetTarget(), TVec3(0, 0, 1));  // kept from the window's camera
  RecordingSceneRenderer renderer;
  deep->RenderPass(renderer);
  EXPECT_EQ(renderer.projection, TVec3(1.0f, 20.0f, 0.5f));
  // No "fill" appears because this window declares no background. The light has no children, so
  // its on and off words stand side by side.
  EXPECT_EQ(renderer.Log(), "ambient viewport:0,0,800,50 3d camera depth:0 light:1:on light:1:off /3d pop");
  EXPECT_EQ(renderer.ambient.g, 0.5f);

  auto plain = VSceneWindow::CastFrom(layer->FindChildByName("plain"));
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->GetMode(), SceneWindowMode::kBoth);
  EXPECT_TRUE(plain->GetWindowRect().IsEmpty());
}

TEST_F(SceneWindowLua, MethodsFromLua) {
  Publish("gWin", *flat);
  Publish("gSpot", *flat->FindChildByName("spot"));
  // Run returns the error text, so an empty string means that every assert inside the Lua chunk
  // held. Fractions are cut off, not rounded: 10.7 becomes 10 and 30.9 becomes 30. Moving the
  // window keeps its size, so the right edge is 10 + 200 = 210.
  EXPECT_EQ(Run(L(), "gWin.SetWindowPos(10.7, 20.2) "
                     "local r = gWin.GetWindowRect() "
                     "assert(r.x1 == 10 and r.y1 == 20 and r.x2 == 210 and r.y2 == 120 and r.w == 200 and r.h == 100) "
                     "local p = gWin.GetWindowPos() assert(p.x == 10 and p.y == 20) "
                     "gWin.SetWindowSize(30.9, 40) "
                     "assert(gWin.GetWindowWidth() == 30 and gWin.GetWindowHeight() == 40) "
                     "assert(gSpot.FindParentWindow() == gWin and gWin.FindParentWindow() == nil) "
                     "gWin.SetBgColor('red') gWin.SetHitTest(nil, 1) gWin.SetScale(2, 3) "
                     "gWin.SetAmbientLight({0, 1, 0, 1}) gWin.SetProjection(2, 30, 1)"),
            "");
  EXPECT_EQ(flat->GetBgColor().a, 1.0f);  // not a colour: opaque black
  // The scene declared a red background, so a zero here shows that the bad argument replaced the
  // old colour instead of being ignored.
  EXPECT_EQ(flat->GetBgColor().r, 0.0f);
  // The scene turned this flag on, and the nil passed to SetHitTest turned it off; the 1 counts as
  // true for the children.
  EXPECT_FALSE(flat->HitTestsSelf());
  EXPECT_TRUE(flat->HitTestsChildren());
  EXPECT_EQ(flat->DrawSpec().transform.m[1][1], 3.0f);
  // SetScale was called with two numbers, which leaves the depth scale at 1.
  EXPECT_EQ(flat->DrawSpec().transform.m[2][2], 1.0f);
  EXPECT_EQ(flat->GetAmbientLight().g, 1.0f);
  // The third number is optional, as the brackets in the message show. Only part of the error text
  // is searched for, so anything Lua puts around it does not matter.
  EXPECT_NE(Run(L(), "gWin.SetScale('a', 1)").find("Invalid parameters to 'SetScale'. Expected 'number','number' [,'number']."),
            std::string::npos);
}

// Only a pair {sx, sy} scales a window (and so the rectangle it covers and
// its children's hit test); a plain number leaves the scale as it was.
TEST_F(SceneWindowLua, OnlyAPairScalesTheWindow) {
  auto scaled = VSceneModal::CreateShared(&platform);
  ASSERT_TRUE(Scene(scaled, "MakeScene{"
                            "  Window2D{ name = 'number', w = 100, h = 100, scale = 2 },"
                            "  Window2D{ name = 'pair', w = 100, h = 100, scale = {2, 3} },"
                            "}"));
  auto number = VSceneWindow::CastFrom(scaled->FindChildByName("number"));
  auto pair = VSceneWindow::CastFrom(scaled->FindChildByName("pair"));
  ASSERT_TRUE(number && pair);
  EXPECT_EQ(number->DrawSpec().GetScaleVector(), TVec2(1, 1));
  EXPECT_EQ(pair->DrawSpec().GetScaleVector(), TVec2(2, 3));
  // Neither window gives a position, so both start at 0, 0. The pair stretches 100 x 100 to 200 x
  // 300, while the plain number leaves its window at 100 x 100.
  EXPECT_EQ(number->GetAbsRect(VDrawSpec(), 0), TRect(0, 0, 100, 100));
  EXPECT_EQ(pair->GetAbsRect(VDrawSpec(), 0), TRect(0, 0, 200, 300));
  // A numeric string is a number to "SetScale".
  Publish("gNumber", *number);
  // Blanks around the digits are accepted too, and the third argument sets the depth scale checked
  // below.
  EXPECT_EQ(Run(L(), "gNumber.SetScale('2', ' 3 ', '4')"), "");
  EXPECT_EQ(number->DrawSpec().GetScaleVector(), TVec2(2, 3));
  EXPECT_EQ(number->DrawSpec().transform.m[2][2], 4.0f);
}

TEST_F(SceneWindowLua, ADescriptionRunOnAWindowKeepsItsNameUnlessItGivesOne) {
  Publish("gWin", *flat);
  // The table has no name key, so this covers the case where a missing key must not blank the name
  // the window already has.
  EXPECT_EQ(Run(L(), "scene.RunTable(gWin, { bgcolor = {0, 1, 0, 1} })"), "");
  EXPECT_EQ(flat->GetName(), "flat");
  EXPECT_EQ(flat->GetBgColor().g, 1.0f);
  EXPECT_EQ(Run(L(), "scene.RunTable(gWin, { name = 'renamed' })"), "");
  EXPECT_EQ(flat->GetName(), "renamed");
}

TEST_F(SceneWindowLua, ASavedWindowKeepsOnlyTheKeysOfEveryNode) {
  flat->SetVisible(false);
  // The window does have a 2-D mode and a red background at this point, so their absence from the
  // text means the save leaves them out, not that they were unset. Each check prints the whole
  // text when it fails.
  const std::string text = controller->SaveNode(*flat, 0, false, 3).CStr();
  EXPECT_NE(text.find("SceneWindow"), std::string::npos) << text;
  EXPECT_NE(text.find("visible"), std::string::npos) << text;
  EXPECT_EQ(text.find("mode"), std::string::npos) << text;
  EXPECT_EQ(text.find("bgcolor"), std::string::npos) << text;
}

}  // namespace
