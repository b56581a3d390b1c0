/*
 * Puts the engine's windows on top of the scene, with a renderer that draws them as a frame ends
 * and a function that assembles them from the platform's parts.
 */
#include "game/game_windows.h"

#include "core/app/platform.h"
#include "core/app/platform_impl.h"
#include "core/app/platform_sound.h"
#include "core/windows/kinds/engine_windows.h"
#include "game/game_scene_services.h"

void TGameWindowsRenderer::EndDraw() {
  if (mWindows != nullptr) mWindows->Draw();
  VSceneRendererAdapter::EndDraw();
}

std::unique_ptr<TEngineWindows> AssembleGameWindows(TPlatform& platform, TGameSceneServices& services) {
  TPlatformImpl& impl = platform.Impl();
  // The manager is dereferenced below, so without one there are no windows.
  if (impl.WindowManager() == nullptr) return nullptr;
  TPlatformSound* sound = impl.Sound();
  return AssembleEngineWindows({*impl.WindowManager(), impl.WindowScript(), impl.Renderer(), impl.TextureContext(),
                                services.Fonts(), sound != nullptr ? sound->Manager() : nullptr});
}
