#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "core/platform/image/decoded_image.h"
#include "core/platform/text/string.h"

// Decodes the PNG file `path` (an engine file name) with libpng into
// `image`. The output is the image's own rows (TDecodedImage: its square
// reads as zero outside them): 4 bytes per pixel (blue, green, red, alpha; alpha 255 where the file
// has none), with 16-bit samples cut to 8, low bit depths widened, grey made
// RGB, the transparency chunk turned into alpha and the file's gamma (when it
// has one) corrected for a screen gamma of 2.2.
//
// With `keepPalette` a paletted file is delivered as 1 byte per pixel
// (palette indices). `paletteFile`, when not empty, names a RIFF palette
// whose colours replace the first entries of the file's palette. `palette`,
// when given, receives for a paletted file the 256-entry palette as 4 bytes
// per entry (blue, green, red, alpha from the transparency chunk, 255 beyond
// it; zero colour past the file's last entry); it is emptied otherwise.
//
// hasAlpha: the output has an alpha channel (from the file's alpha or its
// transparency chunk), or, for kept palette indices with the palette asked
// for, some transparency value is below 255.
//
// On failure `image` is empty (no pixels), the result is false, and the file
// and the reason are named once per file (ReportImageFault: "the PNG file
// ends before its image does (Read Error)" for a file cut short, "Visual
// PNG: out of memory" when the buffer cannot be had). Damaged, truncated
// and oversized files fail this way, as does an image whose padded square
// (the texture made of it) the file's data cannot fill (MayAllocateSquare):
// nothing is allocated for them.
// libpng may not allocate any block larger than the file plus 1 MiB: a
// chunk declaring more is refused, said once in the log (and a compressed
// text or profile chunk inflating to more is dropped, which changes no
// pixel).
bool ReadPngFile(const TString& path, TDecodedImage& image, const TString& paletteFile = TString(),
                 std::vector<std::uint8_t>* palette = nullptr, bool keepPalette = false);

// The texture loader's PNG entry: ReadPngFile with 4-byte output, no palette
// replacement. `image.hasAlpha` tells whether the file has an alpha channel or
// transparency information.
bool LoadPngImage(const TString& path, TDecodedImage& image);

// Where the rows of a decoded image go instead of a buffer of its own: the
// first row and the bytes from one row to the next. Null rows: a buffer.
struct TPngRowTarget {
  std::uint8_t* rows = nullptr;
  std::size_t pitch = 0;
  // The caller cannot use an image of this size: the decode ends there,
  // before any pixel buffer is allocated, and fails.
  bool refuse = false;
  // The largest side the caller takes, named when it refuses (0: unnamed).
  std::uint32_t largestSide = 0;
};
// Asked once the image's size and alpha are known (`header` has no pixels
// yet): where its rows are to be written.
using TPngRowTargetChooser = std::function<TPngRowTarget(const TDecodedImage& header)>;

// LoadPngImage whose caller may take the rows itself: when the chooser
// gives a target, the image's width x height rows are written there (and
// nothing else of it), and `image` comes back without pixels.
bool LoadPngImageInto(const TString& path, TDecodedImage& image, const TPngRowTargetChooser& chooseTarget);
