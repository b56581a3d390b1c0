#pragma once

#include <cstdint>
#include <vector>

// One component of a JPEG-2000 picture: samples of `precision` bits, rows
// top first, one sample per `step` x `step` pixels of the picture.
struct Jp2Component {
  int precision = 8;
  bool isSigned = false;
  bool opacity = false;  // marked as the picture's opacity channel
  int step = 1;
  std::vector<int> samples;
};

enum class Jp2Container { kJp2File, kCodestream };
enum class Jp2ColourSpace { kUnspecified, kSrgb, kGrey };

struct Jp2Picture {
  int width = 0;
  int height = 0;
  Jp2ColourSpace colourSpace = Jp2ColourSpace::kSrgb;
  Jp2Container container = Jp2Container::kJp2File;
  std::vector<Jp2Component> components;
  // The side of the square tiles the picture is cut into; 0 for one tile.
  int tileSide = 0;
};

// The whole file, coded losslessly (reversible wavelet, one resolution level,
// one quality layer; the reversible colour transform when the first three
// components are at full resolution). Stops the program when OpenJPEG
// refuses the picture.
std::vector<std::uint8_t> EncodeJp2(const Jp2Picture& picture);
