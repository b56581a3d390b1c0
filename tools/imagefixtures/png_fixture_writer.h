#pragma once

#include <cstdint>
#include <vector>

// One picture to encode as PNG. Rows hold libpng's packed row layout for the
// colour type and bit depth (16-bit samples big-endian).
struct PngPicture {
  int width = 0;
  int height = 0;
  int colorType = 0;  // PNG_COLOR_TYPE_*
  int bitDepth = 8;
  std::vector<std::vector<std::uint8_t>> rows;
  std::vector<std::uint8_t> palette;       // red, green, blue per entry
  std::vector<std::uint8_t> transparency;  // tRNS alpha of the first palette entries
  double fileGamma = 0;                    // written as gAMA when above zero
  bool interlaced = false;                 // Adam7
};

// The whole PNG file for the picture. Stops the program with a message when
// libpng refuses it.
std::vector<std::uint8_t> EncodePng(const PngPicture& picture);

// One PNG chunk (length, type, data, CRC), for hand-made damaged files.
std::vector<std::uint8_t> MakePngChunk(const char* type, const std::vector<std::uint8_t>& data);
