// The game's main routine over the memory backends, with the sample game:
// the core object between start-up and shut-down, input reaching the
// sample's Lua callbacks, timers, the window title and the frame files.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "core/app/frame_files_presenter.h"
#include "core/app/platform.h"
#include "core/platform/assets/asset_manager.h"
#include "core/platform/log/log.h"
#include "core/render/cursor/cursor_slots.h"
#include "core/render/texture/texture.h"
#include "framework/core/values/value_manager.h"
#include "framework/editor/scene_editor.h"
#include "framework/scene/controller/scene_controller.h"
#include "game/game_defaults.h"
#include "game/game_main.h"
#include "game/match_three/game.h"
#include "game/match_three/sprites/piece.h"
#include "host/display/memory/memory_presenter.h"
#include "host/os/folders.h"
#include "host/window/input_messages.h"
#include "host/window/memory/memory_window_backend.h"
#include "running_game_fixture.h"
#include "support/scoped_env.h"
#include "support/temp_folder.h"

namespace {

// One frame file is asked for: the game draws, writes it, closes itself
// through its quit script, and every layer goes in order.
TEST_F(RunningGameTest, StartsWithTheCoreWritesAFrameAndShutsDownInOrder) {
  test_support::ScopedEnv folder{TFrameFilesPresenter::kFolderVariable, mData / "frames"};
  test_support::ScopedEnv count{TFrameFilesPresenter::kCountVariable, "1"};
  std::string title;
  const std::string printed = RunSample([](TPlatform&) {},
                                        [&](TPlatform& platform) {
                                          auto& impl = platform.Impl();
                                          title = impl.Windows().GetTitle(impl.MainWindow());
                                        });
  EXPECT_EQ(title, "Qev: Sample Game");
  // The display opens (and presents) while the core is being made.
  ExpectLogOrder({"Renderer created", "Frame written", "The last frame file is written", "Framework core destroyed"});
  ExpectLogOrder({"Renderer created", "Framework core created", "Framework core destroyed", "Window manager destroyed",
                  "Sound manager stopped", "Renderer destroyed"});
  const std::string png = mData.Read("frames/frame-0000.png");
  ASSERT_GE(png.size(), 8u);
  EXPECT_EQ(png.substr(1, 3), "PNG");
  EXPECT_FALSE(mData.Exists("frames/frame-0001.png"));
  EXPECT_NE(printed.find("sample: scene manager started\nsample: main loop\n"), std::string::npos) << printed;
  EXPECT_NE(printed.find("sample: quit\n"), std::string::npos) << printed;
}

// Keys pressed and characters typed in the running loop reach the sample's callback table
// through the core object, with the codes the script reference gives them
// (Space 32, F1 112, F12 123, the number pad's 7 that of "7"); its timer
// fires on the platform clock (and says so with "verbosedebug" on); Escape
// asks whether to leave the game, and Return answers Yes.
TEST_F(RunningGameTest, KeysAndTimersReachTheSampleScripts) {
  const std::string printed = RunSample(
      [](TPlatform& platform) {
        TPlatformImpl& impl = platform.Impl();
        uint32_t timerDue = 0;
        platform.AddTask(std::make_unique<TickScript>([&impl, &platform, timerDue](int tick) mutable {
          const auto press = [&](std::uintptr_t key) {
            impl.Windows().PostInput({impl.MainWindow(), host::window::MessageId::kKeyDown, key, 0});
            impl.Windows().PostInput({impl.MainWindow(), host::window::MessageId::kKeyUp, key, 0});
          };
          if (tick == 3) {
            for (const std::uintptr_t key : {0x20, 0x70, 0x7B, 0x67}) press(key);
            press(0x41);
            // The character of the key, as the window system sends it.
            for (const auto& message : host::window::CharacterMessages(impl.MainWindow(), "a"))
              impl.Windows().PostInput(message);
            timerDue = platform.GetTime() + 1100;
          }
          if (tick > 3 && platform.GetTime() >= timerDue) {
            // Escape asks whether to leave the game; Return answers Yes.
            press(0x1B);
            press(0x0D);
            return false;
          }
          return true;
        }));
      },
      [](TPlatform&) {}, "splashtime=0&verbosedebug=1");
  const std::size_t key = printed.find("sample: key 65\n");
  // The sample runs in UTF-8 mode: the character arrives as a Unicode
  // character, which reaches "onchar" like a single-byte one.
  EXPECT_NE(printed.find("sample: key 65\nsample: char 97\n"), std::string::npos) << printed;
  EXPECT_NE(
      printed.find(
          "sample: key 32\nsample: key 112\nsample: key 123\nsample: key 55\nsample: key 65\n"),
      std::string::npos)
      << printed;
  const std::size_t timer = printed.find("sample: timer 1\n");
  const std::size_t escape = printed.find("sample: key 27\n");
  ASSERT_NE(key, std::string::npos) << printed;
  ASSERT_NE(timer, std::string::npos) << printed;
  ASSERT_NE(escape, std::string::npos) << printed;
  // The sample's timer may fire before the key on a slow start; both come
  // before Escape, which is pressed more than a second after the key.
  EXPECT_LT(key, escape);
  EXPECT_LT(timer, escape);
  EXPECT_EQ(printed.find("sample: quit\n"), std::string::npos) << "Escape exits without a close request";
  ExpectLogOrder({"Framework core created", "Framework core destroyed", "Renderer destroyed"});
}

// Images of every format the engine reads show in a running game: a small
// game folder whose one screen is a sprite of a JPEG-2000 picture draws the
// picture's pixels at its size.
namespace fs = std::filesystem;

class ImageFormatsRunningTest : public RunningGameTest {
 protected:
  ImageFormatsRunningTest() : RunningGameTest("image-formats") {}

  void Write(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
  }

  // The smallest game with its screen replaced: a black window with
  // `image` drawn 20 times its size, centred at (320, 240).
  std::string GameShowing(const std::string& fixture, const std::string& image) {
    const fs::path game = fs::path(mData / "game");
    fs::copy(fs::path(ENGINE_SOURCE_DIR) / "examples/smallest", game, fs::copy_options::recursive);
    fs::create_directories(game / "assets/images");
    fs::copy_file(fs::path(ENGINE_SOURCE_DIR) / "tests/core/platform/image/data" / fixture,
                  game / "assets/images" / image);
    Write(game / "assets/scripts/mainloop.lua",
          "hadex.SetDisplay(640, 480, false)\n"
          "print('picture: ' .. tostring(DoModal('scenes/picture.lua')))\n");
    Write(game / "assets/scenes/picture.lua",
          "MakeScene{ name = 'picture',\n"
          "  Window2D{ name = 'w', x = 0, y = 0, w = 640, h = 480, bgcolor = { 0, 0, 0, 1 },\n"
          "    Sprite{ name = 'image', image = 'images/" +
              image +
              "', x = 320, y = 240, scale = 20 },\n"
              "  },\n"
              "}\n");
    return game.string();
  }
};

// The 3 x 2 colour picture of the decoder's fixtures: its pixel (x, y) is
// red 20 + 80x + y, green 200 - 60x + 10y, blue 30(x + y) + 7.
TEST_F(ImageFormatsRunningTest, AJpeg2000PictureShowsAtItsSizeWithItsPixels) {
  const std::string game = GameShowing("rgb_3x2.jp2", "picture.jp2");
  // The box of lit pixels around the window's centre, and the colours at
  // the middle of each of the picture's pixels (each drawn 20 x 20).
  int left = 0, top = 0, right = -1, bottom = -1;
  uint32_t cells[2][3] = {};
  bool seen = false;
  RunSample(
      [&](TPlatform& platform) {
        TPlatformImpl& impl = platform.Impl();
        const uint32_t start = platform.GetTime();
        platform.AddTask(std::make_unique<TickScript>([&, start](int) {
          ReadLastFrame(impl, [&](const host::display::memory::Picture& frame) {
            if (frame.width < 640 || frame.height < 480) return;
            left = 640, top = 480, right = -1, bottom = -1;
            for (uint32_t y = 160; y < 320; ++y)
              for (uint32_t x = 220; x < 420; ++x)
                if ((frame.At(x, y) & 0xFFFFFF) != 0) {
                  left = std::min(left, static_cast<int>(x));
                  right = std::max(right, static_cast<int>(x));
                  top = std::min(top, static_cast<int>(y));
                  bottom = std::max(bottom, static_cast<int>(y));
                }
            if (right < 0) return;
            seen = true;
            for (int cy = 0; cy < 2; ++cy)
              for (int cx = 0; cx < 3; ++cx)
                cells[cy][cx] = frame.At(static_cast<uint32_t>(left + 20 * cx + 10),
                                         static_cast<uint32_t>(top + 20 * cy + 10));
          });
          if (!seen && platform.GetTime() - start < 10000) return true;
          platform.Exit(0);
          return false;
        }));
      },
      [](TPlatform&) {}, "splashtime=0", game);
  EXPECT_EQ(Log().find("unknown image format"), std::string::npos) << Log();
  ASSERT_TRUE(seen) << "the picture never showed\n" << Log();
  EXPECT_NEAR(right - left + 1, 60, 1);
  EXPECT_NEAR(bottom - top + 1, 40, 1);
  for (int cy = 0; cy < 2; ++cy)
    for (int cx = 0; cx < 3; ++cx) {
      SCOPED_TRACE(testing::Message() << "pixel (" << cx << ", " << cy << ")");
      const uint32_t c = cells[cy][cx];
      EXPECT_NEAR(static_cast<int>((c >> 16) & 0xFF), 20 + 80 * cx + cy, 8);
      EXPECT_NEAR(static_cast<int>((c >> 8) & 0xFF), 200 - 60 * cx + 10 * cy, 8);
      EXPECT_NEAR(static_cast<int>(c & 0xFF), 30 * (cx + cy) + 7, 8);
    }
}

// Textures of the running game come from the platform's texture context
// and are shared through its asset cache.
TEST_F(RunningGameTest, TexturesLoadThroughThePlatformsCache) {
  bool shared = false, dead = false, cursorShown = false;
  RunSample(
      [&](TPlatform& platform) {
        TPlatformImpl& impl = platform.Impl();
        platform.AddTask(std::make_unique<TickScript>([&](int tick) {
          if (tick < 2) return true;
          if (!impl.TextureContext()) {
            ADD_FAILURE() << "the texture context is made with the renderer";
          } else {
            // The game's cursor is held by the platform; a mipmapped copy
            // of its image is a texture of its own that nothing else holds.
            auto image = TTexture::Get(*impl.TextureContext(), "cursor/qev_cursor.png", TTexture::kTextureMipmap);
            shared = image && impl.AssetManager().Find("cursor/qev_cursor.png:m:tex") == image;
            cursorShown = impl.CursorSlots() != nullptr &&
                          impl.CursorSlots()->ShownTexture() ==
                              impl.AssetManager().Find("cursor/qev_cursor.png:tex");
          }
          dead = !impl.AssetManager().Find("cursor/qev_cursor.png:m:tex");
          platform.Exit(0);
          return false;
        }));
      },
      [](TPlatform&) {});
  EXPECT_TRUE(shared);
  EXPECT_TRUE(dead) << "the cache holds no texture alive";
  EXPECT_TRUE(cursorShown) << "the game's cursor is the mouse image";
}

// The game's cursor image is drawn into the presented frames where the
// pointer is (the system shows no cursor over the window).
TEST_F(RunningGameTest, TheGameCursorIsDrawnAtThePointer) {
  uint32_t under = 0;
  bool cursorSet = false;
  RunSample(
      [&](TPlatform& platform) {
        TPlatformImpl& impl = platform.Impl();
        std::optional<size_t> framesAtMove;
        uint32_t movedAt = 0;
        platform.AddTask(std::make_unique<TickScript>([&, framesAtMove, movedAt](int) mutable {
          auto* system = impl.DisplaySystem();
          if (system == nullptr) return true;
          auto& presenter = static_cast<host::display::memory::MemoryPresenter&>(system->GetPresenter());
          // The pointer comes once the game's own cursor is the mouse image,
          // however fast the game got there.
          if (movedAt == 0) {
            cursorSet = impl.CursorSlots() != nullptr &&
                        impl.CursorSlots()->ShownTexture() == impl.AssetManager().Find("cursor/qev_cursor.png:tex");
            if (!cursorSet) {
              if (platform.GetTime() < 20000) return true;
              platform.Exit(0);
              return false;
            }
            impl.Windows().PostInput({impl.MainWindow(), host::window::MessageId::kMouseMove, 0,
                                      host::window::PackPoint(100, 550)});
            movedAt = platform.GetTime();
            return true;
          }
          // Frames are counted from the moment the game has taken the move
          // (a drawing or a repaint may come before it).
          if (!framesAtMove) {
            if (impl.Window().Notes().mousePosition != host::window::PackPoint(100, 550) &&
                platform.GetTime() < movedAt + 10000)
              return true;
            framesAtMove = presenter.FramesShown();
          }
          // Two whole frames after that (the first may have begun before
          // it), or a time limit.
          if (presenter.FramesShown() < *framesAtMove + 2 && platform.GetTime() < movedAt + 10000) return true;
          // Below the tip the sample's cursor is orange.
          under = FramePixel(impl, 101, 556);
          platform.Exit(0);
          return false;
        }));
      },
      [](TPlatform&) {});
  ASSERT_TRUE(cursorSet) << "the game's cursor never became the mouse image";
  EXPECT_GT((under >> 16) & 0xFF, 200u) << std::hex << under;
  EXPECT_GT((under >> 8) & 0xFF, 140u) << std::hex << under;
  EXPECT_LT(under & 0xFF, 100u) << std::hex << under;
}

// The garden follows the title once its "Garden" button is clicked (as
// soon as the menu is drawn): clicks on the lantern light it (the sprite
// object enters its second state) and put it out again, in turn. The
// lantern's clicks come every 0.7 s from 1 s after the button's, so that
// some land after the garden is up even on a slow machine.
TEST_F(RunningGameTest, ClickingTheLanternInTheGardenSwitchesItsState) {
  constexpr int kClicks = 5;
  const std::string printed = RunSample(
      [](TPlatform& platform) {
        TPlatformImpl& impl = platform.Impl();
        uint32_t gardenClick = 0;
        int clicks = 0;
        platform.AddTask(std::make_unique<TickScript>([&impl, &platform, gardenClick, clicks](int) mutable {
          if (gardenClick == 0) {
            if (!TitleMenuShown(impl)) return true;
            PostClick(impl, 400, 355);
            gardenClick = platform.GetTime();
            return true;
          }
          if (platform.GetTime() < gardenClick + 1000 + 700 * static_cast<uint32_t>(clicks)) return true;
          if (clicks < kClicks) {
            PostClick(impl, 250, 400);
            ++clicks;
            return true;
          }
          // Escape asks whether to leave the game; Return answers Yes.
          impl.Windows().PostInput({impl.MainWindow(), host::window::MessageId::kKeyDown, 0x1B, 0});
          impl.Windows().PostInput({impl.MainWindow(), host::window::MessageId::kKeyDown, 0x0D, 0});
          return false;
        }));
      },
      [](TPlatform&) {});
  const std::size_t garden = printed.find("sample: garden shown\n");
  ASSERT_NE(garden, std::string::npos) << printed;
  // The lantern's notes alternate, starting with "lit".
  std::vector<std::string> states;
  for (std::size_t at = printed.find("sample: lantern "); at != std::string::npos;
       at = printed.find("sample: lantern ", at + 1)) {
    EXPECT_LT(garden, at);
    states.push_back(printed.substr(at + 16, printed.find('\n', at) - at - 16));
  }
  ASSERT_FALSE(states.empty()) << printed;
  for (std::size_t i = 0; i < states.size(); ++i) EXPECT_EQ(states[i], i % 2 == 0 ? "lit" : "dark") << printed;
}

// The match-three board, opened from the title with M, is played to a win
// by pressing pieces where the mouse would: a swap of two neighbours that
// makes a run, preferring runs over locks and marks, then rubies. The won
// board closes back to the title.
TEST_F(RunningGameTest, TheMatchThreeBoardIsPlayedToAWinWithTheMouse) {
  MatchThreeBot bot;
  const std::string printed = RunSample(
      [&](TPlatform& platform) {
        TPlatformImpl& impl = platform.Impl();
        const uint32_t start = platform.GetTime();
        platform.AddTask(
            std::make_unique<TickScript>([&, start, wonAt = uint32_t{0}, pressed = false, title = TitleShownFor()](int) mutable {
              const uint32_t now = platform.GetTime();
              if (!pressed && title.Enough(impl, now)) {
                pressed = true;
                PostKey(impl, 'M');
              }
              if (now - start > 240000 || (wonAt != 0 && now - wonAt > 5000)) {
                PostKey(impl, 0x1B);  // Escape asks whether to leave; Return answers Yes.
                PostKey(impl, 0x0D);
                return false;
              }
              bot.Frame(impl);
              if (bot.won && wonAt == 0) wonAt = now;
              return true;
            }));
      },
      [](TPlatform&) {});
  const bool won = bot.won;
  const int swaps = bot.swaps;
  EXPECT_TRUE(won) << swaps << " swaps\n" << printed;
  const std::size_t shown = printed.find("sample: match3 shown\n");
  const std::size_t last = printed.find("sample: match3 rubies 0\n");
  const std::size_t win = printed.find("sample: match3 won\n");
  const std::size_t closed = printed.find("sample: match3 closed\n");
  ASSERT_NE(shown, std::string::npos) << printed;
  EXPECT_NE(printed.find("sample: match3 rubies 9\n"), std::string::npos) << printed;
  EXPECT_LT(shown, last) << printed;
  EXPECT_LT(win, closed) << printed;
  // Every sprite of the board is made in its scene.
  EXPECT_EQ(Log().find("Object script of ''"), std::string::npos) << Log();
}

// A damaged board or level file leaves no dead board on the screen: the
// match-three scene says why it cannot start, the fault is named once on
// standard error and in the log with its file and place, and a key takes
// the player back to the title.
TEST_F(RunningGameTest, ADamagedBoardOrLevelSaysWhyAndGoesBackToTheTitle) {
  const std::string sample = std::string(ENGINE_SOURCE_DIR) + "/sample";
  const std::string board = test_support::ReadWholeFile(sample + "/assets/boards/match3.txt");
  const std::string level = test_support::ReadWholeFile(sample + "/assets/levels/match3.xml");
  const std::size_t garbage = level.find("  <gravity>");
  ASSERT_NE(garbage, std::string::npos);
  const struct {
    const char* label;
    const char* file;
    std::string text;
    const char* reported;
  } cases[] = {
      {"board whose cells have no size", "boards/match3.txt", "0" + board.substr(board.find(':')),
       "boards/match3.txt:1:1: the match-three board is refused: the header's cell size is not "
       "positive"},
      {"level cut by garbage before its goals", "levels/match3.xml",
       level.substr(0, garbage) + "  \x8f\x02\xe9",
       "levels/match3.xml: the match-three level names no goal, so its pieces would have no kind "
       "(the file is damaged at line 7, column 3: a control character (byte 0x02); it is read "
       "as written)"},
  };
  for (const auto& c : cases) {
    const std::string game = mData / "game";
    std::filesystem::remove_all(game);
    std::filesystem::copy(sample, game, std::filesystem::copy_options::recursive);
    mData.Write(std::string("game/assets/") + c.file, c.text);
    std::filesystem::remove(mData / "user/logfile.txt");
    bool backAtTheTitle = false;
    testing::internal::CaptureStderr();
    const std::string printed = RunSample(
        [&](TPlatform& platform) {
          TPlatformImpl& impl = platform.Impl();
          const uint32_t start = platform.GetTime();
          uint32_t coveredSince = 0;
          bool asked = false;
          platform.AddTask(
              std::make_unique<TickScript>([&, start, coveredSince, asked, pressed = false,
                                            backSince = uint32_t{0},
                                            titleFor = TitleShownFor()](int) mutable {
                const uint32_t now = platform.GetTime();
                const auto key = [&](std::uintptr_t code) {
                  impl.Windows().PostInput(
                      {impl.MainWindow(), host::window::MessageId::kKeyDown, code, 0});
                  impl.Windows().PostInput(
                      {impl.MainWindow(), host::window::MessageId::kKeyUp, code, 0});
                };
                if (!pressed && titleFor.Enough(impl, now)) {
                  pressed = true;
                  key('M');
                }
                const bool title = TitleMenuShown(impl);
                if (asked && title && backSince == 0) backSince = now;
                // Back at the title: a moment to look, then Escape, as a
                // key in the same instant as the title came is the board's.
                if (backSince != 0 && now - backSince >= kFirstKeyMs) backAtTheTitle = true;
                if (backAtTheTitle || now - start > 60000) {
                  key(0x1B);  // Escape asks whether to leave; Return answers Yes.
                  key(0x0D);
                  return false;
                }
                // The board's scene covers the title: a moment to look, then a key.
                if (pressed && !title && coveredSince == 0) coveredSince = now;
                if (!asked && coveredSince != 0 && now - coveredSince > 1000) {
                  SaveTestFrame(impl, std::string("match3-cannot-start-") + c.file[0] + ".png");
                  key(' ');
                  asked = true;
                }
                return true;
              }));
        },
        [](TPlatform&) {}, "splashtime=0", game);
    const std::string errors = testing::internal::GetCapturedStderr();
    const std::string log = Log();
    EXPECT_TRUE(backAtTheTitle) << c.label << "\n" << printed;
    const std::size_t refused = printed.find("sample: match3 cannot start\n");
    EXPECT_NE(refused, std::string::npos) << c.label << "\n" << printed;
    EXPECT_LT(refused, printed.find("sample: match3 closed\n")) << c.label << "\n" << printed;
    EXPECT_EQ(printed.find("sample: match3 shown\n"), std::string::npos) << c.label;
    const auto count = [](const std::string& text, const std::string& part) {
      std::size_t n = 0;
      for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
      return n;
    };
    EXPECT_EQ(count(errors, c.reported), 1u) << c.label << "\n" << errors;
    EXPECT_EQ(count(log, c.reported), 1u) << c.label << "\n" << log;
    EXPECT_EQ(log.find("Object script of ''"), std::string::npos) << c.label;
  }
}

// The damaged board waits for a key or a click of its own: one that answers
// Escape's question over it, or the pause screen's "Resume", leaves it as
// it is; then a key takes the player back to the title.
TEST_F(RunningGameTest, ADamagedBoardKeepsWhatTheQuestionAndThePauseScreenOverItTake) {
  const std::string sample = std::string(ENGINE_SOURCE_DIR) + "/sample";
  const std::string game = mData / "game";
  std::filesystem::copy(sample, game, std::filesystem::copy_options::recursive);
  const std::string board = test_support::ReadWholeFile(sample + "/assets/boards/match3.txt");
  mData.Write("game/assets/boards/match3.txt", "0" + board.substr(board.find(':')));
  const auto onTop = [](const char* layer) { return AskTheGame("return sample.TopLayer()") == layer; };
  const auto boardRefused = [onTop](TPlatformImpl&) {
    return onTop("match3") && NodeText("match3", "goal") == "This board cannot be played";
  };
  const auto loseFocus = [](TPlatformImpl& impl) {
    for (const bool active : {false, true})
      for (const auto& message : host::window::ActivationMessages(impl.MainWindow(), active))
        impl.Windows().PostInput(message);
  };
  size_t reached = 0;
  testing::internal::CaptureStderr();
  const std::string printed = PlaySteps(
      {
          {TitleMenuShown, Press('M', 'm')},
          {boardRefused, Press(0x1B)},
          {LeaveDialogShown, ClickAt(483, 357)},  // Stay
          {HeldFor(boardRefused, 1000), loseFocus},
          {[onTop](TPlatformImpl&) { return onTop("pause"); }, ClickAt(400, 340)},  // Resume
          {HeldFor(boardRefused, 1000), Press(' ', ' ')},
          {TitleMenuShown, ClickAt(400, 475)},  // Quit
      },
      "damaged-board-covered", &reached, "splashtime=0", game);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(reached, 7u) << printed;
  ExpectNotesInOrder(printed, {"match3 cannot start", "quit dialog: no", "paused", "resumed",
                               "match3 closed", "menu quit"});
}

// The garden's creature: a click on the pond's stepping stone sends it
// there along the garden's paths, and it arrives; the key D shows the paths.
TEST_F(RunningGameTest, ClickingAStoneSendsTheGardenCreatureThere) {
  const std::string printed = RunSample(
      [](TPlatform& platform) {
        TPlatformImpl& impl = platform.Impl();
        uint32_t start = 0;
        int step = 0;
        platform.AddTask(std::make_unique<TickScript>([&impl, &platform, start, step](int) mutable {
          // The title menu's "Garden" button first, then clicks 3 s apart,
          // more than the walk takes (the later ones for a slow machine,
          // where the garden comes late; one that lands after the arrival
          // reports it again), then the key D and Escape.
          if (start == 0) {
            if (!TitleMenuShown(impl)) return true;
            PostClick(impl, 400, 355);
            start = platform.GetTime();
            return true;
          }
          static constexpr uint32_t kDue[] = {1500, 4500, 7500, 9500, 10500};
          if (step >= 5 || platform.GetTime() < start + kDue[step]) return true;
          const auto post = [&](host::window::MessageId id, std::uintptr_t keys) {
            impl.Windows().PostInput(
                {impl.MainWindow(), id, keys, host::window::PackPoint(560, 563)});
          };
          if (step < 3) {
            post(host::window::MessageId::kMouseMove, 0);
            post(host::window::MessageId::kLeftButtonDown, 1);
            post(host::window::MessageId::kLeftButtonUp, 0);
          } else {
            impl.Windows().PostInput({impl.MainWindow(), host::window::MessageId::kKeyDown,
                                      std::uintptr_t{step == 3 ? 0x44u : 0x1Bu}, 0});
            // Escape asks whether to leave the game; Return answers Yes.
            if (step == 4)
              impl.Windows().PostInput({impl.MainWindow(), host::window::MessageId::kKeyDown, 0x0D, 0});
          }
          return ++step < 5;
        }));
      },
      [](TPlatform&) {});
  const std::size_t sent = printed.find("sample: creature sent to pond\n");
  ASSERT_NE(sent, std::string::npos) << printed;
  EXPECT_NE(printed.find("sample: creature at pond\n", sent), std::string::npos) << printed;
  EXPECT_NE(printed.find("sample: paths shown\n"), std::string::npos) << printed;
}

// The title menu through the real input path: "Options" opens the options
// panel, a press on the middle of its effects slider's track sets the sound
// level to 50, "Back" closes the panel and "Quit" leaves the game. Each click waits
// until the frame shows what it needs (the menu, the panel's dimmed
// background, the knob moved to the middle, the menu again).
TEST_F(RunningGameTest, TheTitleMenuOpensOptionsWhoseSliderSetsTheSoundLevel) {
  struct Click {
    std::function<bool(TPlatformImpl&)> ready;
    int32_t x, y;
  };
  const auto dimmed = [](TPlatformImpl& impl) { return (FramePixel(impl, 100, 100) & 0xFF) < 70; };
  // Left of the pointer, which the game draws over the knob.
  const auto knobInTheMiddle = [](TPlatformImpl& impl) { return (FramePixel(impl, 396, 266) >> 16) > 200; };
  const std::vector<Click> clicks = {
      {TitleMenuShown, 400, 415},  // Options
      {dimmed, 400, 274},          // the middle of the sound level slider's track
      {knobInTheMiddle, 400, 500}, // Back
      {TitleMenuShown, 400, 475},  // Quit
  };
  const std::string printed = RunSample(
      [&clicks](TPlatform& platform) {
        TPlatformImpl& impl = platform.Impl();
        size_t next = 0;
        uint32_t readySince = 0;
        platform.AddTask(std::make_unique<TickScript>([&impl, &platform, &clicks, next, readySince](int) mutable {
          if (next >= clicks.size()) return false;
          if (!clicks[next].ready(impl)) {
            readySince = 0;
            return true;
          }
          // A moment for the scene that is drawn to take input as well.
          if (readySince == 0) readySince = platform.GetTime();
          if (platform.GetTime() < readySince + 200) return true;
          PostClick(impl, clicks[next].x, clicks[next].y);
          ++next;
          readySince = 0;
          return true;
        }));
      },
      [](TPlatform&) {});
  size_t last = 0;
  for (const char* note : {"sample: title shown\n", "sample: menu options\n", "sample: options shown: ",
                           "sample: sound level 50\n", "sample: options closed\n", "sample: menu quit\n"}) {
    const size_t at = printed.find(note, last);
    ASSERT_NE(at, std::string::npos) << note << " missing or out of order in:\n" << printed;
    last = at;
  }
}

// The players panel through the real input path: "Players" on the title
// menu opens it, a name typed into its text box and Return make that name
// the current player, and the next run of the game starts with it.
TEST_F(RunningGameTest, APlayerTypesANameThatBecomesTheCurrentUser) {
  struct Step {
    std::function<bool(TPlatformImpl&)> ready;
    std::function<void(TPlatformImpl&)> act;
  };
  // The name box is white where no letter is drawn.
  const auto boxShown = [](TPlatformImpl& impl) { return FramePixel(impl, 350, 262) == 0xFFFFFF; };
  const auto click = [](int32_t x, int32_t y) {
    return [x, y](TPlatformImpl& impl) { PostClick(impl, x, y); };
  };
  const auto type = [](TPlatformImpl& impl) {
    for (const auto& message : host::window::CharacterMessages(impl.MainWindow(), "Ada<"))
      impl.Windows().PostInput(message);
    impl.Windows().PostInput(
        {impl.MainWindow(), host::window::MessageId::kKeyDown, 0x08, 0});  // Backspace
    impl.Windows().PostInput(
        {impl.MainWindow(), host::window::MessageId::kKeyDown, 0x0D, 0});  // Return
    impl.Windows().PostInput({impl.MainWindow(), host::window::MessageId::kKeyUp, 0x0D, 0});
  };
  const auto play = [this](const std::vector<Step>& steps) {
    return RunSample(
        [&steps](TPlatform& platform) {
          TPlatformImpl& impl = platform.Impl();
          platform.AddTask(std::make_unique<TickScript>(
              [&impl, &platform, &steps, next = size_t{0}, readySince = uint32_t{0}](int) mutable {
                if (next >= steps.size()) return false;
                if (!steps[next].ready(impl)) {
                  readySince = 0;
                  return true;
                }
                if (readySince == 0) readySince = platform.GetTime();
                if (platform.GetTime() < readySince + 300) return true;
                steps[next].act(impl);
                ++next;
                readySince = 0;
                return true;
              }));
        },
        [](TPlatform&) {});
  };
  const std::string first = play({{TitleMenuShown, click(400, 535)},  // Players
                                  {boxShown, type},
                                  {boxShown, click(310, 440)},          // Back
                                  {TitleMenuShown, click(400, 475)}});  // Quit
  size_t last = 0;
  for (const char* note :
       {"sample: menu players\n", "sample: players shown: player\n", "sample: player Ada\n",
        "sample: players closed\n", "sample: menu quit\n"}) {
    const size_t at = first.find(note, last);
    ASSERT_NE(at, std::string::npos) << note << " missing or out of order in:\n" << first;
    last = at;
  }
  const std::string second = play({{TitleMenuShown, click(400, 535)},
                                   {boxShown, click(310, 440)},
                                   {TitleMenuShown, click(400, 475)}});
  EXPECT_NE(second.find("sample: players shown: Ada\n"), std::string::npos) << second;
}

// Losing the focus pauses the game: the sample's pause screen covers the
// title menu (its queued DoModal runs from the scene manager's command
// loop), and "Resume" closes it, back to the menu.
TEST_F(RunningGameTest, LosingTheFocusShowsThePauseScreenUntilResumed) {
  const auto pauseShown = [](TPlatformImpl& impl) {
    // The title's blue background is dimmed, and the panel's "Resume"
    // button is drawn where the menu's "Garden" was.
    return (FramePixel(impl, 100, 100) & 0xFF) < 60 && (FramePixel(impl, 300, 340) & 0xFF) > 150;
  };
  struct Step {
    std::function<bool(TPlatformImpl&)> ready;
    std::function<void(TPlatformImpl&)> act;
  };
  const auto focus = [](bool active) {
    return [active](TPlatformImpl& impl) {
      for (const auto& message : host::window::ActivationMessages(impl.MainWindow(), active))
        impl.Windows().PostInput(message);
    };
  };
  const auto click = [](int32_t x, int32_t y) {
    return [x, y](TPlatformImpl& impl) { PostClick(impl, x, y); };
  };
  const std::vector<Step> steps = {
      {TitleMenuShown, focus(false)},
      {[](TPlatformImpl&) { return true; }, focus(true)},
      {pauseShown, click(400, 340)},      // Resume
      {TitleMenuShown, click(400, 475)},  // Quit
  };
  bool pausedSeen = false;
  const std::string printed = RunSample(
      [&](TPlatform& platform) {
        TPlatformImpl& impl = platform.Impl();
        size_t next = 0;
        uint32_t readySince = 0;
        const uint32_t giveUp = platform.GetTime() + 30000;
        platform.AddTask(std::make_unique<TickScript>([&, next, readySince, giveUp](int) mutable {
          if (next >= steps.size()) return false;
          if (platform.GetTime() > giveUp) {
            impl.Windows().PostQuitMessage(0);  // a step never came: fail, but end
            return false;
          }
          if (!steps[next].ready(impl)) {
            readySince = 0;
            return true;
          }
          if (readySince == 0) readySince = platform.GetTime();
          if (platform.GetTime() < readySince + 200) return true;
          if (next == 2) pausedSeen = true;
          steps[next].act(impl);
          ++next;
          readySince = 0;
          return true;
        }));
      },
      [](TPlatform&) {});
  EXPECT_TRUE(pausedSeen) << printed;
  size_t last = 0;
  for (const char* note : {"sample: title shown\n", "sample: paused\n", "sample: pause shown\n",
                           "sample: resumed\n", "sample: menu quit\n"}) {
    const size_t at = printed.find(note, last);
    ASSERT_NE(at, std::string::npos) << note << " missing or out of order in:\n" << printed;
    last = at;
  }
}

// A main loop that leaves only a callback table and returns ends no game:
// the game says once that it waits until its window is closed, a click
// that comes well after opens the screen the table asks for, and closing
// the window ends the game.
TEST_F(RunningGameTest, AMainLoopThatLeavesACallbackTableLeavesTheGameToThePlayer) {
  const std::string game = mData / "game";
  std::filesystem::copy(std::string(ENGINE_SOURCE_DIR) + "/examples/smallest", game,
                        std::filesystem::copy_options::recursive);
  mData.Write("game/assets/scripts/mainloop.lua",
              "hadex.SetDisplay(640, 480, false)\n"
              "hadex.RegisterCallbackTable({ onmousedown = function()\n"
              "  print('click: the screen opens')\n"
              "  scene.InjectCommand(\"DoModal('scenes/hello.lua')\")\n"
              "end })\n");
  const std::string waits =
      "The main loop script \"scripts/mainloop.lua\" ended and nothing is left to show: the game "
      "waits until its window is closed";
  bool opened = false;
  const std::string printed = RunSample(
      [&](TPlatform& platform) {
        TPlatformImpl& impl = platform.Impl();
        platform.AddTask(std::make_unique<TickScript>(
            [&, clickAt = uint32_t{0}, giveUp = uint32_t{0}, clicked = false](int) mutable {
              const uint32_t now = platform.GetTime();
              if (giveUp == 0) giveUp = now + 20000;
              if (now > giveUp) {
                impl.Windows().PostQuitMessage(0);  // the screen never came: fail, but end
                return false;
              }
              if (clickAt == 0) {
                if (Log().find(waits) != std::string::npos) clickAt = now + 500;
                return true;
              }
              if (now < clickAt) return true;
              if (!clicked) {
                PostClick(impl, 100, 100);
                clicked = true;
                return true;
              }
              if (AskTheGame("return scene.GetTopModal() and 'open' or ''") != "open") return true;
              opened = true;
              impl.Windows().PostMessage(impl.MainWindow(), host::window::MessageId::kClose, 0, 0);
              return false;
            }));
      },
      [](TPlatform&) {}, "splashtime=0", game);
  EXPECT_TRUE(opened) << printed << Log();
  EXPECT_EQ(CountOf(printed, "click: the screen opens\n"), 1u) << printed;
  EXPECT_EQ(CountOf(Log(), waits), 1u) << Log();
}

}  // namespace
