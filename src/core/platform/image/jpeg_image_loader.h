#pragma once

#include "core/platform/image/decoded_image.h"
#include "core/platform/text/string.h"

// Decodes the JPEG file `path` (an engine file name) with libjpeg into
// `image`: the image's own rows (TDecodedImage: its square reads as zero
// outside them), 4 bytes per pixel (blue, green, red, alpha 255; grey
// images with blue = green = red). hasAlpha is false.
//
// libjpeg's memory manager is limited to 16 MiB of working buffers plus,
// for a progressive or multi-scan file, the coefficient blocks of the whole
// image as its header sizes them (a 2048 x 2048 colour image: 24 MiB); an
// image whose coefficients would take more than 256 MiB fails with "image
// needs too much memory" before its pixel buffer is allocated.
//
// Errors of the library come back as a false result, the file and
// libjpeg's message named once per file (ReportImageFault). A file cut
// inside its image data still decodes and is named once ("the JPEG file
// ends before its image does"); so does one the decoder gets past other
// damage in, named once with libjpeg's first warning. Oversized images,
// images whose header claims more blocks than the file could hold and
// images whose padded square the file could not describe
// (MayAllocateSquare) fail before the pixel buffer is allocated.
// `acceptSize`, when given, is asked once the header is read; an image it
// refuses fails there too (see TImageSizeCheck), its refusal naming
// `largestSide` when that is not 0.
bool LoadJpegImage(const TString& path, TDecodedImage& image,
                   const TImageSizeCheck& acceptSize = {}, std::uint32_t largestSide = 0);
