#pragma once

#include <cstdint>
#include <vector>

#include "host/display/pixel_format.h"
#include "host/display/surface.h"

// The software mouse image: the cursor picture kept as runs of premultiplied
// pixels, so that blending it onto the screen is one multiply per channel and
// touches only its visible pixels.

// One pixel of a run: each colour channel multiplied by the pixel's alpha
// (in the screen's channel layout on 16-bit screens), and 255 - alpha.
struct MouseBlendPixel {
  uint16_t red = 0;
  uint16_t green = 0;
  uint16_t blue = 0;
  uint8_t inverseAlpha = 255;
};

// A horizontal run of visible pixels starting at (x, y) of the picture.
struct MouseRun {
  uint16_t x = 0;
  uint16_t y = 0;
  std::vector<MouseBlendPixel> pixels;
};

// The premultiplied form of 0xAARRGGBB for a screen of `format`; screens of
// other depths than 15, 16, 24 and 32 bits get a fully transparent pixel.
MouseBlendPixel MakeBlendPixel(uint32_t argb, const host::display::PixelFormatDesc& format);

// The picture's pixels (0xAARRGGBB, `pitch` pixels from one row to the next)
// as runs: pixels with alpha, or (colour-keyed) pixels that are not the key
// magenta (red and blue at least 0xF8, green 0), drawn opaque.
void BuildAlphaRuns(const uint32_t* pixels, uint32_t width, uint32_t height, uint32_t pitch,
                    const host::display::PixelFormatDesc& format, std::vector<MouseRun>& runs);
void BuildColorKeyRuns(const uint32_t* pixels, uint32_t width, uint32_t height, uint32_t pitch,
                       const host::display::PixelFormatDesc& format, std::vector<MouseRun>& runs);

// Blends the runs into a locked surface of `format`, the picture's top-left
// corner at (left, top); pixels outside width x height are left alone. A
// 32-bit surface keeps each pixel's fourth byte.
void BlendMouseRuns(const std::vector<MouseRun>& runs, const host::display::LockedArea& area,
                    const host::display::PixelFormatDesc& format, int32_t width, int32_t height, int32_t left,
                    int32_t top);
