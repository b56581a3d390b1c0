#pragma once

#include <cstdint>
#include <vector>

// One picture to encode as JPEG: interleaved 8-bit samples, 1 (grey) or 3
// (red, green, blue) per pixel, rows top first.
struct JpegPicture {
  int width = 0;
  int height = 0;
  int components = 3;
  std::vector<std::uint8_t> samples;
  int quality = 100;
  bool progressive = false;
};

// The whole JPEG file, without chroma subsampling. libjpeg's own error
// manager stops the program with its message when the encoder fails.
std::vector<std::uint8_t> EncodeJpeg(const JpegPicture& picture);
