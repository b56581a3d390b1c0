#include "game/game_main.h"

#include <ctime>
#include <memory>

#include "core/platform/app/command_line.h"
#include "core/platform/app/platform_sound.h"
#include "core/platform/log/log.h"
#include "core/render/renderer/trenderer.h"
#include "core/sound/tsound.h"
#include "framework/core/hadex.h"
#include "game/close_signals.h"
#include "game/frame_painter.h"
#include "game/game_defaults.h"
#include "game/game_platform.h"
#include "game/game_strings.h"
#include "game/main_script_host.h"
#include "host/window/window_system_factory.h"
#include "lua/lib/lcrtrand.h"

void GameMain(TPlatform& platform, const char* /*commandLine*/) {
  // The renderer's hints ("new_subtractive", "new_render_blend",
  // "texture_rectangle") are set here once the renderer keeps hints.
  // The generator behind the scripts' math.random starts from the clock.
  lua::lib::CrtSeed(static_cast<std::uint32_t>(std::time(nullptr)));

  // SIGTERM and SIGINT close the game as the window's close button does.
  TCloseSignals signals;
  TPlatformImpl& impl = platform.Impl();
  TGamePlatform framework(platform);
  TGameStrings strings(*platform.GetStringTable());
  std::unique_ptr<Hadex> hadex;
  TFramePainter painter(*platform.GetRenderer(), [&platform] { return platform.GetTime(); });

  // The scene manager's place: the main Lua state, the queued scripts and
  // the frames. The scene manager replaces this object when it joins.
  TMainScriptHost scenes(*platform.GetTaskList(), [&] {
    const VPoint mouse = hadex ? hadex->GetMousePosition() : VPoint{};
    painter.Paint(mouse.x, mouse.y);
  });

  // The core object: its singletons, the main Lua state and its globals,
  // the window title from "app_title".
  hadex = std::make_unique<Hadex>(framework, scenes, &strings);
  Log("Framework core created");
  // The application state opens the display in its first restore once it
  // joins; until then the game opens a window of the first size.
  uint32_t width = 0, height = 0;
  bool fullScreen = false;
  platform.GetDisplayMode(width, height, fullScreen);
  if (width == 0) framework.SetDisplay(kFirstDisplayWidth, kFirstDisplayHeight, false);

  hadex->SetPauseScript(kPauseScript);
  hadex->SetCursor(kGameCursor, VPoint{0, 0}, true);
  // The game's value definitions ("scripts/game/values.lua") load here once
  // the value manager joins, and the two games are made after them.
  scenes.RunScript(kMainLoopScript);

  // The start tone plays while the loop runs; the sound and its playback
  // are let go before the engine shuts down.
  std::shared_ptr<TSound> startSound;
  std::shared_ptr<TSoundInstance> startPlayback;
  if (TPlatformSound* sound = impl.Sound()) {
    startSound = TSound::Get(sound->Manager(), kStartSound, false, -1);
    if (startSound) startPlayback = startSound->Play(false);
  }

  TPlatformEvent event;
  for (;;) {
    if (signals.TakeRequest()) {
      Log("Close requested by a signal");
      impl.Windows().PostMessage(impl.MainWindow(), host::window::MessageId::kClose, 0, 0);
    }
    platform.GetEvent(event);
    if (event.Type() == PlatformEventType::kQuit) break;
    hadex->HandleMessage(event);
  }

  startPlayback.reset();
  startSound.reset();
  hadex.reset();
  Log("Framework core destroyed");
}

int GameEntry(int argc, const char* const* argv) {
  SetGameDefaults();
  const std::string commandLine = JoinArguments(argc - 1, argv + 1);
  PlatformMain(commandLine, GameMain, false, [] { return host::window::CreateWindowSystem(); });
  return 0;
}
