#pragma once

#include <cstdint>

#include "core/platform/files/file.h"

// The image area, tile grid and component count a JPEG-2000 code stream
// declares in its size segment (SIZ, which must follow the stream's first
// marker). Read before the decoder sees the file: OpenJPEG allocates its
// per-tile and per-component parameters while it reads the header, so a
// header of a hundred bytes claiming a large grid costs hundreds of MiB
// before the image size can be checked.
struct TJp2StreamSize {
  std::int64_t width = 0;   // Xsiz - XOsiz
  std::int64_t height = 0;  // Ysiz - YOsiz
  std::uint64_t tiles = 0;  // columns x rows of the tile grid
  unsigned components = 0;
};

// Reads the size segment from the start of `file`: a bare code stream, or,
// with `boxed`, a JP2 file whose top-level boxes are walked to the code
// stream box. False when no well-formed size segment is where a decoder
// looks for it. The file position is left anywhere.
bool ReadJp2StreamSize(TFile* file, bool boxed, TJp2StreamSize& size);
