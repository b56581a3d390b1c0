#pragma once

#include <vector>

#include "core/platform/image/decoded_image.h"
#include "core/platform/text/string.h"

// One JPEG-2000 container format the decoder recognises.
struct TJpeg2000Format {
  int id;  // 0 "jp2", 1 "jpc"
  const char* name;
  const char* extension;
  const char* description;
};

// Registers the JPEG-2000 formats the decoder accepts: format 0 "jp2"
// (extension "jp2", "JPEG-2000 JP2 File Format Syntax (ISO/IEC 15444-1)") and
// format 1 "jpc" (extension "jpc", "JPEG-2000 Code Stream Syntax (ISO/IEC
// 15444-1)"). Called once at platform start-up; calling it again changes
// nothing. Until it has run, LoadJp2Image recognises no file. The table is
// process-wide and lives until the process ends.
void RegisterJpeg2000Formats();

// Empties the format table (as at process exit).
void ClearJpeg2000Formats();

// The registered formats, in id order.
const std::vector<TJpeg2000Format>& GetJpeg2000Formats();

// Decodes the JPEG-2000 file `path` (an engine file name; a JP2 file or a
// bare code stream, recognised by its first bytes) with OpenJPEG into
// `image`: the square buffer of TDecodedImage, 4 bytes per pixel (blue,
// green, red, alpha). Outside the image each row repeats its last pixel to
// the right edge and the rows below repeat the last image row.
//
// Colour images take blue, green and red from the red, green and blue
// components and alpha from the opacity component; a missing component makes
// that byte 0 everywhere (alpha 255). Grey images give blue = green = red =
// grey and alpha from their opacity component or 255. hasAlpha is set when an
// opacity component was used. Samples of p bits become 8-bit values: shifted
// left by 8 - p (keeping the low 8 bits) when p <= 8, shifted right by p - 8
// when p > 8; signed samples are offset into the unsigned range first.
// Components sampled at a coarser grid than the image count as missing.
//
// Unknown, damaged, truncated and oversized streams give false, the file
// and the reason named once per file (ReportImageFault). The size segment
// is read and checked before the decoder sees the stream: a side above
// kMaxImageSide, a stream whose decoding would take more than 1.5 GiB of
// memory (its samples, and the parameters of its tiles and of their
// components; the refusal says how much), or an image that `acceptSize`
// (when given) refuses fails before anything of its size is allocated, the
// refusal naming `largestSide` when that is not 0.
bool LoadJp2Image(const TString& path, TDecodedImage& image, const TImageSizeCheck& acceptSize = {},
                  std::uint32_t largestSide = 0);
