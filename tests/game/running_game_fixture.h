#pragma once

// The game's main routine run over the memory backends with the sample
// game, for tests that play it: a per-frame task to drive input, and the
// run itself with what the sample's scripts printed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/app/platform.h"
#include "core/app/platform_impl.h"
#include "core/platform/tasks/platform_time.h"
#include "framework/core/values/value_manager.h"
#include "framework/editor/scene_editor.h"
#include "framework/scene/controller/scene_controller.h"
#include "game/game_defaults.h"
#include "game/game_main.h"
#include "game/hidden_object/hog_game.h"
#include "game/match_three/game.h"
#include "game/match_three/sprites/piece.h"
#include "game_folders_test.h"
#include "host/display/memory/memory_presenter.h"
#include "host/display/memory/png_file.h"
#include "host/window/input_messages.h"
#include "host/window/key_param.h"
#include "host/window/memory/memory_window_backend.h"
#include "lua/lauxlib.h"
#include "lua/lua.h"

// How often `what` occurs in `text` (output and log lines counted by tests).
inline std::size_t CountOf(const std::string& text, const std::string& what) {
  std::size_t count = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
    ++count;
  return count;
}

// Calls `read` with the last presented frame (an empty picture before the
// first, or without a display), read in place: a copy of a whole frame each
// time a test looks is most of what its waiting costs.
inline void ReadLastFrame(TPlatformImpl& impl, const std::function<void(const host::display::memory::Picture&)>& read) {
  static const host::display::memory::Picture kNone;
  if (!impl.DisplaySystem()) {
    read(kNone);
    return;
  }
  static_cast<host::display::memory::MemoryPresenter&>(impl.DisplaySystem()->GetPresenter()).ReadLastFrame(read);
}

// The colour of a pixel of the last presented frame (0 before the first,
// or outside it). Read in place: the tests ask every frame, and a copy of
// the whole frame for each pixel was most of what their waiting cost.
inline uint32_t FramePixel(TPlatformImpl& impl, uint32_t x, uint32_t y) {
  if (!impl.DisplaySystem()) return 0;
  auto& presenter =
      static_cast<host::display::memory::MemoryPresenter&>(impl.DisplaySystem()->GetPresenter());
  uint32_t pixel = 0;
  presenter.ReadLastFrame([&](const host::display::memory::Picture& frame) {
    if (x < frame.width && y < frame.height) pixel = frame.At(x, y) & 0xFFFFFF;
  });
  return pixel;
}

// How many pixels of a rectangle of the last presented frame pass `test`
// (given r, g, b).
inline int CountPixels(TPlatformImpl& impl, uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1,
                       const std::function<bool(uint32_t, uint32_t, uint32_t)>& test) {
  if (!impl.DisplaySystem()) return 0;
  auto& presenter =
      static_cast<host::display::memory::MemoryPresenter&>(impl.DisplaySystem()->GetPresenter());
  int count = 0;
  presenter.ReadLastFrame([&](const host::display::memory::Picture& frame) {
    for (uint32_t y = y0; y < y1 && y < frame.height; ++y)
      for (uint32_t x = x0; x < x1 && x < frame.width; ++x) {
        const uint32_t c = frame.At(x, y);
        if (test((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF)) ++count;
      }
  });
  return count;
}

// The running game's scene controller and its main Lua state; null before
// the scene editor and its controller are up.
inline const VSceneController* RunningController() {
  const VSceneEditor* editor = VSceneEditor::Current();
  return editor ? editor->Controller() : nullptr;
}
inline lua_State* MainState() {
  const VSceneController* controller = RunningController();
  return controller ? controller->GetMainState() : nullptr;
}

// Runs a chunk in the game's main Lua state and answers the string (or
// number) it returns; "" when it fails or returns something else.
inline std::string AskTheGame(const std::string& chunk) {
  lua_State* L = MainState();
  if (L == nullptr) return "";
  const int top = lua_gettop(L);
  std::string answer;
  if (luaL_loadbuffer(L, chunk.data(), chunk.size(), "=test") == 0 && lua_pcall(L, 0, 1, 0) == 0 &&
      lua_isstring(L, -1))
    answer = lua_tostring(L, -1);
  lua_settop(L, top);
  return answer;
}

// The text a node of a layer shows ("" without the node).
inline std::string NodeText(const std::string& layer, const std::string& node) {
  return AskTheGame("local n = scene.GetNode('" + layer + "', '" + node +
                    "') return n and n.GetText() or ''");
}

// Whether the sample's watch of the screens takes this instant for one in
// which the screens changed (false for a game without that watch).
inline bool ScreensJustChangedForTheSample() {
  return AskTheGame("return tostring(sample ~= nil and sample.ScreensJustChanged ~= nil and "
                    "sample.ScreensJustChanged())") == "true";
}

// Whether the hidden-object room is open and ready to be played.
inline bool HogRoomReady(TPlatformImpl&) {
  VHOGGame* game = VHOGGame::Current();
  return game != nullptr && game->IsReady();
}

// How long a played game's screen is shown before the test acts on it, in
// ms of the platform's time, as a player sees it first: a key or a click in
// the same instant as a screen came was made on the screen before, and the
// game holds it back.
constexpr uint32_t kFirstKeyMs = 100;

// Whether the sample's title menu is shown, and has been for kFirstKeyMs:
// its "Options" button is blue. The first frame that shows it starts the
// count (a new game, whose clock starts again, starts it anew). On a busy
// machine the sample's watch of the screens may see the title come a while
// after its first frame was drawn: the menu counts as shown once the watch
// no longer takes the instant for the title's coming too.
inline bool TitleMenuShown(TPlatformImpl& impl) {
  static struct {
    const TPlatformImpl* game = nullptr;
    uint32_t since = 0;
  } seen;
  const uint32_t c = FramePixel(impl, 300, 405);
  const uint32_t now = GetPlatformTime();
  if ((c & 0xFF) <= 150 || ((c >> 16) & 0xFF) >= 120) {
    seen.game = nullptr;
    return false;
  }
  if (seen.game != &impl || now < seen.since) {
    seen.game = &impl;
    seen.since = now;
  }
  return now - seen.since >= kFirstKeyMs && !ScreensJustChangedForTheSample();
}

// Whether Escape's question away from the title is shown: the light gold rim
// of its panel (360 x 220, centred, as the pause screen's), over the game it
// dims.
inline bool LeaveDialogShown(TPlatformImpl& impl) {
  const uint32_t rim = FramePixel(impl, 400, 196);
  return ((rim >> 16) & 0xFF) > 150 && ((rim >> 8) & 0xFF) > 110;
}
// Whether the title's "Leave the game?" question is shown: its panel's light
// gold rim, 360 x 180 and centred.
inline bool QuitDialogShown(TPlatformImpl& impl) {
  const uint32_t rim = FramePixel(impl, 400, 217);
  return ((rim >> 16) & 0xFF) > 150 && ((rim >> 8) & 0xFF) > 110;
}

// The layer Escape's question covers while it is open ("" while none is).
inline std::string LayerUnderTheQuestion() {
  return AskTheGame("return sample.TopLayer() == 'question' and sample.questionOver or ''");
}

// Asks the game to close, as the window's close button does.
inline void PostClose(TPlatformImpl& impl) {
  impl.Windows().PostMessage(impl.MainWindow(), host::window::MessageId::kClose, 0, 0);
}

// Posts a click (move, press, release) at a display point.
inline void PostClick(TPlatformImpl& impl, int32_t x, int32_t y) {
  const auto at = host::window::PackPoint(x, y);
  impl.Windows().PostInput({impl.MainWindow(), host::window::MessageId::kMouseMove, 0, at});
  impl.Windows().PostInput({impl.MainWindow(), host::window::MessageId::kLeftButtonDown, 1, at});
  impl.Windows().PostInput({impl.MainWindow(), host::window::MessageId::kLeftButtonUp, 0, at});
}

// Posts a key press and release (`code` a virtual key: 'H', 0x1B, ...), with
// the character it types, when `typed` is not 0, between them, as a
// keyboard does.
inline void PostKey(TPlatformImpl& impl, std::uintptr_t code, char typed = 0) {
  impl.Windows().PostInput({impl.MainWindow(), host::window::MessageId::kKeyDown, code, 0});
  if (typed != 0)
    for (const auto& message : host::window::CharacterMessages(impl.MainWindow(), std::string(1, typed)))
      impl.Windows().PostInput(message);
  impl.Windows().PostInput({impl.MainWindow(), host::window::MessageId::kKeyUp, code, 0});
}

// The same as steps of a played game: a click at a display point, a key
// pressed (and the character it types).
inline std::function<void(TPlatformImpl&)> ClickAt(int32_t x, int32_t y) {
  return [x, y](TPlatformImpl& impl) { PostClick(impl, x, y); };
}
inline std::function<void(TPlatformImpl&)> Press(std::uintptr_t key, char typed = 0) {
  return [key, typed](TPlatformImpl& impl) { PostKey(impl, key, typed); };
}

// Holds once `what` has held for `ms` of frames without a break.
inline std::function<bool(TPlatformImpl&)> HeldFor(std::function<bool(TPlatformImpl&)> what, uint32_t ms) {
  return [what = std::move(what), ms, since = uint32_t{0}](TPlatformImpl& impl) mutable {
    if (!what(impl)) {
      since = 0;
      return false;
    }
    if (since == 0) since = impl.GetTime();
    return impl.GetTime() >= since + ms;
  };
}

// Posts a key pressed with a modifier held: Ctrl (0x11) as a key held down
// around it, Alt as a keyboard gives it: Alt's own press and the key's
// messages as system keys, then Alt let go (a plain key up).
inline void PostCtrlKey(TPlatformImpl& impl, std::uintptr_t code) {
  impl.Windows().PostInput({impl.MainWindow(), host::window::MessageId::kKeyDown, 0x11, 0});
  PostKey(impl, code);
  impl.Windows().PostInput({impl.MainWindow(), host::window::MessageId::kKeyUp, 0x11, 0});
}
inline void PostAltKey(TPlatformImpl& impl, std::uintptr_t code) {
  host::window::KeyParam bits;
  bits.altDown = 1;
  for (const std::uintptr_t key : {std::uintptr_t{0x12}, code})
    impl.Windows().PostInput({impl.MainWindow(), host::window::MessageId::kSysKeyDown, key, bits.Pack()});
  impl.Windows().PostInput({impl.MainWindow(), host::window::MessageId::kSysKeyUp, code, bits.Pack()});
  impl.Windows().PostInput({impl.MainWindow(), host::window::MessageId::kKeyUp, 0x12, 0});
}

// The sample's players panel lists players in four rows: 300 x 46 below
// each 54-pixel slot's top, centred at x 580, the first slot's top at
// y 192. Its arrows sit above the first row and below the last.
constexpr int32_t kPlayerRowX = 580;
constexpr int32_t kPlayerUpY = 300 - 2 * 54 - 30;
constexpr int32_t kPlayerDownY = 300 + 2 * 54 + 30;
inline int32_t PlayerRowY(int row) { return 192 + 4 + 23 + 54 * row; }

// A lit row (the current player) is green, another a light blue, brighter
// than the panel behind the list; read above the label.
inline uint32_t PlayerRowPixel(TPlatformImpl& impl, int row) {
  return FramePixel(impl, kPlayerRowX - 130, static_cast<uint32_t>(PlayerRowY(row) - 8));
}
inline bool PlayerRowLit(TPlatformImpl& impl, int row) {
  const uint32_t c = PlayerRowPixel(impl, row);
  return ((c >> 8) & 0xFF) > (c & 0xFF);
}
inline bool PlayerRowShown(TPlatformImpl& impl, int row) {
  return PlayerRowLit(impl, row) || (PlayerRowPixel(impl, row) & 0xFF) > 170;
}
// The rows rest in their slots, no scroll under way: the gaps between the
// slots show the dark panel behind the list, which a moving row covers.
inline bool PlayerRowsAtRest(TPlatformImpl& impl) {
  for (int gap = 0; gap < 3; ++gap)
    if ((FramePixel(impl, kPlayerRowX - 130, static_cast<uint32_t>(192 + 4 + 54 * (gap + 1))) &
         0xFF) > 110)
      return false;
  return true;
}

// Plays the sample's match-three board, while it is open, to a win by
// pressing pieces where the mouse would: a swap of two neighbours that
// makes a run, preferring runs over locks and marks, then rubies. Deals are
// random: a board whose last locks or marks no swap can reach is dealt
// again (R) after a run of swaps that opened none. Call `Frame` every frame.
class MatchThreeBot {
 public:
  bool won = false;
  int swaps = 0;

  void Frame(TPlatformImpl& impl) {
    const uint32_t now = impl.GetTime();
    // The packages of the game's Lua world, reached through its scene controller.
    lua_State* L = MainState();
    auto* game = dynamic_cast<R3Game*>(ILuaPackage::FindPackage(L, "r3"));
    if (auto* values = dynamic_cast<VValueManager*>(ILuaPackage::FindPackage(L, "value")))
      values->SetNumber("r3.piece_speed", 40, false);
    if (won || game == nullptr || game->GetBoard() == nullptr || game->Pieces().empty()) return;
    if (game->IsWon()) {
      won = true;
      return;
    }
    if (now < mQuietUntil) return;
    mQuietUntil = now + 60;
    if (!mPresses.empty()) {
      // The pointer goes to the piece, then presses it a little later
      // (moves are delivered after the buttons posted with them).
      const TVec2 at = std::dynamic_pointer_cast<R3Piece>(mPresses.front())->GetAbsPosition();
      const auto point = host::window::PackPoint(static_cast<int>(at.x), static_cast<int>(at.y));
      impl.Windows().PostInput({impl.MainWindow(), host::window::MessageId::kMouseMove, 0, point});
      if (mPointed) {
        impl.Windows().PostInput(
            {impl.MainWindow(), host::window::MessageId::kLeftButtonDown, 1, point});
        impl.Windows().PostInput(
            {impl.MainWindow(), host::window::MessageId::kLeftButtonUp, 0, point});
        mPresses.erase(mPresses.begin());
      }
      mPointed = !mPointed;
      return;
    }
    if (game->IsBlocked() || game->AreMatchesPending()) return;
    if (game->GetSelected()) {
      mPresses.push_back(game->GetSelected());
      return;
    }
    // The best swap of two unlocked neighbours.
    const R3Board& board = *game->GetBoard();
    int left = 0;
    for (const auto& [pos, piece] : game->Pieces())
      if (const R3Cell* c = board.CellAt(pos)) left += (c->locks != 0) + (c->marks != 0);
    if (left != mLocksAndMarks) {
      mLocksAndMarks = left;
      mSwapsWithoutProgress = 0;
    } else if (left != 0 && ++mSwapsWithoutProgress > 40) {
      mLocksAndMarks = -1;
      Deal(impl);
      return;
    }
    int bestScore = 0;
    R3PiecePtr bestA, bestB;
    for (const auto& [pos, piece] : game->Pieces()) {
      if (!piece || board.IsLocked(pos)) continue;
      for (const R3GridPos next : {R3GridPos{pos.x + 1, pos.y}, R3GridPos{pos.x, pos.y + 1}}) {
        const R3PiecePtr other = game->GetPieceAtPos(next);
        if (!other || board.IsLocked(next)) continue;
        R3RunVector runs;
        if (!game->SwapMakesMatch(piece, other, runs)) continue;
        int score = 1;
        for (const R3MatchList& run : runs)
          for (const R3GridPos cell : run.Positions()) {
            const R3Cell* c = board.CellAt(cell);
            if (c->locks != 0 || c->marks != 0) score += 100;
            const R3PiecePtr p = game->GetPieceAtPos(cell);
            if (p && p->GetType() == "ruby") score += 10;
          }
        if (score > bestScore) {
          bestScore = score;
          bestA = piece;
          bestB = other;
        }
      }
    }
    if (!bestA) {
      Deal(impl);
      return;
    }
    mPresses = {bestA, bestB};
    ++swaps;
  }

 private:
  static void Deal(TPlatformImpl& impl) {
    impl.Windows().PostInput({impl.MainWindow(), host::window::MessageId::kKeyDown, 'R', 0});
    impl.Windows().PostInput({impl.MainWindow(), host::window::MessageId::kKeyUp, 'R', 0});
  }

  uint32_t mQuietUntil = 0;
  // The pieces still to press, one a few frames after the other, as a
  // player's mouse would travel between them.
  std::vector<R3PiecePtr> mPresses;
  bool mPointed = false;
  int mLocksAndMarks = -1;
  int mSwapsWithoutProgress = 0;
};

// Writes the last presented frame as `name` into ENGINE_TEST_FRAMES_DIR,
// when that is set, for a person to look at.
inline void SaveTestFrame(TPlatformImpl& impl, const std::string& name) {
  const char* folder = std::getenv("ENGINE_TEST_FRAMES_DIR");
  if (!folder || !impl.DisplaySystem()) return;
  auto& presenter =
      static_cast<host::display::memory::MemoryPresenter&>(impl.DisplaySystem()->GetPresenter());
  host::display::memory::WritePng(std::string(folder) + "/" + name, presenter.LastFrame());
}

// Whether the title menu has been shown for a moment (TitleMenuShown),
// asked at each tick; once it has, it answers true from then on.
class TitleShownFor {
 public:
  bool Enough(TPlatformImpl& impl, uint32_t) {
    mSeen = mSeen || TitleMenuShown(impl);
    return mSeen;
  }

 private:
  bool mSeen = false;
};

// A task of the platform's per-frame list that calls `step` with the tick
// count and the platform's time until `step` answers false.
class TickScript : public TTask {
 public:
  explicit TickScript(std::function<bool(int)> step) : mStep(std::move(step)) {}
  bool Run() override { return mStep(++mTicks); }

 private:
  std::function<bool(int)> mStep;
  int mTicks = 0;
};

class RunningGameTest : public GameFoldersTest {
 protected:
  explicit RunningGameTest(const std::string& label = "running-game") : GameFoldersTest(label) {}

  static std::unique_ptr<host::window::WindowSystem> MemoryWindows() {
    return std::make_unique<host::window::WindowSystem>(
        std::make_unique<host::window::MemoryWindowBackend>());
  }

  // Runs the sample game's main routine; `before` runs first, `after` once
  // the main routine returned (the platform still stands). Answers what
  // the sample's scripts printed. The settings in `options` go on the
  // command line; by default the splash screen is left out, so that input
  // reaches the game from the first frame. `game` is the game's folder (a
  // path without blanks): the sample's by default.
  std::string RunSample(const std::function<void(TPlatform&)>& before,
                        const std::function<void(TPlatform&)>& after,
                        const std::string& options = "splashtime=0",
                        const std::string& game = std::string(ENGINE_SOURCE_DIR) + "/sample") {
    SetGameDefaults();
    testing::internal::CaptureStdout();
    PlatformMain(
        std::string("qev --multiple -wd=") + game +
            (options.empty() ? std::string() : " options=" + options),
        [&](TPlatform& platform, const char* commandLine) {
          before(platform);
          GameMain(platform, commandLine);
          after(platform);
        },
        false, MemoryWindows);
    return testing::internal::GetCapturedStdout();
  }

  std::string Log() const { return mData.Read("user/logfile.txt"); }

  // One step of a played game: `act` runs once `ready` has held for
  // `settle` ms of frames (300 by default; 0 acts on the first frame it
  // holds, as a player's second click of a double click comes); `ready` is
  // asked every frame until then. A step waits for it `patience` ms at most.
  struct Step {
    std::function<bool(TPlatformImpl&)> ready;
    std::function<void(TPlatformImpl&)> act;
    uint32_t patience = 20000;
    uint32_t settle = 300;
  };
  // Plays the sample through `steps`; a step that waits in vain ends the
  // game (as the window's close button does). The frame each step acts on is written to
  // ENGINE_TEST_FRAMES_DIR as "<label>-<step>.png" when that names a folder.
  // Answers what the scripts printed; `reached` is the number of steps that
  // acted. `game` is the game's folder, the sample's by default.
  std::string PlaySteps(const std::vector<Step>& steps, const std::string& label,
                        size_t* reached = nullptr, const std::string& options = "splashtime=0",
                        const std::string& game = std::string(ENGINE_SOURCE_DIR) + "/sample") {
    size_t done = 0;
    const uint32_t frameMs = mFrameClockMs;
    mFrameClock = frameMs != 0 ? std::make_shared<uint32_t>(0) : nullptr;
    const std::string printed = RunSample(
        [&steps, &label, &done, frameMs, now = mFrameClock](TPlatform& platform) {
          TPlatformImpl& impl = platform.Impl();
          if (frameMs != 0) {
            // The game's clock goes on from where it stands, a frame at a
            // time.
            *now = impl.TickMs();
            impl.SetTickSource([now] { return *now; });
            platform.AddTask(std::make_unique<TickScript>([now, frameMs](int) {
              *now += frameMs;
              return true;
            }));
          }
          platform.AddTask(std::make_unique<TickScript>(
              [&impl, &platform, &steps, &label, &done, readySince = uint32_t{0},
               waitingSince = uint32_t{0}](int) mutable {
                if (done >= steps.size()) return false;
                if (waitingSince == 0) waitingSince = platform.GetTime();
                if (platform.GetTime() > waitingSince + steps[done].patience) {
                  SaveTestFrame(impl, label + "-stuck-" + std::to_string(done) + ".png");
                  PostClose(impl);
                  return false;
                }
                // A step that waits for its screen to settle also waits
                // until the sample's own watch has seen that screen on top
                // and held it past the instant of the change (a key before
                // then is taken as pressed on the screen before): a frame
                // that comes late (a busy machine) may show the change to the
                // watch only after the step first saw it.
                if (!steps[done].ready(impl) ||
                    (steps[done].settle > 0 && ScreensJustChangedForTheSample())) {
                  readySince = 0;
                  return true;
                }
                if (readySince == 0) readySince = platform.GetTime();
                if (platform.GetTime() < readySince + steps[done].settle) return true;
                SaveTestFrame(impl, label + "-" + std::to_string(done) + ".png");
                steps[done].act(impl);
                ++done;
                readySince = 0;
                waitingSince = 0;
                return true;
              }));
        },
        [](TPlatform&) {}, options, game);
    if (reached != nullptr) *reached = done;
    return printed;
  }

  // When not 0, PlaySteps runs the game on a clock that goes on this many
  // ms a frame instead of with the wall clock: what a step times (a double
  // click's second press 100 ms after the first) is then what the game
  // sees, however long a busy machine takes to make each frame.
  uint32_t mFrameClockMs = 0;
  // That clock while PlaySteps runs on it (null otherwise): a step may put
  // it on, as a frame that takes long does.
  std::shared_ptr<uint32_t> mFrameClock;

  // Fails unless the notes come in this order in `printed` (each a line
  // "sample: <note>", or its beginning).
  static void ExpectNotesInOrder(const std::string& printed, const std::vector<std::string>& notes) {
    size_t last = 0;
    for (const std::string& note : notes) {
      const size_t at = printed.find("sample: " + note, last);
      ASSERT_NE(at, std::string::npos) << "\"" << note << "\" missing or out of order in:\n" << printed;
      last = at;
    }
  }

  // The positions of the lines in the log, in order; fails on a missing one.
  void ExpectLogOrder(const std::vector<std::string>& lines) {
    const std::string log = Log();
    std::size_t last = 0;
    for (const std::string& line : lines) {
      const std::size_t at = log.find(line, last);
      ASSERT_NE(at, std::string::npos) << "\"" << line << "\" missing or out of order in:\n" << log;
      last = at;
    }
  }
};
