#pragma once

#include <memory>

#include "base/math/rect.h"

class TTexture;

// What the display object asks of the renderer above it: which block is
// open, the renderer's selected texture, and the block operations that a
// colour fill into the open frame wraps itself in. The renderer installs
// itself (TPlatformData::SetRendererBlocks); without it the display acts as
// if no block were open and no texture selected.
class IRendererBlocks {
 public:
  virtual ~IRendererBlocks() = default;

  virtual bool IsIn2d() const = 0;
  virtual bool IsIn3d() const = 0;
  // A frame or a render target is open.
  virtual bool IsDrawing() const = 0;
  virtual bool Begin2d() = 0;
  virtual void End2d() = 0;
  virtual bool Begin3d() = 0;
  virtual void End3d() = 0;
  // The texture selected for the next draws (empty for none).
  virtual std::shared_ptr<TTexture> GetTexture() const = 0;
  virtual void SetTexture(std::shared_ptr<TTexture> texture) = 0;
  // The top of the renderer's viewport stack ((0, 0, 0, 0) when empty).
  virtual TRect GetViewport() const = 0;
};
