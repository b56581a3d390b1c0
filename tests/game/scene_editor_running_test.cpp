// The scene editor in the running sample game, on the memory backends: in
// the garden, F2 starts editing, the lantern's handle is dragged to the
// right, the lantern is drawn there, the log says so, and F2 stops again.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "core/app/tplatform.h"
#include "host/display/memory/memory_presenter.h"
#include "host/window/memory/memory_window_backend.h"
#include "running_game_fixture.h"

namespace {

uint32_t FramePixel(TPlatformImpl& impl, uint32_t x, uint32_t y) {
  if (!impl.DisplaySystem()) return 0;
  auto& presenter =
      static_cast<host::display::memory::MemoryPresenter&>(impl.DisplaySystem()->GetPresenter());
  const host::display::memory::Picture frame = presenter.LastFrame();
  if (x >= frame.width || y >= frame.height) return 0;
  return frame.At(x, y) & 0xFFFFFF;
}

// The largest difference of one colour channel.
int ColourDistance(uint32_t a, uint32_t b) {
  int worst = 0;
  for (int shift : {16, 8, 0})
    worst = std::max(worst, std::abs(static_cast<int>((a >> shift) & 0xFF) -
                                     static_cast<int>((b >> shift) & 0xFF)));
  return worst;
}

void Post(TPlatformImpl& impl, host::window::MessageId id, uint32_t wparam, int32_t x, int32_t y) {
  impl.Windows().PostInput({impl.MainWindow(), id, wparam, host::window::PackPoint(x, y)});
}

void PostKey(TPlatformImpl& impl, uint32_t key) {
  impl.Windows().PostInput({impl.MainWindow(), host::window::MessageId::kKeyDown, key, 0});
  impl.Windows().PostInput({impl.MainWindow(), host::window::MessageId::kKeyUp, key, 0});
}

constexpr uint32_t kF2 = 0x71;

}  // namespace

TEST_F(RunningGameTest, TheEditorDragsTheGardensLanternAndLogsTheMove) {
  // A pixel of the lantern's lower half, below its handle, before and after
  // the lantern moved 100 pixels to the right.
  uint32_t lanternBefore = 0, lanternAfter = 0, placeBefore = 0, placeAfter = 0;
  const std::string printed = RunSample(
      [&](TPlatform& platform) {
        TPlatformImpl& impl = platform.Impl();
        int phase = 0;
        uint32_t since = 0;
        platform.AddTask(std::make_unique<TickScript>([&, phase, since](int) mutable {
          const uint32_t now = platform.GetTime();
          switch (phase) {
            case 0: {
              // The title menu's "Options" button is blue once it is shown.
              const uint32_t c = FramePixel(impl, 300, 405);
              if ((c & 0xFF) <= 150 || ((c >> 16) & 0xFF) >= 120) return true;
              Post(impl, host::window::MessageId::kMouseMove, 0, 400, 355);
              Post(impl, host::window::MessageId::kLeftButtonDown, 1, 400, 355);
              Post(impl, host::window::MessageId::kLeftButtonUp, 0, 400, 355);
              break;
            }
            case 1:
              if (now < since + 1500) return true;
              PostKey(impl, kF2);
              break;
            case 2:
              if (now < since + 600) return true;
              lanternBefore = FramePixel(impl, 250, 440);
              placeBefore = FramePixel(impl, 350, 440);
              Post(impl, host::window::MessageId::kMouseMove, 0, 250, 400);
              Post(impl, host::window::MessageId::kLeftButtonDown, 1, 250, 400);
              Post(impl, host::window::MessageId::kMouseMove, 1, 300, 400);
              Post(impl, host::window::MessageId::kMouseMove, 1, 350, 400);
              Post(impl, host::window::MessageId::kLeftButtonUp, 0, 350, 400);
              // Away from the handle, so that the hover glow fades.
              Post(impl, host::window::MessageId::kMouseMove, 0, 700, 120);
              break;
            case 3:
              if (now < since + 800) return true;
              lanternAfter = FramePixel(impl, 350, 440);
              placeAfter = FramePixel(impl, 250, 440);
              PostKey(impl, kF2);
              break;
            default:
              if (now < since + 500) return true;
              // Escape asks whether to leave the game; Return answers Yes.
              impl.Windows().PostInput(
                  {impl.MainWindow(), host::window::MessageId::kKeyDown, 0x1B, 0});
              impl.Windows().PostInput(
                  {impl.MainWindow(), host::window::MessageId::kKeyDown, 0x0D, 0});
              return false;
          }
          ++phase;
          since = now;
          return true;
        }));
      },
      [](TPlatform&) {});
  EXPECT_NE(printed.find("sample: garden shown\n"), std::string::npos) << printed;
  EXPECT_NE(printed.find("sample: editor on: "), std::string::npos) << printed;
  EXPECT_NE(printed.find("sample: editor log: Current active sprite changed to: "),
            std::string::npos)
      << printed;
  EXPECT_NE(printed.find("sample: editor log: Selected 1 node(s)\n"), std::string::npos) << printed;
  EXPECT_NE(printed.find("sample: editor log: Moved \"lantern\" to (350, 400)\n"),
            std::string::npos)
      << printed;
  EXPECT_NE(printed.find("sample: editor off\n"), std::string::npos) << printed;
  // The lantern is drawn where it was dragged to, and no longer where it was.
  EXPECT_LE(ColourDistance(lanternAfter, lanternBefore), 24)
      << std::hex << lanternAfter << " " << lanternBefore;
  EXPECT_GT(ColourDistance(placeAfter, lanternBefore), 24)
      << std::hex << placeAfter << " " << lanternBefore;
  EXPECT_NE(lanternBefore, placeBefore);
}
