/*
 * Checks a text label: its size, its registration point, the polling of a function or a stored
 * value for its text, and the pixels it draws. Labels are built from Lua tables given as strings;
 * a label text that starts with "#" is shown as it stands, while other text can be a key in the
 * string table. Polling moves on when a test calls Step and textures are rendered when it calls
 * RunTasks, so the test decides when each happens.
 */
#include "framework/widgets/text/sprite_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "../widget_fixture.h"
#include "core/render/sprites/text_sprite.h"
#include "framework/core/services/hadex.h"
#include "framework/widgets/text/label_reset_spider.h"
#include "framework/widgets/widget_node_types.h"

namespace {

// Make gives a label no Lua name, so a test that scripts one has to call Publish itself.
class SpriteTextTest : public WidgetTest {
 protected:
  void TearDown() override {
    lua_setgcthreshold(lua.get(), 0);
    WidgetTest::TearDown();
  }
  // A label under `parent` (the root by default), read and added to the scene.
  std::shared_ptr<VSpriteText> Make(const std::string& description, const VSceneNode::NodePtr& parent = nullptr) {
    auto label = VSpriteText::CastFrom(VSceneNode::CreateFromFactory(&VSpriteText::Create));
    (parent ? parent : root)->AddChild(label);
    const auto table = Table(lua.get(), description);
    label->ReadDescription(*table);
    label->OnAddedToScene(*table);
    return label;
  }
  std::string Run(const std::string& text) { return RunLua(lua.get(), text); }
  std::string Global(const char* name) { return LuaGlobal(lua.get(), name); }
  static std::string Text(const VSpriteText& label) { return label.GetText().CStr(); }

  // The box around every pixel that is not black, as left, top, right, bottom.
  TRect InkBox() {
    const auto& back = renderer->Display().Context().GetBackBuffer();
    const std::vector<uint32_t> pixels = back->ReadArgb();
    const auto width = static_cast<int32_t>(back->Width());
    // Starts inside out, with left and top beyond the picture. If no pixel is lit it stays so, and
    // a check that left is less than right fails.
    TRect box(width, 1 << 20, 0, 0);
    for (size_t i = 0; i < pixels.size(); ++i) {
      if ((pixels[i] & 0xFFFFFFu) == 0) continue;
      const auto x = static_cast<int32_t>(i % static_cast<size_t>(width));
      const auto y = static_cast<int32_t>(i / static_cast<size_t>(width));
      box.left = std::min(box.left, x);
      box.top = std::min(box.top, y);
      // Right and bottom lie one past the last lit pixel, so right - left is the width.
      box.right = std::max(box.right, x + 1);
      box.bottom = std::max(box.bottom, y + 1);
    }
    return box;
  }

  LuaWorld lua;
};

TEST_F(SpriteTextTest, SizeFollowsTheTextWhenAsked) {
  ASSERT_EQ(Run("sizes = ''"), "");
  auto label = Make("{autosize = true, w = 30, h = 20, font = {'', 16}, label = '#Hi', "
                    "onsizechanged = function(self, w, h) sizes = sizes .. w .. 'x' .. h .. ';' end}");
  // Two widths are in play: the text wraps at the given 30, while the node's own width follows the
  // result.
  EXPECT_EQ(label->GetTextWidth(), 30);
  EXPECT_EQ(label->GetWidth(), label->GetBoundsWidth());
  const int32_t oneLine = label->GetHeight();
  label->SetText("A much longer text");  // wraps in the box of 30
  EXPECT_EQ(label->GetWidth(), label->GetBoundsWidth());
  EXPECT_EQ(label->GetHeight(), label->GetBoundsHeight());
  EXPECT_GT(label->GetHeight(), oneLine);
  EXPECT_EQ(label->GetTextWidth(), 30);  // the text box keeps its size
  EXPECT_NE(Global("sizes"), "");

  auto tall = Make("{autoheight = true, w = 60, h = 5, font = {'', 16}, label = '#Hi'}");
  tall->SetText("Line one\nLine two");
  EXPECT_EQ(tall->GetWidth(), 60);
  EXPECT_EQ(tall->GetHeight(), tall->GetBoundsHeight());
  EXPECT_GT(tall->GetHeight(), 5);

  // Bounds include the node's own scale.
  auto scaled = Make("{w = 200, h = 100, font = {'', 16}, label = '#Scaled'}");
  const int32_t plain = scaled->GetBoundsWidth();
  scaled->SetScale(2, 2);
  EXPECT_NEAR(scaled->GetBoundsWidth(), 2 * plain, 2);
}

TEST_F(SpriteTextTest, FlagsPlaceTheRegistrationPoint) {
  struct Case {
    int32_t flags;
    bool centreSet;
    float x, y;
  };
  // On a label of 101 by 40, flag 1 halves the width (101 / 2 gives 50), 4 halves the height, and
  // 2 with 8 takes both in full. 5 joins 1 and 4 and sets no point, so its x and y are not
  // compared.
  const Case cases[] = {{5, false, 0, 0}, {0, true, 0, 0}, {2 | 8, true, 101, 40}, {1, true, 50, 0}, {4, true, 0, 20}};
  for (const Case& c : cases) {
    auto label = Make("{w = 101, h = 40}");
    label->SetFlags(c.flags);
    EXPECT_EQ(label->DrawSpec().HasFlag(DrawFlag::kCenter), c.centreSet) << c.flags;
    if (c.centreSet) {
      EXPECT_FLOAT_EQ(label->DrawSpec().centre.x, c.x) << c.flags;
      EXPECT_FLOAT_EQ(label->DrawSpec().centre.y, c.y) << c.flags;
    }
  }
}

TEST_F(SpriteTextTest, MonitorPollsAFunctionOrAValue) {
  ASSERT_EQ(Run("calls = 0 value = 7 "
                "function count() calls = calls + 1 return value end"),
            "");
  // The table refers to the function itself, so count must be defined first. No delay is given,
  // and each step of 100 makes one call.
  auto label = Make("{w = 100, h = 20, monitor = count}");
  Publish(lua.get(), "label", *label);
  EXPECT_TRUE(label->IsMonitoring());
  Step(100);
  Step(100);
  EXPECT_EQ(Global("calls"), "2");
  EXPECT_EQ(Text(*label), "7");

  // The delay loses its fraction: 250.9 polls at 250, so 249 is too early and one more is enough.
  ASSERT_EQ(Run("calls = 0 label.SetMonitor(count, 250.9)"), "");
  Step(249);
  EXPECT_EQ(Global("calls"), "0");
  Step(1);
  EXPECT_EQ(Global("calls"), "1");

  ASSERT_EQ(Run("value = nil"), "");
  Step(250);
  EXPECT_EQ(Text(*label), VSpriteText::kNoValueText);
  EXPECT_TRUE(label->IsMonitoring());  // a nil result keeps polling

  ASSERT_EQ(Run("label.SetMonitor(nil)"), "");
  EXPECT_FALSE(label->IsMonitoring());
  // A failing function falls back to the value name, which is empty.
  ASSERT_EQ(Run("label.SetText('x') label.SetMonitor(function() error('monitor broke') end)"), "");
  Step(100);
  EXPECT_EQ(Text(*label), VSpriteText::kNoValueText);
  EXPECT_FALSE(label->IsMonitoring());
  EXPECT_NE(ReadLog().find("monitor broke"), std::string::npos);
  // A value name without a value store has nothing to show either.
  ASSERT_EQ(Run("label.SetText('x') label.SetMonitor('qev.score')"), "");
  // Monitoring starts all the same; it is the first poll, finding no store, that ends it.
  EXPECT_TRUE(label->IsMonitoring());
  Step(100);
  EXPECT_EQ(Text(*label), VSpriteText::kNoValueText);
  EXPECT_FALSE(label->IsMonitoring());
}

TEST_F(SpriteTextTest, DrawsOnlyItsTextAtItsOffset) {
  auto label = Make("{w = 120, h = 40, font = {'', 24, {1, 1, 1, 1}}, bgcolor = {1, 0, 0, 1}, "
                    "border = {{0, 1, 0, 1}, 3}, label = '#Text'}");
  label->SetPositionXY(160, 120);
  DrawScene();
  const TRect plain = InkBox();
  ASSERT_LT(plain.left, plain.right);
  // This point is 2 pixels inside the corner of the 120 by 40 box centred at 160, 120.
  EXPECT_EQ(Rgb(160 - 58, 120 - 18), 0u);  // neither background nor border

  // Drawn directly or through a texture, the text must land in the same place, 5 right of and 3
  // above the plain label.
  for (const char* description : {"{offset = {5, -3}, w = 120, h = 40, font = {'', 24, {1, 1, 1, 1}}, label = '#Text'}",
                                   "{offset = {5, -3}, w = 120, h = 40, font = {'', 24, {1, 1, 1, 1}}, label = '#Text', "
                                   "rendertotexture = true}"}) {
    // The earlier label has to go, or its ink would be measured too.
    root->RemoveAllChildren();
    auto moved = Make(description);
    moved->SetPositionXY(160, 120);
    RunTasks();  // renders the texture when asked
    renderer->FillRect(TRect(0, 0, 320, 240), TColorF(0, 0, 0, 1));
    DrawScene();
    const TRect box = InkBox();
    EXPECT_NEAR(box.left, plain.left + 5, 1) << description;
    EXPECT_NEAR(box.top, plain.top - 3, 1) << description;
    EXPECT_NEAR(box.right - box.left, plain.right - plain.left, 2) << description;
  }
}

TEST_F(SpriteTextTest, LabelResetLooksLabelsUpAgain) {
  strings.texts["title"] = "Start";
  auto panel = VSceneNode::CreateFromFactory(&VUISprite::Create);
  root->AddChild(panel);
  auto byLabel = Make("{label = 'title'}", panel);
  auto literal = Make("{label = '#fixed'}", panel);
  // Changed after both labels were read, so the walk below is what brings in the new text.
  strings.texts["title"] = "Begin";
  root->ForEachDescendant(*VLabelResetSpider::CreateShared(), -1);
  EXPECT_EQ(Text(*byLabel), "Begin");
  EXPECT_EQ(Text(*literal), "fixed");
  EXPECT_TRUE(VLabelResetSpider::CreateShared()->IsKindOf(VSceneSpider::TypeId()));
  EXPECT_EQ(VLabelResetSpider::AsSpriteText(panel), nullptr);

  std::map<std::string, VSceneNode::Factory> types;
  RegisterWidgetNodeTypes([&](const std::string& name, VSceneNode::Factory factory) { types[name] = factory; });
  // Looking up a name that was not registered adds a null entry, so the comparison fails without a
  // crash.
  EXPECT_EQ(types["SpriteText"], &VSpriteText::Create);
  EXPECT_EQ(types["UISprite"], &VUISprite::Create);
}

}  // namespace

// A core object whose value store the label polls.
class MonitoredValueTest : public SpriteTextTest {
 protected:
  void SetUp() override {
    SpriteTextTest::SetUp();
    hadex = std::make_unique<Hadex>(platform, mainScene, &strings);
    scene->core = hadex.get();
  }
  void TearDown() override {
    // The scene lets go of the core object before that is destroyed; the base teardown comes last.
    scene->core = nullptr;
    hadex.reset();
    mainScene.script.reset();
    SpriteTextTest::TearDown();
  }
  // Declared before hadex, which is built from it, so it is also destroyed after it.
  RecordingSceneManager mainScene{tasks};
  std::unique_ptr<Hadex> hadex;
};

TEST_F(MonitoredValueTest, AValueShownAsTypedOnceItExists) {
  auto label = Make("{w = 200, h = 30, monitor = 'player.name', delay = 50}");
  Step(50);
  EXPECT_EQ(Text(*label), VSpriteText::kNoValueText);
  EXPECT_TRUE(label->IsMonitoring());  // a missing value keeps polling

  // Runs in the core object's own Lua state, not in the fixture's. The four backslashes become two
  // in the Lua source and one in the value, which is Ann<b>\.
  ASSERT_EQ(RunLua(hadex->GetMainState(),
                   "MakeValues{ ValueGroup{ name = 'player', StringValue{ name = 'name', value = 'Ann<b>\\\\' } } }"),
            "");
  Step(50);
  EXPECT_EQ(Text(*label), "Ann<b>\\");
  // Shown as typed: the layout gets the "<" and "\" escaped, and measures
  // every character of them.
  EXPECT_EQ(label->GetTextSprite()->GetText(), TString("Ann\\<b>\\\\"));
  auto typed = Make("{w = 200, h = 30}");
  typed->SetText("Ann<b>");
  // Here <b> is read as a tag and takes no width, so this text measures narrower than the one
  // shown as typed.
  EXPECT_GT(label->GetBoundsWidth(), typed->GetBoundsWidth());
  // A script's own text keeps its markup.
}

TEST_F(SpriteTextTest, LineHeightZeroNeverDividesByZero) {
  auto label = Make("{w = 100, h = 40, fit = true, rendertotexture = true, font = {'', 0}, label = '#Zero'}");
  Publish(lua.get(), "label", *label);
  // Heights of zero and below have to pass through layout, fitting, texture and drawing. The
  // getter returns -3 as given, not raised to a usable height.
  ASSERT_EQ(Run("label.SetLineHeight(0) label.SetText('Still zero') label.SetLineHeight(-3)"), "");
  RunTasks();
  DrawScene();
  EXPECT_EQ(label->GetLineHeight(), -3);
}

TEST_F(SpriteTextTest, TextKeysOfTheWrongKindKeepTheirDefaults) {
  // A string for flags, a number for fit and a table for padding are passed over one by one, and
  // the label after them is still read.
  auto label = Make("{w = 100, h = 40, flags = 'left', fit = 1, padding = {}, label = 7}");
  EXPECT_EQ(label->GetFlags(), ITextRenderable::kDefaultFlags);
  EXPECT_FALSE(label->IsFit());
  EXPECT_EQ(label->GetLinePadding(), 0);
  EXPECT_EQ(Text(*label), "7");  // a number reads as text
}
