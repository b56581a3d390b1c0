#pragma once

// The stand-ins a scene manager runs on in the benchmarks: a platform with a
// task list and a clock that stays at 0, and a renderer that draws nothing
// (the figures are the scene graph's and the scripts', not the drawing's).

#include <cstdint>
#include <memory>

#include "core/platform/tasks/task_list.h"
#include "framework/core/framework_platform.h"
#include "framework/scene/drawing/scene_renderer.h"

namespace bench_scene {

class BenchPlatform : public IFrameworkPlatform {
 public:
  TTaskList& GetTaskList() override { return tasks; }
  uint32_t GetTime() override { return 0; }
  void Exit(int32_t) override {}
  DisplayMode GetDisplayMode() override { return {800, 600, false}; }
  void SetDisplay(int32_t, int32_t, bool) override {}
  void ShowCursor(bool) override {}
  void SetWindowTitle(const TString&) override {}
  bool SetCursor(const TString&, const VPoint&) override { return false; }
  void ToggleDebugOverlay() override {}
  TTaskList tasks;
};

class NoDrawing : public ISceneRenderer {
 public:
  bool BeginDraw() override { return false; }
  void EndDraw() override {}
  bool Begin2d() override { return false; }
  void End2d() override {}
  bool Begin3d() override { return false; }
  void End3d() override {}
  void PushDisplayViewport(const TRect&) override {}
  void PopDisplayViewport() override {}
  void DrawQuad(const VSceneQuadDraw&, const std::shared_ptr<TTexture>&) override {}
  TRenderer* EngineRenderer() override { return nullptr; }
};

}  // namespace bench_scene
