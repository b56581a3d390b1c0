#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace host::display::memory {

// A picture of 0xAARRGGBB pixels, rows without gaps.
struct Picture {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint32_t> pixels;

  uint32_t At(uint32_t x, uint32_t y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// Writes the picture as an 8-bit RGBA PNG file (RGB when `alpha` is false,
// for frames whose fourth byte means nothing), whole or not at all
// (host::os::WriteFileWhole): a file that cannot be written leaves what was
// there before, never an empty or partial file. False when it cannot be
// written, with the reason in `whyNot` (when given).
bool WritePng(const std::string& path, const Picture& picture, bool alpha = true,
              std::string* whyNot = nullptr);

// Reads a PNG file of any common layout into 0xAARRGGBB pixels; false for a
// file that is missing or not a PNG picture, or larger than 16384 on a side.
bool ReadPng(const std::string& path, Picture& out);

}  // namespace host::display::memory
