/*
 * Carries the framework core's requests for strings, display, cursor, overlay and volume through
 * to the engine's platform. Subsystems are fetched anew on each call and tested for null, so a
 * missing renderer, window manager or sound skips that part of the work. SetCursor tells its
 * caller when it fails, while SetDisplay only logs a size it refuses.
 */
#include "game/game_platform.h"

#include <string>

#include "core/app/platform_sound.h"
#include "core/platform/log/log.h"
#include "core/render/renderer/renderer.h"
#include "core/render/texture/texture.h"
#include "core/sound/sound_manager.h"
#include "core/windows/screen.h"
#include "core/windows/window_manager.h"
#include "host/display/display_system.h"

void TGamePlatform::LoadStrings(const TString& file) {
  TPlatformImpl& impl = mPlatform.Impl();
  impl.LoadStringTables(file);
  // The window toolkit's translation flag is set afresh, whether the file
  // loaded or not.
  if (TWindowManager* windows = impl.WindowManager()) {
    windows->SetScriptFlag(false);
    windows->SetScriptFlag(true);
  }
}

IFrameworkPlatform::DisplayMode TGamePlatform::GetDisplayMode() {
  uint32_t width = 0, height = 0;
  bool fullScreen = false;
  // The sides start at zero, so 0 x 0 windowed is the answer if the platform fills in nothing.
  mPlatform.GetDisplayMode(width, height, fullScreen);
  return {static_cast<int32_t>(width), static_cast<int32_t>(height), fullScreen};
}

void TGamePlatform::SetDisplay(int32_t width, int32_t height, bool fullScreen) {
  // A side no surface of the display can have is refused like a negative
  // one: the device would fail on every surface of such a display.
  const host::display::DisplaySystem* system = mPlatform.Impl().DisplaySystem();
  // Before a display system exists the limit comes from a default configuration, so the check
  // below works at any time.
  const uint32_t largest = system ? system->Config().maxSurfaceSide : host::display::DisplayConfig{}.maxSurfaceSide;
  // Both sides must lie between 1 and the limit, which itself is allowed: with a limit of 4096,
  // 4096 passes and 4097 is refused. A refused size returns before viewport, display or screen is
  // touched.
  if (width <= 0 || height <= 0 || static_cast<uint32_t>(width) > largest ||
      static_cast<uint32_t>(height) > largest) {
    Log("SetDisplay refused: %d x %d is no display size", static_cast<int>(width), static_cast<int>(height));
    return;
  }
  if (TRenderer* renderer = mPlatform.GetRenderer()) renderer->SetViewport(TRect(0, 0, width, height));
  mPlatform.SetDisplay(static_cast<uint32_t>(width), static_cast<uint32_t>(height), fullScreen);
  if (TWindowManager* windows = mPlatform.Impl().WindowManager())
    if (TScreen* screen = windows->GetScreen()) screen->SetSize(width, height);
}

bool TGamePlatform::SetCursor(const TString& imageName, const VPoint& hotSpot) {
  const auto& textures = mPlatform.Impl().TextureContext();
  // Without a texture context, or without the image, the cursor in use stays as it is.
  if (!textures) return false;
  std::shared_ptr<TTexture> texture = TTexture::Get(*textures, imageName, 0);
  if (!texture) return false;
  mPlatform.SetCursor(std::move(texture), hotSpot.x, hotSpot.y, false);
  return true;
}

void TGamePlatform::ToggleDebugOverlay() {
  if (TRenderer* renderer = mPlatform.GetRenderer()) renderer->ToggleDebugOverlay();
}

void TGamePlatform::SetSoundGroupVolume(int32_t group, float level) {
  // Without sound the level is dropped here, not kept for later.
  if (TPlatformSound* sound = mPlatform.Impl().Sound()) sound->Manager()->SetGroupVolume(group, level);
}

void TGamePlatform::SetMasterVolume(float level) {
  if (TPlatformSound* sound = mPlatform.Impl().Sound()) sound->Manager()->SetMasterVolume(level);
}
