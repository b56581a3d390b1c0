#include "game/game_platform.h"

#include <string>

#include "core/platform/app/platform_sound.h"
#include "core/platform/image/png_file_reader.h"
#include "core/platform/log/log.h"
#include "core/render/renderer/trenderer.h"
#include "core/sound/tsound_manager.h"
#include "core/windows/tscreen.h"
#include "core/windows/twindow_manager.h"
#include "core/windows/twindow_script.h"

namespace {
// The image as a cursor; false when it cannot be read as a full-colour image.
bool LoadCursorImage(const std::string& name, host::window::CursorImage& cursor) {
  TDecodedImage image;
  if (!LoadPngImage(name.c_str(), image) || image.channels != 4) return false;
  cursor.width = image.width;
  cursor.height = image.height;
  cursor.argb.resize(static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height));
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x)
      cursor.argb[static_cast<std::size_t>(y * image.width + x)] = image.PixelAt(x, y);
  return true;
}

bool HasExtension(const std::string& name) {
  const auto dot = name.find_last_of('.');
  return dot != std::string::npos && name.find_first_of("/\\", dot) == std::string::npos;
}
}  // namespace

IFrameworkPlatform::DisplayMode TGamePlatform::GetDisplayMode() {
  uint32_t width = 0, height = 0;
  bool fullScreen = false;
  mPlatform.GetDisplayMode(width, height, fullScreen);
  return {static_cast<int32_t>(width), static_cast<int32_t>(height), fullScreen};
}

void TGamePlatform::SetDisplay(int32_t width, int32_t height, bool fullScreen) {
  if (width <= 0 || height <= 0) {
    Log("SetDisplay refused: %d x %d is no display size", static_cast<int>(width), static_cast<int>(height));
    return;
  }
  if (TRenderer* renderer = mPlatform.GetRenderer()) renderer->SetViewport(TRect(0, 0, width, height));
  mPlatform.SetDisplay(static_cast<uint32_t>(width), static_cast<uint32_t>(height), fullScreen);
  if (TWindowManager* windows = mPlatform.Impl().WindowManager())
    if (TScreen* screen = windows->GetScreen()) screen->SetSize(width, height);
}

bool TGamePlatform::SetCursor(const TString& imageName, const VPoint& hotSpot) {
  const std::string name = imageName.CStr();
  host::window::CursorImage cursor;
  if (!LoadCursorImage(name, cursor) && (HasExtension(name) || !LoadCursorImage(name + ".png", cursor)))
    return false;
  cursor.hotX = hotSpot.x;
  cursor.hotY = hotSpot.y;
  mPlatform.Impl().SetCursor(&cursor);
  return true;
}

void TGamePlatform::ToggleDebugOverlay() {
  if (TRenderer* renderer = mPlatform.GetRenderer()) renderer->ToggleDebugOverlay();
}

void TGamePlatform::SetSoundGroupVolume(int32_t group, float level) {
  if (TPlatformSound* sound = mPlatform.Impl().Sound()) sound->Manager()->SetGroupVolume(group, level);
}

void TGamePlatform::SetMasterVolume(float level) {
  if (TPlatformSound* sound = mPlatform.Impl().Sound()) sound->Manager()->SetMasterVolume(level);
}

void TGamePlatform::RunWindowScript(const TString& text) {
  if (TWindowScript* script = mPlatform.Impl().WindowScript()) script->DoLuaString(text.CStr());
}
