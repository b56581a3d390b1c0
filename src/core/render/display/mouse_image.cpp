/*
 * Prepares a cursor picture once and then blends it cheaply onto locked surfaces. The two run
 * builders differ in their test for a visible pixel and share one loop, which stores each visible
 * pixel multiplied by its alpha in the layout of the given format. The blender then needs one
 * multiply per channel, so it must be given the format the runs were built for, and runs must be
 * built again when the screen's format changes.
 */
#include "core/render/display/mouse_image.h"

#include <bit>
#include <cstring>

namespace {

// Key colour tolerance: red and blue from this value up, green exactly 0.
constexpr uint32_t kKeyMinimum = 0xF8;

uint32_t Alpha(uint32_t argb) { return argb >> 24; }
uint32_t Red(uint32_t argb) { return (argb >> 16) & 0xFF; }
uint32_t Green(uint32_t argb) { return (argb >> 8) & 0xFF; }
uint32_t Blue(uint32_t argb) { return argb & 0xFF; }

bool IsKeyColour(uint32_t argb) {
  return Red(argb) >= kKeyMinimum && Green(argb) == 0 && Blue(argb) >= kKeyMinimum;
}

// A channel premultiplied and cut to the mask's width, at the mask's place.
uint16_t PackChannel(uint32_t channel, uint32_t alpha, uint32_t mask) {
  if (mask == 0) {
    return 0;
  }
  // The product has 16 bits, of which the mask's width is kept. For mask 0xF800 (5 bits at bit
  // 11), channel 255 at alpha 128 gives 32640 >> 11 = 15, stored as 0x7800.
  const int bits = std::popcount(mask);
  const int shift = std::countr_zero(mask);
  return static_cast<uint16_t>((((channel * alpha) >> (16 - bits)) << shift) & mask);
}

template <typename Visible>
void BuildRuns(const uint32_t* pixels, uint32_t width, uint32_t height, uint32_t pitch,
               const host::display::PixelFormatDesc& format, bool opaque, Visible visible,
               std::vector<MouseRun>& runs) {
  runs.clear();
  for (uint32_t y = 0; y < height; ++y) {
    const uint32_t* row = pixels + static_cast<size_t>(y) * pitch;
    MouseRun* open = nullptr;
    for (uint32_t x = 0; x < width; ++x) {
      uint32_t pixel = row[x];
      if (!visible(pixel)) {
        open = nullptr;
        continue;
      }
      // The pointer into `runs` survives because a new run, which may move the vector's storage,
      // is added only while no run is open. It is also declared per row, so a run never spans two
      // rows.
      if (!open) {
        runs.push_back({static_cast<uint16_t>(x), static_cast<uint16_t>(y), {}});
        open = &runs.back();
      }
      // A colour-keyed picture ignores its own alpha: a pixel with alpha 0 that is not the key is
      // still drawn solid.
      if (opaque) {
        pixel |= 0xFF000000u;
      }
      open->pixels.push_back(MakeBlendPixel(pixel, format));
    }
  }
}

}  // namespace

MouseBlendPixel MakeBlendPixel(uint32_t argb, const host::display::PixelFormatDesc& format) {
  MouseBlendPixel out;
  const uint32_t alpha = Alpha(argb);
  switch (format.bitCount) {
    case 15:
    case 16:
      out.red = PackChannel(Red(argb), alpha, format.redMask);
      out.green = PackChannel(Green(argb), alpha, format.greenMask);
      out.blue = PackChannel(Blue(argb), alpha, format.blueMask);
      break;
    case 24:
    case 32:
      out.red = static_cast<uint16_t>(Red(argb) * alpha);
      out.green = static_cast<uint16_t>(Green(argb) * alpha);
      out.blue = static_cast<uint16_t>(Blue(argb) * alpha);
      break;
    default:
      return out;
  }
  out.inverseAlpha = static_cast<uint8_t>(255 - alpha);
  return out;
}

void BuildAlphaRuns(const uint32_t* pixels, uint32_t width, uint32_t height, uint32_t pitch,
                    const host::display::PixelFormatDesc& format, std::vector<MouseRun>& runs) {
  BuildRuns(pixels, width, height, pitch, format, false, [](uint32_t p) { return Alpha(p) != 0; }, runs);
}

void BuildColorKeyRuns(const uint32_t* pixels, uint32_t width, uint32_t height, uint32_t pitch,
                       const host::display::PixelFormatDesc& format, std::vector<MouseRun>& runs) {
  BuildRuns(pixels, width, height, pitch, format, true, [](uint32_t p) { return !IsKeyColour(p); }, runs);
}

void BlendMouseRuns(const std::vector<MouseRun>& runs, const host::display::LockedArea& area,
                    const host::display::PixelFormatDesc& format, int32_t width, int32_t height, int32_t left,
                    int32_t top) {
  // 15-bit pixels take two bytes, but 15 / 8 would give 1 and be refused below.
  const uint32_t bytes = format.bitCount == 15 ? 2 : format.bitCount / 8;
  if (bytes < 2 || bytes > 4 || !area.bits) {
    return;
  }
  for (const MouseRun& run : runs) {
    // Near the edges the corner may be negative; 64-bit sums keep the clipping tests free of
    // overflow.
    const int64_t y = static_cast<int64_t>(top) + run.y;
    if (y < 0 || y >= height) {
      continue;
    }
    uint8_t* row = area.bits + y * area.pitch;
    for (size_t i = 0; i < run.pixels.size(); ++i) {
      const int64_t x = static_cast<int64_t>(left) + run.x + static_cast<int64_t>(i);
      if (x < 0 || x >= width) {
        continue;
      }
      const MouseBlendPixel& p = run.pixels[i];
      uint8_t* at = row + x * bytes;
      if (bytes == 2) {
        uint16_t dst;
        std::memcpy(&dst, at, 2);
        auto blend = [&](uint32_t mask, uint16_t value) {
          // The final mask drops the bits that the shift pushed below the channel, which would
          // otherwise land in its neighbour.
          return ((((dst & mask) * p.inverseAlpha) >> 8) + value) & mask;
        };
        const auto result = static_cast<uint16_t>(blend(format.redMask, p.red) | blend(format.greenMask, p.green) |
                                                  blend(format.blueMask, p.blue));
        std::memcpy(at, &result, 2);
      } else {
        // Bytes blue, green, red; a fourth byte is kept.
        at[0] = static_cast<uint8_t>((at[0] * p.inverseAlpha + p.blue) >> 8);
        at[1] = static_cast<uint8_t>((at[1] * p.inverseAlpha + p.green) >> 8);
        at[2] = static_cast<uint8_t>((at[2] * p.inverseAlpha + p.red) >> 8);
      }
    }
  }
}
