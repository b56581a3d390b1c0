#pragma once

#include <memory>

#include "framework/scene/drawing/scene_renderer.h"

class TEngineWindows;
class TGameSceneServices;
class TPlatform;

// The scene's drawing with the engine's windows drawn over each frame
// before it is presented.
class TGameWindowsRenderer : public VSceneRendererAdapter {
 public:
  using VSceneRendererAdapter::VSceneRendererAdapter;
  void EndDraw() override;
  void SetWindows(TEngineWindows* windows) { mWindows = windows; }

 private:
  TEngineWindows* mWindows = nullptr;
};

// The engine's windows for the running game, over the platform's window
// manager and script.
std::unique_ptr<TEngineWindows> AssembleGameWindows(TPlatform& platform, TGameSceneServices& services);
