// The scene editor in the running sample game, on the memory backends: in
// the garden, F2 starts editing, the lantern's handle is dragged to the
// right, the lantern is drawn there, the log says so; with the lock off (L)
// a click reaches the lantern again, and F2 stops. The editor stops before
// the game leaves the screen it edits, whichever way it leaves.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/app/platform.h"
#include "framework/editor/scene_editor.h"
#include "framework/scene/nodes/v2d_node.h"
#include "host/display/memory/memory_presenter.h"
#include "host/window/memory/memory_window_backend.h"
#include "running_game_fixture.h"

namespace {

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
constexpr uint32_t kKeyL = 0x4C;

}  // namespace

// The lantern's position while the garden is being edited, or (-1, -1).
TVec2 EditedLantern() {
  VSceneEditor* editor = VSceneEditor::Current();
  if (!editor || !editor->EditingInProgress() || !editor->GetRootNode()) return {-1.0f, -1.0f};
  const auto lantern = V2DNode::CastFrom(editor->GetRootNode()->FindChildByName("lantern"));
  return lantern ? lantern->GetPosition() : TVec2{-1.0f, -1.0f};
}

// Pixels down the lantern's lower half, below its handle, at x.
std::vector<uint32_t> LanternColumn(TPlatformImpl& impl, uint32_t x) {
  std::vector<uint32_t> column;
  for (uint32_t y = 420; y <= 460; y += 10) column.push_back(FramePixel(impl, x, y));
  return column;
}

// How many pixels of two columns are alike (fireflies drift over some).
int Alike(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
  int alike = 0;
  for (size_t i = 0; i < a.size() && i < b.size(); ++i)
    alike += ColourDistance(a[i], b[i]) <= 24 ? 1 : 0;
  return alike;
}

TEST_F(RunningGameTest, TheEditorDragsTheGardensLanternAndLogsTheMove) {
  std::vector<uint32_t> lanternBefore, lanternAfter, placeAfter;
  TVec2 moved{-1.0f, -1.0f};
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
              // F2 until the garden is what is edited (the title may still
              // be on top for a while).
              if (now < since + 700) return true;
              if (EditedLantern().x < 0.0f) {
                if (VSceneEditor::Current() && VSceneEditor::Current()->EditingInProgress())
                  PostKey(impl, kF2);
                PostKey(impl, kF2);
                since = now;
                return true;
              }
              break;
            case 2:
              if (now < since + 500) return true;
              lanternBefore = LanternColumn(impl, 250);
              Post(impl, host::window::MessageId::kMouseMove, 0, 250, 400);
              Post(impl, host::window::MessageId::kLeftButtonDown, 1, 250, 400);
              Post(impl, host::window::MessageId::kMouseMove, 1, 300, 400);
              Post(impl, host::window::MessageId::kMouseMove, 1, 350, 400);
              Post(impl, host::window::MessageId::kLeftButtonUp, 0, 350, 400);
              // Away from the handle, so that the hover glow fades.
              Post(impl, host::window::MessageId::kMouseMove, 0, 700, 120);
              break;
            case 3:
              if (EditedLantern().x == 250.0f) {
                since = now;
                return true;
              }
              if (now < since + 800) return true;
              moved = EditedLantern();
              lanternAfter = LanternColumn(impl, 350);
              placeAfter = LanternColumn(impl, 250);
              // With the lock off the lantern takes the click itself.
              PostKey(impl, kKeyL);
              Post(impl, host::window::MessageId::kMouseMove, 0, 350, 400);
              Post(impl, host::window::MessageId::kLeftButtonDown, 1, 350, 400);
              Post(impl, host::window::MessageId::kLeftButtonUp, 0, 350, 400);
              break;
            case 4:
              if (now < since + 500) return true;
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
  EXPECT_NE(printed.find("sample: editor log: Edit lock off: the game takes the mouse\n"),
            std::string::npos)
      << printed;
  EXPECT_NE(printed.find("sample: lantern lit\n"), std::string::npos) << printed;
  EXPECT_NE(printed.find("sample: editor off\n"), std::string::npos) << printed;
  EXPECT_EQ(moved, (TVec2{350.0f, 400.0f}));
  // The lantern is drawn where it was dragged to, and no longer where it was.
  EXPECT_GE(Alike(lanternAfter, lanternBefore), 3);
  EXPECT_LE(Alike(placeAfter, lanternBefore), 2);
}

// The editor stops before the game leaves the screen it edits, whichever
// way the game leaves it: the title's Garden button and its Options (the
// edit lock off, so the game takes the clicks), H and M from the title and
// the garden, "Back to the title" from the garden, the room and the board,
// and the options' Back. Nothing of a screen that closed is edited: the
// title's name dragged where its handle was, once the garden shows, moves
// nothing, and Ctrl+D deletes nothing.
namespace {

std::string TopLayerNow() { return AskTheGame("return sample.TopLayer()"); }
std::function<bool(TPlatformImpl&)> OnTopNoEditor(std::string layer) {
  return [layer](TPlatformImpl&) {
    return TopLayerNow() == layer && !VSceneEditor::Current()->EditingInProgress();
  };
}
// The editor edits the window of that name, with the edit lock as given.
std::function<bool(TPlatformImpl&)> EditsWindow(std::string window, bool locked) {
  return [window, locked](TPlatformImpl&) {
    const VSceneEditor* editor = VSceneEditor::Current();
    return editor->EditingInProgress() && editor->GetRootNode() &&
           editor->GetRootNode()->GetName() == window && editor->InEditLock() == locked;
  };
}
std::function<void(TPlatformImpl&)> KeyPress(uint32_t key) {
  return [key](TPlatformImpl& impl) { PostKey(impl, key); };
}
std::function<void(TPlatformImpl&)> ClickOn(int32_t x, int32_t y) {
  return [x, y](TPlatformImpl& impl) { PostClick(impl, x, y); };
}
// A drag from the title's name, where its handle stood, then Ctrl+D.
void DragWhereTheTitlesNameWas(TPlatformImpl& impl) {
  Post(impl, host::window::MessageId::kMouseMove, 0, 400, 80);
  Post(impl, host::window::MessageId::kLeftButtonDown, 1, 400, 80);
  Post(impl, host::window::MessageId::kMouseMove, 1, 430, 110);
  Post(impl, host::window::MessageId::kLeftButtonUp, 0, 430, 110);
  impl.Windows().PostInput({impl.MainWindow(), host::window::MessageId::kKeyDown, 0x11, 0});
  PostKey(impl, uint32_t{'D'});
  impl.Windows().PostInput({impl.MainWindow(), host::window::MessageId::kKeyUp, 0x11, 0});
}

}  // namespace

TEST_F(RunningGameTest, TheEditorStopsBeforeEveryWayOfLeavingItsScreen) {
  const auto title = [](TPlatformImpl& impl) {
    return TitleMenuShown(impl) && TopLayerNow() == "title";
  };
  std::vector<Step> steps = {
      {title, KeyPress(kF2)},
      {EditsWindow("titlewindow", true), KeyPress(kKeyL)},
      {EditsWindow("titlewindow", false), ClickOn(400, 355)},  // Garden
      {OnTopNoEditor("garden"),
       [](TPlatformImpl& impl) {
         PostKey(impl, kKeyL);
         DragWhereTheTitlesNameWas(impl);
       }},
      {OnTopNoEditor("garden"), KeyPress(kF2)},
      {EditsWindow("gardenwindow", true), KeyPress('H')},
      {OnTopNoEditor("hog_room"), KeyPress(kF2)},
      {EditsWindow("hogwindow", true), KeyPress(kKeyL)},
      {EditsWindow("hogwindow", false), ClickOn(105, 20)},  // Back to the title
      {OnTopNoEditor("title"), KeyPress(kF2)},
      {EditsWindow("titlewindow", true), KeyPress('M')},
      {OnTopNoEditor("match3"), KeyPress(kF2)},
      {EditsWindow("match3window", true), KeyPress(kKeyL)},
      {EditsWindow("match3window", false), ClickOn(110, 28)},  // Back to the title
      {OnTopNoEditor("title"), KeyPress(kF2)},
      {EditsWindow("titlewindow", true), KeyPress('H')},
      {OnTopNoEditor("hog_room"), ClickOn(105, 20)},  // Back to the title
      {OnTopNoEditor("title"), KeyPress(kF2)},
      {EditsWindow("titlewindow", true), KeyPress(kKeyL)},
      {EditsWindow("titlewindow", false), ClickOn(400, 415)},  // Options
      {OnTopNoEditor("options"), KeyPress(kF2)},
      {EditsWindow("optionswindow", true), KeyPress(kKeyL)},
      {EditsWindow("optionswindow", false), ClickOn(400, 500)},  // Back
      {OnTopNoEditor("title"), ClickOn(400, 355)},               // Garden
      {OnTopNoEditor("garden"), KeyPress(kF2)},
      {EditsWindow("gardenwindow", true), KeyPress(kKeyL)},
      {EditsWindow("gardenwindow", false), ClickOn(110, 30)},  // Back to the title
      {OnTopNoEditor("title"),
       [](TPlatformImpl& impl) {
         PostKey(impl, uint32_t{0x1B});
         PostKey(impl, uint32_t{0x0D});  // Yes
       }},
  };
  // Each step acts once its screen has held for 100 ms of frames.
  for (Step& step : steps) step.settle = 100;
  size_t reached = 0;
  const std::string printed = PlaySteps(steps, "editor-leaves", &reached);
  EXPECT_EQ(reached, steps.size()) << printed;
  EXPECT_EQ(CountOf(printed, "sample: editor on: "), 9u) << printed;
  EXPECT_EQ(CountOf(printed, "sample: editor off\n"), 9u) << printed;
  EXPECT_EQ(printed.find("sample: editor log: Moved"), std::string::npos) << printed;
  EXPECT_EQ(printed.find("sample: editor log: Deleted"), std::string::npos) << printed;
}
