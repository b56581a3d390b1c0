// The sample's splash card at start (drawn with the engine's own windows)
// and Escape's question on the title (a layer of the scene, opened with
// DoModal), played with real input on the memory backends: a click ends
// the card; the question is answered with the mouse (No, hovered first),
// with Escape (No) and with Return (Yes). While it is open the title under
// it takes neither clicks nor game keys, and a name being typed in the
// players panel takes no key until the question is answered.
#include <cstdint>
#include <functional>
#include <string>

#include "core/app/platform_impl.h"
#include "running_game_fixture.h"

namespace {

using host::window::MessageId;
using host::window::PackPoint;

// The splash card's flame lights the screen's middle.
bool SplashShown(TPlatformImpl& impl) {
  const uint32_t c = FramePixel(impl, 400, 280);
  return c == 0xFFFFFF || ((c >> 16) & 0xFF) > 230;
}

bool TitleWithNoQuestion(TPlatformImpl& impl) {
  return TitleMenuShown(impl) && !QuitDialogShown(impl) && !LeaveDialogShown(impl);
}

// The question's No button, 120 x 44 around (470, 348), lit as the pointer
// hovers it (read left of its label).
bool NoHovered(TPlatformImpl& impl) { return ((FramePixel(impl, 445, 334) >> 16) & 0xFF) > 102; }

// The players panel's name box is white (read below the text).
bool NameBoxWhite(TPlatformImpl& impl) { return FramePixel(impl, 90, 282) == 0xFFFFFF; }
std::string TypedName() { return NodeText("players", "namebox"); }

class SplashAndQuestionTest : public RunningGameTest {
 protected:
  SplashAndQuestionTest() : RunningGameTest("splash-question") {}
};

TEST_F(SplashAndQuestionTest, TheSplashEndsOnAClickAndTheQuestionTakesTheMouseAndTheKeys) {
  const auto gameKeysAndAClickUnderTheQuestion = [](TPlatformImpl& impl) {
    PostKey(impl, 'H', 'h');    // the room's key
    PostKey(impl, 'M', 'm');    // the board's key
    PostClick(impl, 400, 415);  // the title's "Options", outside the panel
    PostKey(impl, 0x1B);        // answers No
  };
  size_t reached = 0;
  const std::string printed = PlaySteps(
      {
          {SplashShown, ClickAt(400, 300)},
          {TitleWithNoQuestion, Press(0x1B)},
          {QuitDialogShown,
           [](TPlatformImpl& impl) {
             impl.Windows().PostInput({impl.MainWindow(), MessageId::kMouseMove, 0, PackPoint(470, 348)});
           }},
          {[](TPlatformImpl& impl) { return QuitDialogShown(impl) && NoHovered(impl); }, ClickAt(470, 348)},
          {TitleWithNoQuestion, Press(0x1B)},
          {QuitDialogShown, gameKeysAndAClickUnderTheQuestion},
          {HeldFor(TitleWithNoQuestion, 1000), Press(0x1B)},
          {QuitDialogShown, Press(0x0D)},  // Yes
      },
      "splash-question", &reached,
      // The splash stays until clicked, however slowly the first frames come.
      "splashtime=60000");
  EXPECT_EQ(reached, 8u) << printed;
  ExpectNotesInOrder(printed, {"quit dialog: no", "quit dialog: no", "quit dialog: yes"});
  EXPECT_EQ(CountOf(printed, "sample: quit dialog: "), 3u) << printed;
  // Nothing under the question took the keys or the click.
  for (const char* opened : {"sample: hog room shown", "sample: match3 shown", "sample: menu options"})
    EXPECT_EQ(printed.find(opened), std::string::npos) << opened << " in:\n" << printed;
}

// What is typed while the question is over the players panel reaches
// neither the name box nor its "OK" (Return's button there): Return
// answers the question. Once it is answered the box takes the keys again.
TEST_F(SplashAndQuestionTest, TheQuestionTakesTheKeysOfANameBeingTypedAndGivesThemBack) {
  std::string boxUnderTheQuestion;
  const auto boxSays = [](std::string text) {
    return [text](TPlatformImpl& impl) {
      return NameBoxWhite(impl) && !QuitDialogShown(impl) && TypedName() == text;
    };
  };
  size_t reached = 0;
  const std::string printed = PlaySteps(
      {
          {TitleWithNoQuestion, ClickAt(400, 535)},  // Players
          {NameBoxWhite,
           [](TPlatformImpl& impl) {
             PostKey(impl, 'B', 'B');
             PostKey(impl, 'O', 'o');
           }},
          {boxSays("Bo"), Press(0x1B)},
          {QuitDialogShown,
           [](TPlatformImpl& impl) {
             PostKey(impl, 'X', 'x');
             PostKey(impl, 0x08);
             PostKey(impl, 0x08);
           }},
          {QuitDialogShown,
           [&](TPlatformImpl& impl) {
             boxUnderTheQuestion = TypedName();
             PostKey(impl, 0x1B);  // No
           }},
          {boxSays("Bo"), Press('B', 'b')},
          {boxSays("Bob"), Press(0x1B)},
          {QuitDialogShown, Press(0x0D)},  // Yes, and no player made
      },
      "question-keys", &reached);
  EXPECT_EQ(reached, 8u) << printed;
  EXPECT_EQ(boxUnderTheQuestion, "Bo");
  ExpectNotesInOrder(printed, {"menu players", "quit dialog: no", "quit dialog: yes"});
  EXPECT_EQ(printed.find("sample: player "), std::string::npos) << printed;
}

}  // namespace
