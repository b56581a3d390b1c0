#pragma once

#include <cstdint>
#include <vector>

#include "base/math/color_f.h"
#include "base/math/rect.h"
#include "base/math/vec2.h"
#include "core/render/display/vertex_set.h"

class ISceneRenderer;
class TRenderer;
class VDrawSpec;

// What the zones' debug drawing draws on: 2-D blocks, the scene's filled
// rectangles and coloured lines in display coordinates. The game draws on
// the scene's renderer (VSceneZoneCanvas); tests record the calls.
class IZoneDebugCanvas {
 public:
  enum class Lines { kList, kStrip };

  virtual ~IZoneDebugCanvas() = default;
  virtual bool IsIn2d() const = 0;
  // Opens a 2-D block; false when none could be opened.
  virtual bool Begin2d() = 0;
  virtual void End2d() = 0;
  // A rectangle of the colour times the state's tint, under its transform.
  virtual void FillRect(const TRect& rect, const TColorF& colour, const VDrawSpec& state) = 0;
  // Lines through vertices already transformed and coloured, inside a 2-D
  // block; `blend` is the renderer's blend mode (-1 keeps the current one).
  virtual void DrawLines(Lines kind, const std::vector<TColoredVertex>& vertices,
                         int32_t blend) = 0;
};

// The canvas of the running game: the scene renderer's rectangles, and the
// engine renderer behind it for lines (nothing without one).
class VSceneZoneCanvas : public IZoneDebugCanvas {
 public:
  explicit VSceneZoneCanvas(ISceneRenderer& renderer);
  bool IsIn2d() const override;
  bool Begin2d() override;
  void End2d() override;
  void FillRect(const TRect& rect, const TColorF& colour, const VDrawSpec& state) override;
  void DrawLines(Lines kind, const std::vector<TColoredVertex>& vertices, int32_t blend) override;

 private:
  ISceneRenderer& mRenderer;
  TRenderer* mEngine;
  bool mIn2d = false;
};

// A vertex of the debug drawing: the point under the state's transform (at
// depth 0), with a packed colour.
TColoredVertex ZoneDebugVertex(const TVec2& point, const VDrawSpec& state, const TColorF& colour);

// One line from a to b in the colour times the state's tint, with the
// state's blend mode; opens (and closes again) a 2-D block when none is open.
void DrawDebugLine(const TVec2& a, const TVec2& b, const TColorF& colour, IZoneDebugCanvas& canvas,
                   const VDrawSpec& state);
