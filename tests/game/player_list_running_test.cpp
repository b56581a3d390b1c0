// The list of players in the sample's players panel, in the running game on
// the memory backends: a name typed into the panel's box makes a new player,
// who appears in the list lit as the current one; a click on another row makes that player the
// current one.
#include <functional>
#include <string>
#include <vector>

#include <cstdlib>

#include "core/app/platform_impl.h"
#include "host/display/memory/memory_presenter.h"
#include "host/display/memory/png_file.h"
#include "host/window/input_messages.h"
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

// The title menu's buttons are blue.
bool TitleMenuShown(TPlatformImpl& impl) {
  const uint32_t c = FramePixel(impl, 300, 405);
  return (c & 0xFF) > 150 && ((c >> 16) & 0xFF) < 120;
}

void PostClick(TPlatformImpl& impl, int32_t x, int32_t y) {
  const auto at = host::window::PackPoint(x, y);
  impl.Windows().PostInput({impl.MainWindow(), host::window::MessageId::kMouseMove, 0, at});
  impl.Windows().PostInput({impl.MainWindow(), host::window::MessageId::kLeftButtonDown, 1, at});
  impl.Windows().PostInput({impl.MainWindow(), host::window::MessageId::kLeftButtonUp, 0, at});
}

// The list's rows: 300 x 46 below each 54-pixel slot's top, centred at
// x 580, the first slot's top at y 192.
constexpr int32_t kRowX = 580;
int32_t RowY(int row) { return 192 + 4 + 23 + 54 * row; }

// A lit row (the current player) is green, another a light blue, brighter
// than the panel behind the list; read above the label.
uint32_t RowPixel(TPlatformImpl& impl, int row) {
  return FramePixel(impl, kRowX - 130, static_cast<uint32_t>(RowY(row) - 8));
}
bool RowLit(TPlatformImpl& impl, int row) {
  const uint32_t c = RowPixel(impl, row);
  return ((c >> 8) & 0xFF) > (c & 0xFF);
}
bool RowShown(TPlatformImpl& impl, int row) {
  return RowLit(impl, row) || (RowPixel(impl, row) & 0xFF) > 170;
}

void SaveFrame(TPlatformImpl& impl, const std::string& name) {
  const char* folder = std::getenv("ENGINE_TEST_FRAMES_DIR");
  if (!folder || !impl.DisplaySystem()) return;
  auto& presenter =
      static_cast<host::display::memory::MemoryPresenter&>(impl.DisplaySystem()->GetPresenter());
  host::display::memory::WritePng(std::string(folder) + "/" + name, presenter.LastFrame());
}

class PlayerListTest : public RunningGameTest {
 protected:
  PlayerListTest() : RunningGameTest("player-list") {}

  struct Step {
    std::function<bool(TPlatformImpl&)> ready;
    std::function<void(TPlatformImpl&)> act;
  };
  // Runs the steps, each once its frame is ready; a step that waits more
  // than 20 seconds ends the game. The frame each step acts on (or waited
  // on in vain) is written to ENGINE_TEST_FRAMES_DIR when that names a
  // folder.
  std::string Play(const std::vector<Step>& steps) {
    return RunSample(
        [&steps](TPlatform& platform) {
          TPlatformImpl& impl = platform.Impl();
          platform.AddTask(std::make_unique<TickScript>([&impl, &platform, &steps, next = size_t{0},
                                                         readySince = uint32_t{0},
                                                         waitingSince = uint32_t{0}](int) mutable {
            if (next >= steps.size()) return false;
            if (waitingSince == 0) waitingSince = platform.GetTime();
            if (platform.GetTime() > waitingSince + 20000) {
              SaveFrame(impl, "player-list-stuck-" + std::to_string(next) + ".png");
              impl.Windows().PostInput(
                  {impl.MainWindow(), host::window::MessageId::kKeyDown, 0x1B, 0});
              impl.Windows().PostInput(
                  {impl.MainWindow(), host::window::MessageId::kKeyDown, 0x0D, 0});
              return false;
            }
            if (!steps[next].ready(impl)) {
              readySince = 0;
              return true;
            }
            if (readySince == 0) readySince = platform.GetTime();
            if (platform.GetTime() < readySince + 300) return true;
            SaveFrame(impl, "player-list-" + std::to_string(next) + ".png");
            steps[next].act(impl);
            ++next;
            readySince = 0;
            waitingSince = 0;
            return true;
          }));
        },
        [](TPlatform&) {});
  }
  static std::function<void(TPlatformImpl&)> TypeName(std::string name) {
    return [name](TPlatformImpl& impl) {
      for (const auto& message : host::window::CharacterMessages(impl.MainWindow(), name))
        impl.Windows().PostInput(message);
      impl.Windows().PostInput({impl.MainWindow(), host::window::MessageId::kKeyDown, 0x0D, 0});
      impl.Windows().PostInput({impl.MainWindow(), host::window::MessageId::kKeyUp, 0x0D, 0});
    };
  }
  static std::function<void(TPlatformImpl&)> ClickAt(int32_t x, int32_t y) {
    return [x, y](TPlatformImpl& impl) { PostClick(impl, x, y); };
  }
};

TEST_F(PlayerListTest, ARowClickedMakesThatPlayerCurrent) {
  const auto firstRowLit = [](TPlatformImpl& impl) {
    return RowLit(impl, 0) && !RowShown(impl, 1);
  };
  const auto secondRowLit = [](TPlatformImpl& impl) {
    return RowLit(impl, 1) && RowShown(impl, 0) && !RowLit(impl, 0);
  };
  const auto firstRowLitAgain = [](TPlatformImpl& impl) {
    return RowLit(impl, 0) && RowShown(impl, 1) && !RowLit(impl, 1);
  };
  const std::string first = Play({{TitleMenuShown, ClickAt(400, 535)},  // Players
                                  {firstRowLit, TypeName("Bo")},
                                  {secondRowLit, ClickAt(kRowX, RowY(0))},
                                  {firstRowLitAgain, ClickAt(310, 440)},  // Back
                                  {TitleMenuShown, ClickAt(400, 475)}});  // Quit
  size_t last = 0;
  for (const char* note :
       {"sample: players shown: player\n", "sample: player Bo\n", "sample: player player\n",
        "sample: players closed\n", "sample: menu quit\n"}) {
    const size_t at = first.find(note, last);
    ASSERT_NE(at, std::string::npos) << note << " missing or out of order in:\n" << first;
    last = at;
  }
}

}  // namespace
