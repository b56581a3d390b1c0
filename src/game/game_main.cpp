#include "game/game_main.h"

#include <ctime>

#include "core/platform/app/command_line.h"
#include "core/platform/image/png_file_reader.h"
#include "core/platform/app/platform_sound.h"
#include "core/platform/log/log.h"
#include "core/sound/tsound.h"
#include "game/game_defaults.h"
#include "host/window/window_system_factory.h"
#include "lua/lib/lcrtrand.h"

namespace {
// The cursor image from the game's files, or nullopt (logged) when it
// cannot be read as a full-colour image.
bool LoadCursorImage(const char* name, host::window::CursorImage& cursor) {
  TDecodedImage image;
  if (!LoadPngImage(name, image) || image.channels != 4) {
    Log("Cursor %s could not be read", name);
    return false;
  }
  cursor.width = image.width;
  cursor.height = image.height;
  cursor.argb.resize(static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height));
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x)
      cursor.argb[static_cast<std::size_t>(y * image.width + x)] = image.PixelAt(x, y);
  return true;
}
}  // namespace

void GameMain(TPlatform& platform, const char* commandLine) {
  // The renderer's hints ("new_subtractive", "new_render_blend",
  // "texture_rectangle") are set here once the renderer joins.
  lua::lib::CrtSeed(static_cast<std::uint32_t>(std::time(nullptr)));

  // The framework core (with its singletons, the main script and the window
  // title from "app_title"), the pause script, the value definitions and the
  // two games are made here once they join the engine. Until then the game
  // cursor is set on the platform directly.
  host::window::CursorImage cursor;
  if (LoadCursorImage(kGameCursor, cursor)) platform.Impl().SetCursor(&cursor);

  // The start tone plays while the loop runs; the sound and its playback
  // are let go before the engine shuts down.
  std::shared_ptr<TSound> startSound;
  std::shared_ptr<TSoundInstance> startPlayback;
  if (TPlatformSound* sound = platform.Impl().Sound()) {
    startSound = TSound::Get(sound->Manager(), kStartSound, false, -1);
    if (startSound) startPlayback = startSound->Play(false);
  }

  // The display opens the window at its mode once it joins; until then the
  // window is shown at the size it was made with, so that it can be seen
  // and closed.
  TPlatformImpl& impl = platform.Impl();
  if (impl.HostWindow() == host::window::WindowHandle::kNone)
    impl.Windows().Show(impl.MainWindow(), host::window::ShowCommand::kShowNormal);

  TPlatformEvent event;
  for (platform.GetEvent(event); event.Type() != PlatformEventType::kQuit;
       platform.GetEvent(event)) {
    // With nobody to take it, a close request ends the game.
    if (event.Type() == PlatformEventType::kCloseRequest) platform.Exit(0);
  }
}

int GameEntry(int argc, const char* const* argv) {
  SetGameDefaults();
  const std::string commandLine = JoinArguments(argc - 1, argv + 1);
  PlatformMain(commandLine, GameMain, false,
               [] { return host::window::CreateWindowSystem(); });
  return 0;
}
