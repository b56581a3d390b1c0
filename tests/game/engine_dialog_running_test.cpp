// The engine's own windows in the running sample: the splash card at start
// and the "Quit the game?" dialog that Escape opens, drawn over the scene and
// answered through real input on the memory backends: No with the mouse,
// Yes with Return.
#include <cstdlib>

#include "core/app/platform_impl.h"
#include "host/display/memory/memory_presenter.h"
#include "host/display/memory/png_file.h"
#include "running_game_fixture.h"

namespace {

using host::window::MessageId;
using host::window::PackPoint;

// Where the dialog's panel and buttons lie on the 800 x 600 display (the
// panel, 360 x 180, is centred).
constexpr int kPanelLeft = 220;
constexpr int kPanelTop = 210;
constexpr int kNoX = kPanelLeft + 190 + 60;
constexpr int kNoY = kPanelTop + 116 + 22;

// The panel's rim is a light gold; the scene below it is dark blue or
// green.
bool LooksLikeThePanelRim(uint32_t pixel) { return ((pixel >> 16) & 0xFF) > 150 && ((pixel >> 8) & 0xFF) > 110; }

class EngineDialogTest : public RunningGameTest {
 protected:
  EngineDialogTest() : RunningGameTest("engine-dialog") {}
};

TEST_F(EngineDialogTest, EscapeAsksFirstAndTheGameActsOnTheMouseAndKeyboardAnswers) {
  bool splashShown = false, dialogShown = false, dialogGone = false;
  const std::string printed = RunSample(
      [&](TPlatform& platform) {
        TPlatformImpl& impl = platform.Impl();
        const uint32_t start = platform.GetTime();
        int step = 0;
        uint32_t due = start + 300;
        platform.AddTask(std::make_unique<TickScript>([&, step, due](int) mutable {
          const uint32_t now = platform.GetTime();
          if (now < due) return true;
          const auto key = [&](std::uintptr_t code) {
            impl.Windows().PostInput({impl.MainWindow(), MessageId::kKeyDown, code, 0});
            impl.Windows().PostInput({impl.MainWindow(), MessageId::kKeyUp, code, 0});
          };
          const auto mouse = [&](MessageId id, std::uintptr_t keys, int x, int y) {
            impl.Windows().PostInput({impl.MainWindow(), id, keys, PackPoint(x, y)});
          };
          due = now + 500;
          switch (step++) {
            case 0:
              // The splash card's flame lights the screen's middle; a
              // click ends it. Until the first frame shows it, look again.
              splashShown = FramePixel(impl, 400, 280) == 0xFFFFFF ||
                            ((FramePixel(impl, 400, 280) >> 16) & 0xFF) > 230;
              if (!splashShown && now < start + 20000) {
                --step;
                due = now + 100;
                return true;
              }
              SaveTestFrame(impl, "engine-splash.png");
              mouse(MessageId::kLeftButtonDown, 1, 400, 300);
              mouse(MessageId::kLeftButtonUp, 0, 400, 300);
              due = now + 2500;  // the title gives way to the garden
              return true;
            case 1:
              key(0x1B);
              return true;
            case 2:
              dialogShown =
                  LooksLikeThePanelRim(FramePixel(impl, kPanelLeft + 180, kPanelTop + 7));
              if (!dialogShown && now < start + 15000) {
                --step;
                due = now + 100;
                return true;
              }
              SaveTestFrame(impl, "engine-dialog.png");
              mouse(MessageId::kMouseMove, 0, kNoX, kNoY);
              return true;
            case 3:
              SaveTestFrame(impl, "engine-dialog-hover.png");
              mouse(MessageId::kLeftButtonDown, 1, kNoX, kNoY);
              mouse(MessageId::kLeftButtonUp, 0, kNoX, kNoY);
              return true;
            case 4:
              dialogGone =
                  !LooksLikeThePanelRim(FramePixel(impl, kPanelLeft + 180, kPanelTop + 7));
              if (!dialogGone && now < start + 20000) {
                --step;
                due = now + 100;
                return true;
              }
              key(0x1B);
              return true;
            case 5:
              key(0x0D);
              return true;
            default:
              // Ends the run should the answer not have.
              if (step > 40) platform.Exit(0);
              return step <= 40;
          }
        }));
      },
      // The splash stays until clicked, however slowly the first frames come.
      [](TPlatform&) {}, "splashtime=60000");
  EXPECT_TRUE(splashShown);
  EXPECT_TRUE(dialogShown) << "the dialog's panel is drawn over the scene";
  EXPECT_TRUE(dialogGone) << "the dialog is gone once answered";
  const std::size_t no = printed.find("sample: quit dialog: no\n");
  const std::size_t yes = printed.find("sample: quit dialog: yes\n");
  ASSERT_NE(no, std::string::npos) << printed;
  ASSERT_NE(yes, std::string::npos) << printed;
  EXPECT_LT(no, yes);
  // Both Escapes reached the game, which asked each time; the keys given
  // while the dialog was open did not reach it.
  std::size_t escapes = 0;
  for (std::size_t at = printed.find("sample: key 27\n"); at != std::string::npos;
       at = printed.find("sample: key 27\n", at + 1))
    ++escapes;
  EXPECT_EQ(escapes, 2u) << printed;
  EXPECT_EQ(printed.find("sample: key 13\n"), std::string::npos) << printed;
}

}  // namespace
