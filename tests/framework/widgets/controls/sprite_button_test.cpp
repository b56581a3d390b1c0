#include "framework/widgets/controls/sprite_button.h"

#include <gtest/gtest.h>

#include "../controls_fixture.h"
#include "framework/widgets/controls/radio_button_group.h"

namespace {

// A button's states as background colours, so that a test reads which
// state is shown; its sounds are named after their events.
const char* const kStates =
    "StateBlock{ { state = 'default' }, { state = 'over' }, { state = 'down' }, { state = "
    "'disabled' },"
    "            { state = 'on' }, { state = 'on_over' } },"
    "sounds = { over = 'snd_over', leave = 'snd_leave', down = 'snd_down', up = 'snd_up' },";

std::string Button(const std::string& name, int x, int y, const std::string& extra) {
  return "SpriteButton{ name = '" + name + "', x = " + std::to_string(x) +
         ", y = " + std::to_string(y) + ", w = 60, h = 30, opacity = 0, " + kStates + extra + " },";
}

class SpriteButtonTest : public ControlsTest {
 protected:
  std::string State(const std::string& name) {
    return Find<VSpriteButton>(name)->GetCurrentState().CStr();
  }
};

TEST_F(SpriteButtonTest, PressAndReleaseInsideAndOutside) {
  Declare(Button("b", 100, 100, "command = function(b) gCommands = (gCommands or 0) + 1 end"));
  auto button = Find<VSpriteButton>("b");
  ASSERT_TRUE(button);
  EXPECT_EQ(State("b"), "default");

  Move(100, 100);
  EXPECT_EQ(State("b"), "over");
  EXPECT_EQ(Played(), "snd_over");
  Press(100, 100);
  EXPECT_EQ(State("b"), "down");
  Release(105, 102);
  EXPECT_EQ(State("b"), "over");
  EXPECT_EQ(Played(), "snd_down snd_up");
  EXPECT_EQ(Global("gCommands"), "1");

  // Pressed, dragged off and released outside: no click, no command.
  Press(100, 100);
  Move(200, 200);
  EXPECT_EQ(State("b"), "down");
  Release(200, 200);
  EXPECT_EQ(State("b"), "default");
  EXPECT_EQ(Played(), "snd_down snd_up");
  EXPECT_EQ(Global("gCommands"), "1");
}

TEST_F(SpriteButtonTest, DisabledButtonShowsItselfAndIgnoresThePointer) {
  Declare(Button("b", 100, 100,
                 "disabled = true, onclick = function() gClicked = true end,"
                 "command = function(b) gCommands = (gCommands or 0) + 1 end"));
  EXPECT_EQ(State("b"), "disabled");
  Click(100, 100);
  EXPECT_EQ(State("b"), "disabled");
  EXPECT_EQ(Played(), "");
  EXPECT_EQ(Global("gCommands"), "nil");
  EXPECT_EQ(Global("gClicked"), "nil");
  auto button = Find<VSpriteButton>("b");
  Publish(L(), "gButton", *button);
  EXPECT_EQ(Run("gButton.Click() assert(gButton.IsDisabled())"), "");
  EXPECT_EQ(Global("gCommands"), "nil");
  // Enabled while the pointer rests on it: "over" at once.
  EXPECT_EQ(Run("gButton.SetDisabled(false)"), "");
  EXPECT_EQ(State("b"), "over");
  Press(100, 100);
  Release(100, 100);
  EXPECT_EQ(Global("gCommands"), "1");
  EXPECT_EQ(Global("gClicked"), "true");
}

TEST_F(SpriteButtonTest, ToggleButtonFlipsWithEachClick) {
  Declare(Button("t", 100, 100,
                 "type = 1, command = function(b) gCommands = (gCommands or 0) + 1 end"));
  auto button = Find<VSpriteButton>("t");
  Click(100, 100);
  EXPECT_TRUE(button->IsToggled());
  EXPECT_EQ(State("t"), "on_over");
  Move(250, 200);
  EXPECT_EQ(State("t"), "on");
  Click(100, 100);
  EXPECT_FALSE(button->IsToggled());
  EXPECT_EQ(State("t"), "over");
  EXPECT_EQ(Global("gCommands"), "2");
}

TEST_F(SpriteButtonTest, MissingStatesFallBack) {
  Declare("SpriteButton{ name = 'b', x = 100, y = 100, w = 60, h = 30, opacity = 0, type = 1, "
          "toggled = true,"
          "  sounds = { over = 'snd_over' },"
          "  StateBlock{ { state = 'default' }, { state = 'on' } } },");
  EXPECT_EQ(State("b"), "on");
  Move(100, 100);
  EXPECT_EQ(State("b"), "on");  // no "on_over"
  Press(100, 100);
  Release(100, 100);
  EXPECT_EQ(Played(), "snd_over");  // no "down" or "up" entry: nothing
}

TEST_F(SpriteButtonTest, RadioGroupKeepsOneButtonOn) {
  Declare("BeginRadioGroup()," +
          Button("r1", 40, 40, "type = 2, command = function(b) gLast = b.GetName() end") +
          Button("r2", 120, 40, "type = 2, command = function(b) gLast = b.GetName() end") +
          Button("r3", 200, 40, "type = 2") + Button("plain", 40, 120, "") + "EndRadioGroup()," +
          Button("outside", 120, 120, "type = 2"));
  auto r1 = Find<VSpriteButton>("r1");
  auto r2 = Find<VSpriteButton>("r2");
  auto r3 = Find<VSpriteButton>("r3");
  ASSERT_TRUE(r1->GetRadioGroup());
  EXPECT_EQ(r1->GetRadioGroup(), r2->GetRadioGroup());
  EXPECT_EQ(r1->GetRadioGroup(), r3->GetRadioGroup());
  EXPECT_FALSE(Find<VSpriteButton>("plain")->GetRadioGroup());
  EXPECT_FALSE(Find<VSpriteButton>("outside")->GetRadioGroup());

  Click(40, 40);
  Click(120, 40);
  EXPECT_FALSE(r1->IsToggled());
  EXPECT_TRUE(r2->IsToggled());
  EXPECT_FALSE(r3->IsToggled());
  EXPECT_EQ(State("r1"), "default");
  // Clicking the one that is on changes nothing but runs its command.
  ASSERT_EQ(Run("gLast = nil"), "");
  Click(120, 40);
  EXPECT_TRUE(r2->IsToggled());
  EXPECT_EQ(Global("gLast"), "r2");
  // Turning it off from Lua leaves the whole group off.
  Publish(L(), "gR2", *r2);
  EXPECT_EQ(Run("gR2.SetToggled(false)"), "");
  EXPECT_FALSE(r1->IsToggled() || r2->IsToggled() || r3->IsToggled());
}

TEST_F(SpriteButtonTest, AGroupKeepsItsRadioButtonsApartFromTheOpenGroup) {
  // A Group{} opens its own radio frame: a button declared in it does not
  // join the group open around it, and a group begun inside it ends with it.
  Declare("BeginRadioGroup()," + Button("a", 40, 40, "type = 2") + "Group{ " +
          Button("inner", 120, 40, "type = 2") + " BeginRadioGroup()," +
          Button("x", 40, 120, "type = 2") + Button("y", 120, 120, "type = 2") + " }," +
          Button("b", 200, 40, "type = 2") + "EndRadioGroup(),");
  auto a = Find<VSpriteButton>("a");
  ASSERT_TRUE(a->GetRadioGroup());
  EXPECT_EQ(Find<VSpriteButton>("b")->GetRadioGroup(), a->GetRadioGroup());
  EXPECT_FALSE(Find<VSpriteButton>("inner")->GetRadioGroup());
  auto x = Find<VSpriteButton>("x");
  ASSERT_TRUE(x->GetRadioGroup());
  EXPECT_NE(x->GetRadioGroup(), a->GetRadioGroup());
  EXPECT_EQ(Find<VSpriteButton>("y")->GetRadioGroup(), x->GetRadioGroup());
}

TEST_F(SpriteButtonTest, ButtonsToggledInTheirDescriptionStayOnWhenTheyJoin) {
  Declare("BeginRadioGroup()," + Button("a", 40, 40, "type = 2, toggled = true") +
          Button("b", 120, 40, "type = 2, toggled = true") + "EndRadioGroup(),");
  EXPECT_TRUE(Find<VSpriteButton>("a")->IsToggled());
  EXPECT_TRUE(Find<VSpriteButton>("b")->IsToggled());
}

TEST_F(SpriteButtonTest, AGroupLivesWhileOneOfItsButtonsDoes) {
  Declare("BeginRadioGroup()," + Button("a", 40, 40, "type = 2") +
          Button("b", 120, 40, "type = 2") + "EndRadioGroup(),");
  auto a = Find<VSpriteButton>("a");
  std::weak_ptr<VRadioButtonGroup> group = a->GetRadioGroup();
  auto b = Find<VSpriteButton>("b");
  b->GetParent()->RemoveChild(b);
  b.reset();
  RunTasks();
  a->SetToggled(true);  // the member that is gone is skipped
  EXPECT_FALSE(group.expired());
  layer.reset();
  a.reset();
  controller = nullptr;
  sceneServices.reset();  // the controller keeps the nodes it made until the next tick
  manager.reset();
  EXPECT_TRUE(group.expired());
}

TEST_F(SpriteButtonTest, LabelAnchorFollowsTheAlignmentFlags) {
  Declare(
      "SpriteButton{ name = 'b', x = 0, y = 0, w = 101, h = 50, flags = 9, textx = 2, texty = -3,"
      "  label = '#Go' },");
  auto button = Find<VSpriteButton>("b");
  button->SetRegPosition(true, 0.0f, 0.0f);
  const TVec2 anchor = button->LabelAnchor();
  EXPECT_EQ(anchor.x, 52.0f);
  EXPECT_EQ(anchor.y, 47.0f);
  EXPECT_EQ(button->GetText(), TString("Go"));
}

// A state's label offset shows while the state does: the label of a button
// whose "down" state lowers it goes back to where the button's own
// description puts it once the button is released, also when the release
// comes with no place (a layer opened over the held button).
TEST_F(SpriteButtonTest, AStatesLabelOffsetLastsOnlyWhileTheStateShows) {
  Declare("SpriteButton{ name = 'b', x = 100, y = 100, w = 60, h = 30, opacity = 0, texty = 2,"
          "  StateBlock{ { state = 'default' }, { state = 'over', textx = -1 },"
          "              { state = 'down', texty = 5 } } },");
  auto button = Find<VSpriteButton>("b");
  const auto offset = [&] {
    return std::to_string(int(button->GetLabelOffset().x)) + "," +
           std::to_string(int(button->GetLabelOffset().y));
  };
  EXPECT_EQ(offset(), "0,2");
  Move(100, 100);
  EXPECT_EQ(offset(), "-1,2");
  Press(100, 100);
  EXPECT_EQ(offset(), "0,5");
  Release(100, 100);
  EXPECT_EQ(offset(), "-1,2");
  Move(300, 300);
  EXPECT_EQ(offset(), "0,2");
  Press(100, 100);
  EXPECT_EQ(offset(), "0,5");
  button->HandleEvent(VSceneEvent(SceneEventType::kMouseLeave), VDrawSpec(), true);
  VSceneEvent up(SceneEventType::kMouseUp);
  up.x = up.y = kNoScenePosition;
  button->HandleEvent(up, VDrawSpec(), true);
  EXPECT_EQ(State("b"), "default");
  EXPECT_EQ(offset(), "0,2");
}

TEST_F(SpriteButtonTest, ACommandErrorDoesNotStopTheClick) {
  Declare(Button("b", 100, 100, "type = 1, command = function() error('broken') end"));
  Click(100, 100);
  EXPECT_TRUE(Find<VSpriteButton>("b")->IsToggled());
}

TEST_F(SpriteButtonTest, WrongKindsOfKeysFallBackToTheStyle) {
  Declare("SetStyle{ w = 80, type = 1, textx = 4 },"
          "SpriteButton{ name = 'b', w = 'wide', type = 'toggle', textx = {} },");
  auto button = Find<VSpriteButton>("b");
  EXPECT_EQ(button->GetWidth(), 80);
  EXPECT_EQ(button->GetType(), ButtonType::kToggle);
  EXPECT_EQ(button->GetLabelOffset().x, 4.0f);
}

}  // namespace
