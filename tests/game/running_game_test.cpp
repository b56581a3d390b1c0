// The game's main routine over the memory backends, with the sample game:
// the core object between start-up and shut-down, input reaching the
// sample's Lua callbacks, timers, the window title and the frame files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "core/platform/app/frame_files_presenter.h"
#include "core/platform/app/tplatform.h"
#include "core/platform/assets/tasset_manager.h"
#include "core/render/cursor/tcursor_slots.h"
#include "core/platform/log/log.h"
#include "core/render/texture/ttexture.h"
#include "game/game_defaults.h"
#include "running_game_fixture.h"
#include "host/display/memory/memory_presenter.h"
#include "game/game_main.h"
#include "host/os/folders.h"
#include "host/window/memory/memory_window_backend.h"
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

// Keys pressed in the running loop reach the sample's callback table
// through the core object; its timer fires on the platform clock; Escape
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
            press(0x41);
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
      [](TPlatform&) {});
  const std::size_t key = printed.find("sample: key 65\n");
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
  RunSample(
      [&](TPlatform& platform) {
        TPlatformImpl& impl = platform.Impl();
        platform.AddTask(std::make_unique<TickScript>([&](int tick) {
          if (tick == 2) {
            impl.Windows().PostInput({impl.MainWindow(), host::window::MessageId::kMouseMove, 0,
                                      host::window::PackPoint(100, 550)});
          }
          if (tick < 6) return true;
          auto& presenter =
              static_cast<host::display::memory::MemoryPresenter&>(impl.DisplaySystem()->GetPresenter());
          // Below the tip the sample's cursor is orange.
          under = presenter.LastFrame().At(101, 556) & 0xFFFFFF;
          platform.Exit(0);
          return false;
        }));
      },
      [](TPlatform&) {});
  EXPECT_GT((under >> 16) & 0xFF, 200u) << std::hex << under;
  EXPECT_GT((under >> 8) & 0xFF, 140u) << std::hex << under;
  EXPECT_LT(under & 0xFF, 100u) << std::hex << under;
}

// The garden follows the title: clicks on the lantern light it (the sprite
// object enters its second state) and put it out again, in turn. The clicks
// come every 0.7 s from 2.5 s on, so that some land after the garden is up
// even on a slow machine, where the title's timer is late.
TEST_F(RunningGameTest, ClickingTheLanternInTheGardenSwitchesItsState) {
  constexpr int kClicks = 5;
  const std::string printed = RunSample(
      [](TPlatform& platform) {
        TPlatformImpl& impl = platform.Impl();
        const uint32_t start = platform.GetTime();
        int clicks = 0;
        platform.AddTask(std::make_unique<TickScript>([&impl, &platform, start, clicks](int) mutable {
          const uint32_t due = start + 2500 + 700 * static_cast<uint32_t>(clicks);
          if (platform.GetTime() < due) return true;
          const auto post = [&](host::window::MessageId id, std::uintptr_t keys) {
            impl.Windows().PostInput({impl.MainWindow(), id, keys, host::window::PackPoint(250, 400)});
          };
          if (clicks < kClicks) {
            post(host::window::MessageId::kMouseMove, 0);
            post(host::window::MessageId::kLeftButtonDown, 1);
            post(host::window::MessageId::kLeftButtonUp, 0);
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

}  // namespace
