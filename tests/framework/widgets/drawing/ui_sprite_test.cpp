#include "framework/widgets/drawing/ui_sprite.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "../widget_fixture.h"
#include "core/platform/tasks/clock.h"
#include "core/render/texture/texture.h"
#include "framework/core/binding/lua_binding.h"
#include "framework/core/engine_assets/engine_asset_loaders.h"
#include "framework/core/services/asset_manager.h"
#include "framework/scene/manager/scene_modal.h"
#include "framework/scene/window/scene_window.h"

namespace {

class UISpriteTest : public WidgetTest {
 protected:
  void TearDown() override {
    lua_setgcthreshold(lua.get(), 0);
    WidgetTest::TearDown();
  }
  // A UI sprite under `parent` (the root by default) read from a description.
  std::shared_ptr<VUISprite> Make(const std::string& description, const VSceneNode::NodePtr& parent = nullptr) {
    auto sprite = std::static_pointer_cast<VUISprite>(VSceneNode::CreateFromFactory(&VUISprite::Create));
    (parent ? parent : root)->AddChild(sprite);
    sprite->ReadDescription(*Table(lua.get(), description));
    return sprite;
  }
  std::string Run(const std::string& text) { return RunLua(lua.get(), text); }
  std::string Global(const char* name) { return LuaGlobal(lua.get(), name); }
  // The global list "calls" joined by blanks.
  std::string Calls() {
    EXPECT_EQ(Run("joined = table.concat(calls, ' ')"), "");
    return Global("joined");
  }
  VSceneEvent Event(SceneEventType type, int32_t x = 0, int32_t y = 0, int32_t key = 0, uint32_t flags = 0) {
    VSceneEvent event(type);
    event.x = x;
    event.y = y;
    event.key = key;
    event.flags = flags;
    return event;
  }

  LuaWorld lua;
};

TEST_F(UISpriteTest, LocalRectangleJoinsSizeAndImage) {
  AddPng("ten.png", 10, 6, [](int, int) { return 0xFF0000FFu; });
  const auto image = TTexture::Get(*context, "ten.png", 0);
  struct Case {
    const char* description;
    bool withImage;
    bool centreAtOrigin;
    TRect expected;
  };
  const Case cases[] = {
      {"{}", true, false, {-5, -3, 5, 3}},
      {"{dosplit9 = true}", true, false, {0, 0, 0, 0}},
      {"{dosplit9 = true, w = 5, h = 3}", true, false, {-2, -1, 3, 2}},
      {"{dosplit9 = true, w = 5, h = 3}", true, true, {0, 0, 5, 3}},
      {"{w = 20, h = 2}", true, false, {-10, -3, 10, 3}},
      {"{w = 4, h = 4}", false, false, {-2, -2, 2, 2}},
  };
  for (const Case& c : cases) {
    auto sprite = Make(c.description);
    if (c.withImage) sprite->SetTexture(image);
    if (c.centreAtOrigin) sprite->SetRegPosition(true, 0, 0);
    const TRect r = sprite->GetLocalRect();
    EXPECT_EQ(r.left, c.expected.left) << c.description;
    EXPECT_EQ(r.top, c.expected.top) << c.description;
    EXPECT_EQ(r.right, c.expected.right) << c.description;
    EXPECT_EQ(r.bottom, c.expected.bottom) << c.description;
  }
}

TEST_F(UISpriteTest, DescriptionKeysAndStates) {
  auto sprite = Make("{border = {}, bgcolor = {0, 1, 0, 0.5}, clip = true, w = 0/0, h = 7}");
  EXPECT_EQ(sprite->GetBorderColor(), TColorF(0, 0, 0, 1));
  EXPECT_EQ(sprite->GetBorderWidth(), 0);
  EXPECT_TRUE(sprite->IsBorderInside());
  EXPECT_EQ(sprite->GetBGColor(), TColorF(0, 1, 0, 0.5f));
  EXPECT_TRUE(sprite->IsClipping());
  EXPECT_EQ(sprite->GetWidth(), 0);  // not a number
  EXPECT_EQ(sprite->GetHeight(), 7);

  sprite->ApplyStateDescription(Table(lua.get(), "{border = {{1, 0, 0, 1}, 3, false}, w = 40, clip = false}"));
  EXPECT_EQ(sprite->GetBorderWidth(), 3);
  EXPECT_FALSE(sprite->IsBorderInside());
  EXPECT_EQ(sprite->GetWidth(), 40);
  EXPECT_EQ(sprite->GetHeight(), 7);
  EXPECT_FALSE(sprite->IsClipping());
}

TEST_F(UISpriteTest, PanelDrawsBackgroundAndBorder) {
  auto panel = Make("{bgcolor = {0, 0, 1, 1}, border = {{1, 0, 0, 1}, 2}, w = 40, h = 20}");
  panel->SetPositionXY(100, 50);
  auto hidden = Make("{bgcolor = {0, 1, 0, 0}, w = 40, h = 20}");
  hidden->SetPositionXY(200, 50);
  DrawScene();
  EXPECT_EQ(Rgb(81, 41), 0xFF0000u);   // the border, inside the rectangle
  EXPECT_EQ(Rgb(100, 50), 0x0000FFu);  // the background
  EXPECT_EQ(Rgb(78, 50), 0x000000u);   // outside
  EXPECT_EQ(Rgb(200, 50), 0x000000u);  // a background of alpha 0 is not drawn
}

TEST_F(UISpriteTest, ClippingCutsChildrenOutOfDrawingAndPicking) {
  auto panel = Make("{clip = true, w = 40, h = 40, bgcolor = {0, 0, 1, 1}}");
  panel->SetPositionXY(100, 100);
  auto child = Make("{w = 30, h = 10, bgcolor = {1, 0, 0, 1}, hittestself = true}", panel);
  child->SetPositionXY(25, 0);  // spans 110 to 140 on the display; the panel ends at 120
  DrawScene();
  EXPECT_EQ(Rgb(115, 100), 0xFF0000u);
  EXPECT_EQ(Rgb(125, 100), 0x000000u);
  EXPECT_EQ(renderer->GetViewport().right, 320);  // the clip was popped
  EXPECT_EQ(root->HitTest({115, 100}, VDrawSpec(), nullptr), child);
  EXPECT_EQ(root->HitTest({125, 100}, VDrawSpec(), nullptr), nullptr);

  panel->SetClipping(false);
  DrawScene();
  EXPECT_EQ(Rgb(125, 100), 0xFF0000u);
  EXPECT_EQ(root->HitTest({125, 100}, VDrawSpec(), nullptr), child);
}

TEST_F(UISpriteTest, SceneEventsReachTheDescriptionsCallbacks) {
  ASSERT_EQ(Run("log = '' "
                "desc = {w = 10, h = 10, "
                "  onsizechanged = function(self, w, h) log = log .. 'size' .. w .. ';' end, "
                "  onmousedown = function(self, x, y, b) log = log .. 'down' .. x .. ',' .. y .. ',' .. b .. ';' end, "
                "  onclick = function(self) log = log .. 'click;' end, "
                "  onkeydown = function(self, key, shift, ctrl, alt) "
                "    log = log .. 'key' .. key .. tostring(shift) .. tostring(ctrl) .. tostring(alt) .. ';' end, "
                "  onuserevent = function(self, t) log = log .. 'user' .. t .. ';' end, "
                "  onmouseenter = function(self) error('broken callback') end}"),
            "");
  auto sprite = std::static_pointer_cast<VUISprite>(VSceneNode::CreateFromFactory(&VUISprite::Create));
  root->AddChild(sprite);
  sprite->SetPositionXY(100, 50);
  lua_getglobal(lua.get(), "desc");
  sprite->ReadDescription(*VLuaTable::FromStack(lua.get()));
  EXPECT_EQ(Global("log"), "");  // the description was not a callback table yet

  VDrawSpec at;
  at.SetTranslation(TVec2(100, 50));
  sprite->HandleEvent(Event(SceneEventType::kMouseDown, 103, 45, 0, 1), at, true);
  sprite->HandleEvent(Event(SceneEventType::kMouseClick), at, true);
  sprite->HandleEvent(Event(SceneEventType::kKeyDown, 0, 0, 0x141, 1 | 4), at, true);
  sprite->HandleEvent(Event(static_cast<SceneEventType>(1005)), at, true);
  sprite->HandleEvent(Event(SceneEventType::kMouseEnter), at, true);  // errs: logged
  sprite->HandleEvent(Event(SceneEventType::kMouseHover), at, true);  // fires nothing
  sprite->SetSize(3, 4);
  EXPECT_EQ(Global("log"), "down3,-5,1;click;key321truefalsetrue;user1005;size3;");
  EXPECT_NE(ReadLog().find("broken callback"), std::string::npos);
}

TEST_F(UISpriteTest, LuaMethods) {
  auto sprite = Make("{w = 10, h = 10}");
  Publish(lua.get(), "s", *sprite);
  EXPECT_EQ(Run("s.SetSize(30.9, 20) w, h = s.GetWidth(), s.GetHeight() "
                "s.SetBGColor('red') c = s.GetBGColor() "
                "s.SetBorder(2, {1, 1, 0}, false) s.SetBorder(4) s.SetClipping(1)"),
            "");
  EXPECT_EQ(Global("w"), "30");
  EXPECT_EQ(Global("h"), "20");
  EXPECT_EQ(sprite->GetBGColor(), TColorF(0, 0, 0, 1));
  EXPECT_EQ(sprite->GetBorderWidth(), 4);
  EXPECT_EQ(sprite->GetBorderColor(), TColorF(1, 1, 0, 0));
  EXPECT_FALSE(sprite->IsBorderInside());
  EXPECT_TRUE(sprite->IsClipping());
  EXPECT_EQ(Run("a = c.a"), "");
  EXPECT_EQ(Global("a"), "1");
  EXPECT_NE(Run("s.SetBorder('wide')").find("Invalid parameters to 'SetBorder'. Expected 'number' [,'color' [,'boolean'] ]"),
            std::string::npos);
  EXPECT_EQ(sprite->GetBorderWidth(), 4);
  // A string that reads as a number is a number; numbers past 32 bits clamp.
  EXPECT_EQ(Run("s.SetBorder('2')"), "");
  EXPECT_EQ(sprite->GetBorderWidth(), 2);
  EXPECT_EQ(Run("s.SetBorder(1e10) s.SetSize(-1/0, 2147483648)"), "");
  EXPECT_EQ(sprite->GetBorderWidth(), INT32_MAX);
  EXPECT_EQ(sprite->GetWidth(), INT32_MIN);
  EXPECT_EQ(sprite->GetHeight(), INT32_MAX);
}

// With the game's asset manager GetTextureInfo answers a table of the names
// the image was loaded from, and one of three empty names for a sprite
// without an image.
TEST_F(UISpriteTest, TextureInfoIsATableAlsoWithoutAnImage) {
  VEngineAssetLoaders loaders(context, nullptr);
  VAssetManager assets(nullptr, loaders);
  scene->assets = &assets;
  AddSolidPng("gfx/panel.png", 4, 4, 0xFFFF0000u);
  auto bare = Make("{w = 10, h = 10}");
  auto shown = Make("{w = 10, h = 10, image = 'gfx/panel.png'}");
  shown->OnAddedToScene(*Table(lua.get(), "{w = 10, h = 10, image = 'gfx/panel.png'}"));
  Publish(lua.get(), "bare", *bare);
  Publish(lua.get(), "shown", *shown);
  EXPECT_EQ(
      Run("local b, s = bare.GetTextureInfo(), shown.GetTextureInfo() "
          "info = type(b) .. ':' .. b.anim .. '|' .. b.image .. '|' .. b.mask .. ':' .. s.image"),
      "");
  EXPECT_EQ(Global("info"), "table:||:gfx/panel.png");
  root->RemoveAllChildren();
  scene->assets = nullptr;
}

// Animations drawn from one frame sheet each name their own animation, in
// whatever order they were loaded.
TEST_F(UISpriteTest, TextureInfoNamesTheSpritesOwnAnimation) {
  VEngineAssetLoaders loaders(context, nullptr);
  VAssetManager assets(nullptr, loaders);
  scene->assets = &assets;
  AddSolidPng("anim/sheet.png", 16, 16, 0xFFFF0000u);
  for (const char* name : {"walk", "run"})
    AddFile(std::string("anim/") + name + ".xml",
            "<sequence><img name=\"sheet.png\"/><framelist><frame x=\"0\" y=\"0\" w=\"8\" "
            "h=\"8\"/></framelist></sequence>");
  auto walk = Make("{w = 10, h = 10, anim = 'anim/walk'}");
  auto run = Make("{w = 10, h = 10, anim = 'anim/run'}");
  Publish(lua.get(), "walk", *walk);
  Publish(lua.get(), "run", *run);
  EXPECT_EQ(Run("info = walk.GetTextureInfo().anim .. '|' .. run.GetTextureInfo().anim"), "");
  EXPECT_EQ(Global("info"), "anim/walk|anim/run");
  root->RemoveAllChildren();
  scene->assets = nullptr;
}

TEST_F(UISpriteTest, FocusGoesThroughTheSceneInput) {
  auto first = Make("{focus = true}");
  EXPECT_TRUE(first->HasFocus());
  EXPECT_EQ(input.GetFocusNode(), first);
  auto second = Make("{}");
  second->GetFocus();
  EXPECT_FALSE(first->HasFocus());
  EXPECT_TRUE(second->HasFocus());
}

TEST_F(UISpriteTest, OnUpdateRunsWhileItAnswersTrue) {
  ASSERT_EQ(Run("calls = 0 "
                "keep = {update_delay = 100, onupdate = function(self, now, last, start) "
                "  calls = calls + 1 return calls < 3 end} "
                "once = {update_delay = 100, onupdate = function() end} "
                "failing = {update_delay = 100, onupdate = function() error('update failed') end} "
                "never = {onupdate = function() calls = 100 return true end}"),
            "");
  auto make = [&](const char* name) {
    auto sprite = std::static_pointer_cast<VUISprite>(VSceneNode::CreateFromFactory(&VUISprite::Create));
    root->AddChild(sprite);
    lua_getglobal(lua.get(), name);
    sprite->ReadDescription(*VLuaTable::FromStack(lua.get()));
    return sprite;
  };
  auto keep = make("keep");
  auto once = make("once");
  auto failing = make("failing");
  auto never = make("never");
  EXPECT_FALSE(never->IsUpdating(VUISprite::kUpdateName));
  EXPECT_TRUE(keep->IsUpdating(VUISprite::kUpdateName));
  for (int i = 0; i < 5; ++i) Step(100);
  EXPECT_EQ(Global("calls"), "3");
  EXPECT_FALSE(keep->IsUpdating(VUISprite::kUpdateName));
  EXPECT_FALSE(once->IsUpdating(VUISprite::kUpdateName));
  EXPECT_FALSE(failing->IsUpdating(VUISprite::kUpdateName));
  EXPECT_NE(ReadLog().find("update failed"), std::string::npos);
}

// A layer with one scene window, its clock running from 0 from now on.
struct LayerWithWindow {
  LayerWithWindow() {
    layer->AddChild(window);
    layer->SetActive(true);
  }
  VSceneModal::ModalPtr layer = VSceneModal::CreateShared();
  VSceneNode::NodePtr window = VSceneNode::CreateFromFactory(&VSceneWindow::Create);
};

// "onupdate" runs on the node's clock wherever the sprite was made: a
// sprite made outside a layer and put into one is called every delay of the
// layer's clock from the moment it was made, with the layer's times; it
// rests while the layer's clock is paused, and follows the sprite into
// another layer.
TEST_F(UISpriteTest, OnUpdateRunsEveryDelayOfTheNodesClock) {
  LayerWithWindow first;
  Step(1000);  // the layer's clock reads 1000, the platform's 51000
  ASSERT_EQ(Run("calls = {} "
                "timed = {update_delay = 50, onupdate = function(self, now, last, start) "
                "  table.insert(calls, now .. '/' .. last .. '/' .. start) return true end}"),
            "");
  lua_getglobal(lua.get(), "timed");
  const auto table = VLuaTable::FromStack(lua.get());
  auto sprite =
      std::static_pointer_cast<VUISprite>(VSceneNode::CreateFromFactory(&VUISprite::Create));
  sprite->SetSceneContext(scene);
  sprite->ReadDescription(*table);  // made outside any layer
  first.window->AddChild(sprite);
  for (int i = 0; i < 4; ++i) Step(25);
  EXPECT_EQ(Calls(), "1050/50/50 1100/50/100");
  first.layer->SetActive(false);  // covered: the clock stops
  for (int i = 0; i < 4; ++i) Step(25);
  first.layer->SetActive(true);
  Step(50);
  EXPECT_EQ(Calls(), "1050/50/50 1100/50/100 1150/50/150");
  // Into a layer whose clock reads 0: the next call is still one delay
  // after the last, on the new clock.
  LayerWithWindow second;
  Step(20);
  first.window->RemoveChild(sprite);
  second.window->AddChild(sprite);
  Step(30);
  EXPECT_EQ(Calls(), "1050/50/50 1100/50/100 1150/50/150 50/50/200");
}

// A layer closed while a widget it held still runs a timer (a script keeps
// the widget): the timer goes on on the platform time and never reads the
// layer's clock again. Under the address sanitizer a read of the freed
// clock fails the test.
TEST_F(UISpriteTest, ATimerOutlivesItsClosedLayer) {
  ASSERT_EQ(
      Run("calls = 0 "
          "timed = {update_delay = 50, onupdate = function() calls = calls + 1 return true end}"),
      "");
  std::shared_ptr<VUISprite> inWindow;
  std::shared_ptr<VUISprite> takenOut;
  {
    LayerWithWindow closing;
    for (auto* sprite : {&inWindow, &takenOut}) {
      *sprite =
          std::static_pointer_cast<VUISprite>(VSceneNode::CreateFromFactory(&VUISprite::Create));
      (*sprite)->SetSceneContext(scene);
      closing.window->AddChild(*sprite);
      lua_getglobal(lua.get(), "timed");
      (*sprite)->ReadDescription(*VLuaTable::FromStack(lua.get()));
    }
    Step(50);
    EXPECT_EQ(Global("calls"), "2");
    // One sprite leaves the layer before it closes, the other goes with its window.
    closing.window->RemoveChild(takenOut);
  }
  EXPECT_EQ(inWindow->GetUpdateClock(), nullptr);
  EXPECT_EQ(takenOut->GetUpdateClock(), nullptr);
  Step(25);
  Step(25);
  EXPECT_EQ(Global("calls"), "4");
  EXPECT_TRUE(inWindow->IsUpdating(VUISprite::kUpdateName));
}

// A sprite's updates run on its node's clock: paused with its layer's, and
// on the platform's time once the sprite has left the layer, whose clock
// may then be gone.
TEST_F(UISpriteTest, UpdatesFollowTheNodesClockAndLeaveItWithTheNode) {
  ASSERT_EQ(Run("calls = 0"), "");
  auto layerClock = std::make_unique<TClock>();  // paused
  auto layer = std::make_shared<V2DNode>();
  root->AddChild(layer);
  layer->SetUpdateClock(layerClock.get());
  auto sprite = Make("{update_delay = 100, onupdate = function() calls = calls + 1 return true end}", layer);
  ASSERT_TRUE(sprite->IsUpdating(VUISprite::kUpdateName));
  for (int i = 0; i < 3; ++i) Step(100);
  EXPECT_EQ(Global("calls"), "0");

  layer->RemoveChild(sprite);
  layerClock.reset();
  for (int i = 0; i < 3; ++i) Step(100);
  EXPECT_NE(Global("calls"), "0");
}

}  // namespace
