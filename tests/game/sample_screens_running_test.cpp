// The sample's screens as a player meets them, on the memory backends with
// real input events: the options' full-screen button follows the display
// however it changed, and a new player starts from the options of the one
// before; the players panel keeps a typed name inside its box and refuses
// one that would show as nothing; the room's hint line shows whole for
// every choice, and the garden's caption follows the lantern.
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "core/app/platform_impl.h"
#include "framework/editor/scene_editor.h"
#include "framework/scene/controller/scene_controller.h"
#include "game/hidden_object/hog_game.h"
#include "host/display/memory/memory_presenter.h"
#include "host/window/input_messages.h"
#include "lua/lauxlib.h"
#include "lua/lua.h"
#include "running_game_fixture.h"

namespace {

// What the frame shows: the options panel dims the title and shows its blue
// "Back" low in the middle; the players panel's name box is white.
bool OptionsPanelShown(TPlatformImpl& impl) {
  return (FramePixel(impl, 100, 100) & 0xFF) < 70 && (FramePixel(impl, 320, 500) & 0xFF) > 150;
}
// (Read below the text, which may fill the box.)
bool NamePanelShown(TPlatformImpl& impl) { return FramePixel(impl, 90, 282) == 0xFFFFFF; }

// Pixels of the name box's dark text colour in a rectangle of the frame.
int NameTextPixels(TPlatformImpl& impl, uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1) {
  return CountPixels(impl, x0, y0, x1, y1, [](uint32_t r, uint32_t g, uint32_t b) {
    return r < 45 && g < 45 && b < 90 && b > r + 20;
  });
}

// The room's line on hints: "<lines> <text width> <left> <right>", its box
// centred on its position.
std::string HintLine() {
  return AskTheGame("local n = scene.GetNode('hog_room', 'hintkey') local p = n.GetPosition() "
                    "local w = n.GetWidth() "
                    "return n.GetLineCount() .. ' ' .. n.GetTextWidth() .. ' ' .. (p.x - w / 2) .. "
                    "' ' .. (p.x + w / 2)");
}

std::function<void(TPlatformImpl&)> Click(int32_t x, int32_t y) {
  return [x, y](TPlatformImpl& impl) { PostClick(impl, x, y); };
}

// Types the text (UTF-8) as character messages, then Return.
std::function<void(TPlatformImpl&)> TypeAndReturn(std::string text) {
  return [text](TPlatformImpl& impl) {
    for (const auto& message : host::window::CharacterMessages(impl.MainWindow(), text))
      impl.Windows().PostInput(message);
    PostKey(impl, 0x0D);
  };
}

class SampleScreensTest : public RunningGameTest {
 protected:
  SampleScreensTest() : RunningGameTest("sample-screens") {}
};

// Alt+Enter while the options are open turns the full-screen button's label
// at once, and the button then switches the other way. A player made next
// starts with the levels and the hint choice the player before had chosen.
TEST_F(SampleScreensTest, OptionsFollowTheDisplayAndANewPlayerStartsFromTheOptionsBefore) {
  constexpr int32_t kMusicQuarter = 190 + 14 + (420 - 28) / 4;
  const auto labelSays = [](const char* text) {
    return [text](TPlatformImpl& impl) {
      return OptionsPanelShown(impl) && NodeText("options", "fullscreen") == text;
    };
  };
  const auto boLit = [](TPlatformImpl& impl) {
    return NamePanelShown(impl) && PlayerRowLit(impl, 1);
  };
  size_t reached = 0;
  const std::vector<Step> steps = {
      {TitleMenuShown, Click(400, 415)},               // Options
      {OptionsPanelShown, Click(530, 378)},            // Hints: Never
      {OptionsPanelShown, Click(kMusicQuarter, 199)},  // music at a quarter
      {labelSays("Full screen: off"), [](TPlatformImpl& impl) { PostAltKey(impl, 0x0D); }},
      {labelSays("Full screen: on"), Click(400, 440)},   // the button: back to a window
      {labelSays("Full screen: off"), Click(400, 500)},  // Back
      {TitleMenuShown, Click(400, 535)},                 // Players
      {NamePanelShown, TypeAndReturn("Bo")},
      {boLit, Click(310, 440)},              // Back
      {TitleMenuShown, Click(400, 415)},     // Options, Bo's
      {OptionsPanelShown, Click(400, 500)},  // Back
      {TitleMenuShown, Click(400, 475)},     // Quit
  };
  const std::string printed = PlaySteps(steps, "options-display", &reached);
  EXPECT_EQ(reached, steps.size()) << printed;
  ExpectNotesInOrder(printed, {"options shown: music 75, sound 75, hints often", "hints never",
                               "music level 25", "options full screen on", "full screen off",
                               "options full screen off", "options closed", "player Bo",
                               "options shown: music 25, sound 75, hints never", "menu quit"});
}

// A name of wide letters stops where the box ends: the typed text keeps a
// margin from the box's left edge and nothing of it lies beyond its right
// edge. A name of characters the font has no letters for is refused with a
// word under the box, and no player is made.
TEST_F(SampleScreensTest, TheNameBoxKeepsANameInsideAndRefusesOneThatWouldShowAsNothing) {
  int beyond = -1, inMargin = -1;
  std::string typed;
  const auto measure = [&](TPlatformImpl& impl) {
    typed = NodeText("players", "namebox");
    // The box is 80 to 380 across, 250 to 286 down, with a border of 2;
    // the list's panel begins at 410.
    beyond = NameTextPixels(impl, 383, 252, 405, 285);
    inMargin = NameTextPixels(impl, 83, 253, 89, 284);
    PostKey(impl, 0x0D);
  };
  const auto sixteenWide = [](TPlatformImpl& impl) {
    for (int i = 0; i < 16; ++i) PostKey(impl, 'W', 'W');
  };
  const auto clearAndTypeNothing = [](TPlatformImpl& impl) {
    for (int i = 0; i < 16; ++i) PostKey(impl, 0x08);
    TypeAndReturn("\xE6\xBC\xA2\xE5\xAD\x97\xF0\x9F\x98\x80")(impl);  // two CJK letters, an emoji
  };
  const auto warned = [](TPlatformImpl& impl) {
    return NamePanelShown(impl) &&
           NodeText("players", "namewarning") == "The game cannot show that name.";
  };
  size_t reached = 0;
  const std::vector<Step> steps = {
      {TitleMenuShown, Click(400, 535)},      // Players
      {NamePanelShown, sixteenWide},          // sixteen W
      {NamePanelShown, measure},              // then Return
      {NamePanelShown, clearAndTypeNothing},  // then Return
      {warned, Click(310, 440)},              // Back
      {TitleMenuShown, Click(400, 475)},      // Quit
  };
  const std::string printed = PlaySteps(steps, "names", &reached);
  EXPECT_EQ(reached, steps.size()) << printed;
  EXPECT_GE(typed.size(), 8u) << typed;
  EXPECT_LT(typed.size(), 16u) << typed;
  EXPECT_EQ(typed.find_first_not_of('W'), std::string::npos) << typed;
  EXPECT_EQ(beyond, 0);
  EXPECT_EQ(inMargin, 0);
  ExpectNotesInOrder(printed,
                     {"name box full", "player " + typed, "name refused", "players closed"});
  EXPECT_EQ(CountOf(printed, "sample: player "), 1u) << printed;
}

// The room's line on hints is one line inside the window for each choice;
// the garden's caption says what a click on the lantern does next.
TEST_F(SampleScreensTest, TheRoomsHintLineShowsWholeAndTheGardenCaptionFollowsTheLantern) {
  struct Shown {
    std::string choice;
    std::string line;  // "<lines> <text width> <left> <right>"
  };
  std::vector<Shown> shown;
  std::vector<Step> steps;
  for (const std::string choice : {"often", "rarely", "never"}) {
    steps.push_back({TitleMenuShown, [choice](TPlatformImpl& impl) {
                       AskTheGame("value.SetString('options.hints', '" + choice + "', true)");
                       PostKey(impl, 'H', 'h');
                     }});
    steps.push_back({HogRoomReady, [choice, &shown](TPlatformImpl& impl) {
                       shown.push_back({choice, HintLine()});
                       PostKey(impl, 0x1B);
                     }});
    steps.push_back({LeaveDialogShown, Click(400, 285)});  // Back to the title
  }
  std::string dark, lit, darkAgain;
  const auto gardenShown = [](TPlatformImpl& impl) {
    return !TitleMenuShown(impl) && !HogRoomReady(impl) && NodeText("garden", "caption") != "";
  };
  steps.push_back({TitleMenuShown, Click(400, 355)});  // Garden
  steps.push_back({gardenShown, [&dark](TPlatformImpl& impl) {
                     dark = NodeText("garden", "caption");
                     PostClick(impl, 250, 400);  // the lantern
                   }});
  steps.push_back({[](TPlatformImpl&) {
                     return NodeText("garden", "caption") != "Click the lantern to light it";
                   },
                   [&lit](TPlatformImpl& impl) {
                     lit = NodeText("garden", "caption");
                     PostClick(impl, 250, 400);
                   }});
  steps.push_back({[](TPlatformImpl&) {
                     return NodeText("garden", "caption") == "Click the lantern to light it";
                   },
                   [&darkAgain](TPlatformImpl& impl) {
                     darkAgain = NodeText("garden", "caption");
                     PostKey(impl, 0x1B);
                   }});
  steps.push_back({LeaveDialogShown, Click(317, 357)});  // Quit
  size_t reached = 0;
  const std::string printed = PlaySteps(steps, "room-garden", &reached);
  EXPECT_EQ(reached, steps.size()) << printed;
  ASSERT_EQ(shown.size(), 3u);
  for (const Shown& s : shown) {
    int lines = 0, width = 0;
    float left = 0, right = 0;
    ASSERT_EQ(std::sscanf(s.line.c_str(), "%d %d %f %f", &lines, &width, &left, &right), 4)
        << s.line;
    EXPECT_EQ(lines, 1) << s.choice;
    EXPECT_LE(width, right - left) << s.choice;
    EXPECT_GE(left, 0) << s.choice;
    EXPECT_LE(right, 800) << s.choice;
  }
  ExpectNotesInOrder(printed, {"hog room shown, hints often", "hog room shown, hints rarely",
                               "hog room shown, hints never", "lantern lit", "lantern dark"});
  EXPECT_EQ(dark, "Click the lantern to light it");
  EXPECT_EQ(lit, "Click the lantern to put it out");
  EXPECT_EQ(darkAgain, dark);
}

}  // namespace
