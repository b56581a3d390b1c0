/*
 * Checks how a slider turns its value into a knob position and width, and how drags, track
 * presses, buttons and Lua calls turn back into values. DeclareSlider builds the slider with a Lua
 * handler that appends each reported value to the global gChanges. Changes reads that log and
 * empties it, so its calls split a test into stages. Pointer coordinates are absolute, while knob
 * positions count from the slider's corner at (20, 100).
 */
#include "framework/widgets/controls/sprite_slider.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "../controls_fixture.h"
#include "framework/widgets/controls/sprite_button.h"

namespace {

class SpriteSliderTest : public ControlsTest {
 protected:
  std::shared_ptr<VSpriteSlider> Slider() { return Find<VSpriteSlider>("slider"); }
  // The slider's changes as Lua saw them.
  std::string Changes() {
    const std::string seen = Global("gChanges");
    // Emptied on each read, so the next call returns only what was reported since.
    EXPECT_EQ(Run("gChanges = ''"), "");
    return seen;
  }
  // A slider at (20, 100), 200 x 20, with the keys given and a knob child.
  void DeclareSlider(const std::string& keys,
                     const std::string& knob = "UISprite{ name = 'knob', w = 10, h = 20, "
                                               "hittestself = true, opacity = 0 },") {
    // Must be set before the declaration, because the handler concatenates onto it.
    ASSERT_EQ(Run("gChanges = ''"), "");
    Declare(
        "SpriteSlider{ name = 'slider', x = 20, y = 100, w = 200, h = 20, " + keys +
        " onsliderchanged = function(s, v) gChanges = gChanges .. string.format('%.2f ', v) end, " +
        knob + " },");
    ASSERT_TRUE(Slider());
  }
};

TEST_F(SpriteSliderTest, KnobPositionsAndSizes) {
  // The knob's centre is at margin + value * travel: 10 + 0.25 * 180 = 55. As a scrollbar the knob
  // takes page * track = 0.5 * 180 = 90, which leaves 90 of travel: 10 + 45 + 0.25 * 90 = 77.5. In
  // the third case "margin" wins over margin1 and margin2: 200 - 5 = 195. knobx and knoby are
  // added last.
  struct Case {
    const char* keys;
    float x, y;
    int32_t knobWidth;
  } const cases[] = {
      {"margin1 = 10, margin2 = 10, value = 0.25,", 55.0f, 10.0f, 10},
      {"margin = 10, value = 0.25, scrollbar = true, page = 0.5,", 77.5f, 10.0f, 90},
      {"margin = 5, margin1 = 30, margin2 = 30, value = 1,", 195.0f, 10.0f, 10},
      {"margin1 = 10, margin2 = 10, value = 0.25, knobx = 3, knoby = -2,", 58.0f, 8.0f, 10},
  };
  for (const Case& c : cases) {
    DeclareSlider(c.keys);
    const auto knob = Slider()->GetKnob();
    ASSERT_TRUE(knob) << c.keys;
    EXPECT_EQ(knob->GetPosition().x, c.x) << c.keys;
    EXPECT_EQ(knob->GetPosition().y, c.y) << c.keys;
    EXPECT_EQ(knob->GetWidth(), c.knobWidth) << c.keys;
    EXPECT_EQ(Changes(), "") << c.keys;  // the first value fires nothing
    // The next case declares a slider of the same name, so this one has to leave the scene first.
    Slider()->GetParent()->RemoveChild(Slider());
  }
}

TEST_F(SpriteSliderTest, ValuesAreClampedAndChangesNotified) {
  DeclareSlider("");
  Publish(L(), "gSlider", *Slider());
  EXPECT_EQ(Run("gSlider.SetValue(1.5, true) gSlider.SetValue(1, true) gSlider.SetValue(-0.2, true)"
                "gSlider.SetValue(0.5) assert(gSlider.GetValue() == 0.5)"),
            "");
  // Two entries for four calls: the second call leaves the value at 1, and the last one doesn't
  // ask to notify.
  EXPECT_EQ(Changes(), "1.00 0.00 ");
  // The script reference names the event SetValue fires when asked to.
  std::stringstream reference;
  reference << std::ifstream(ENGINE_SOURCE_DIR "/docs/script-reference.md").rdbuf();
  const std::string text = reference.str();
  const size_t entry =
      text.find("- `SetValue(value: number, [notify: boolean])", text.find("### SpriteSlider"));
  // Also fails if the file can't be read or the section heading is gone, since both searches then
  // end in npos.
  ASSERT_NE(entry, std::string::npos);
  const std::string line = text.substr(entry, text.find('\n', entry) - entry);
  EXPECT_NE(line.find("\"onsliderchanged\""), std::string::npos) << line;
  EXPECT_EQ(line.find("onvaluechanged"), std::string::npos) << line;
  EXPECT_EQ(Run("gSlider.SetPageSize(0.05)"), "");
  EXPECT_FLOAT_EQ(Slider()->GetPage(), 0.1f);
  EXPECT_EQ(Run("gSlider.SetPageSize(2) gSlider.PageDown() gSlider.TickUp()"), "");
  EXPECT_FLOAT_EQ(Slider()->GetPage(), 1.0f);
  // PageDown from 0.5 by a page of 1 stops at 0, then TickUp adds 0.05.
  EXPECT_EQ(Changes(), "0.00 0.05 ");
}

TEST_F(SpriteSliderTest, DescriptionPageIsStoredUnclamped) {
  DeclareSlider("page = 0,");
  EXPECT_EQ(Slider()->GetPage(), 0.0f);
}

TEST_F(SpriteSliderTest, DraggedKnobFollowsThePointerWithoutDrifting) {
  DeclareSlider("knobx = 6,");
  // The knob's centre: slider origin 20 + value 0 + offset 6.
  Move(26, 110);
  Press(26, 110);
  Move(66, 110);
  // The pointer went 40 of the 200 units of travel; the offset of 6 cancels out because the press
  // was on the knob's centre.
  EXPECT_FLOAT_EQ(Slider()->GetValue(), 0.2f);
  Move(86, 110);
  Move(86, 110);
  EXPECT_FLOAT_EQ(Slider()->GetValue(), 0.3f);
  EXPECT_FLOAT_EQ(Slider()->GetKnob()->GetAbsPosition().x, 86.0f);
  Release(86, 110);
  // The repeated move to 86 leaves the value unchanged and adds no entry.
  EXPECT_EQ(Changes(), "0.20 0.30 ");
}

TEST_F(SpriteSliderTest, TrackPressesJumpOrStepByPages) {
  DeclareSlider("");
  Click(120, 105);  // the middle of the track
  EXPECT_FLOAT_EQ(Slider()->GetValue(), 0.5f);
  Slider()->GetParent()->RemoveChild(Slider());
  DeclareSlider("scrollbar = true, page = 0.25,");
  // Beyond the knob, so the value goes up by one page instead of jumping to the pointer.
  Click(200, 110);
  EXPECT_FLOAT_EQ(Slider()->GetValue(), 0.25f);
  Click(30, 110);
  EXPECT_FLOAT_EQ(Slider()->GetValue(), 0.0f);
}

TEST_F(SpriteSliderTest, ScrollbarWithAWholePageAndASliderWithoutWidthNeverDivideByZero) {
  DeclareSlider("scrollbar = true, page = 1,");
  // A whole page leaves the knob no travel, so the value snaps to an end: 1 past the middle of the
  // track, otherwise 0.
  Slider()->SetValueFromKnob(TVec2(150.0f, 10.0f));
  EXPECT_EQ(Slider()->GetValue(), 1.0f);
  Slider()->SetValueFromKnob(TVec2(100.0f, 10.0f));  // the exact middle
  EXPECT_EQ(Slider()->GetValue(), 0.0f);
  Slider()->SetSize(0, 20);
  Slider()->SetValueFromKnob(TVec2(5.0f, 10.0f));
  EXPECT_EQ(Slider()->GetValue(), 1.0f);
  Slider()->SetPageSize(0.5f);
  EXPECT_EQ(Slider()->GetKnob()->GetWidth(), 0);
}

TEST_F(SpriteSliderTest, HeldButtonsRepeatTicksAfterTheDelay) {
  DeclareSlider("value = 0.5,",
                "SpriteButton{ name = 'down', x = -10, y = 10, w = 20, h = 20, opacity = 0 },"
                "SpriteButton{ name = 'up', x = 210, y = 10, w = 20, h = 20, opacity = 0 },");
  // A short click steps a page (1 by default).
  Click(230, 110);
  EXPECT_EQ(Changes(), "1.00 ");
  // Held for a second: ticks from the first down-tick past 500 ms, at most
  // one per down-tick and none closer than 80 ms; the release adds no page.
  Move(10, 110);
  Press(10, 110);
  // 62 down-ticks of 16 ms make 992 ms, which leaves room for six steps of 0.05 after the delay.
  for (int i = 0; i < 1000 / 16; ++i) Input().OnDownTick(16);
  Release(10, 110);
  const std::string changes = Changes();
  EXPECT_EQ(changes, "0.95 0.90 0.85 0.80 0.75 0.70 ");
}

TEST_F(SpriteSliderTest, KnobMadeFromAStateBlock) {
  DeclareSlider("", "StateBlock{ name = 'knob', w = 12, h = 12, { state = 'default' } },");
  // The state block becomes a button that takes its name and shows the block's "default" state.
  const auto knob = VSpriteButton::CastFrom(Slider()->GetKnob());
  ASSERT_TRUE(knob);
  EXPECT_EQ(knob->GetName(), "knob");
  EXPECT_EQ(knob->GetCurrentBlock(), TString("knob"));
  EXPECT_EQ(knob->GetCurrentState(), TString("default"));
}

}  // namespace
