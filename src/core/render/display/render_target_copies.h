#pragma once

#include <cstdint>
#include <memory>

#include "base/math/rect.h"
#include "host/display/surface.h"

class TTexture;

// A texture being drawn into, as the display sees it: the surface of its
// pixel store, the size of its image (not of the padded surface), whether it
// has an alpha channel, and the texture itself, held while it is drawn into.
struct TRenderTargetImage {
  std::shared_ptr<host::display::Surface> surface;
  uint32_t width = 0;
  uint32_t height = 0;
  bool alpha = false;
  std::shared_ptr<TTexture> texture;
};

// The ways the area drawn on the back buffer reaches the texture once a
// render target closes. There is no GDI under the device: the copy that
// would go through device contexts is a blit between the two surfaces, and
// the pixel-by-pixel fall-backs work on locked surfaces of any format.

// The 8-bit value of the channel with `mask` in pixel `p`: the field's bits
// at the top of the byte, zeros below.
uint8_t ExtractChannel(uint32_t p, uint32_t mask);

// Makes every pixel of the image opaque; nothing for a texture without
// alpha or one that cannot be locked.
void MakeRenderTargetOpaque(const TRenderTargetImage& target);

// Copies `rect` of the back buffer into the same rectangle of the texture:
// a blit, or, when that fails, by hand from the top-left corners with the
// back buffer's channel masks and alpha 255, cut to the texture's size.
// Failures are reported.
void CopyRenderTargetArea(host::display::Surface& backBuffer, const TRenderTargetImage& target, const TRect& rect,
                          const class DxErrorReport& errors);
// The pixel-by-pixel copy alone.
void CopyRenderTargetByHand(host::display::Surface& backBuffer, const TRenderTargetImage& target, const TRect& rect,
                            const class DxErrorReport& errors);

// The alpha pass: the back buffer's grey levels (its red channel, the first
// byte of a 32-bit pixel) become the texture's alpha; its colours stay.
void CopyRenderTargetAlpha(host::display::Surface& backBuffer, const TRenderTargetImage& target);
