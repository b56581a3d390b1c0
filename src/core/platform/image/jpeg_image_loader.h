#pragma once

#include "core/platform/image/decoded_image.h"
#include "core/platform/text/string.h"

// Decodes the JPEG file `path` (an engine file name) with libjpeg into
// `image`: the square buffer of TDecodedImage, 4 bytes per pixel (blue,
// green, red, alpha 255; grey images with blue = green = red). Bytes outside
// the image area are not written. hasAlpha is false.
//
// libjpeg's memory manager is limited to 16 MiB of working buffers plus,
// for a progressive or multi-scan file, the coefficient blocks of the whole
// image as its header sizes them (a 2048 x 2048 colour image: 24 MiB); an
// image whose coefficients would take more than 256 MiB fails with "image
// needs too much memory" before its pixel buffer is allocated.
//
// Errors of the library come back as a false result with one log line
// naming the file and libjpeg's message; its first warning (such as
// "Premature end of JPEG file" for a file cut inside its image data, which
// still decodes) is logged too. Oversized images and images whose header
// claims more blocks than the file could hold fail before the pixel buffer
// is allocated.
bool LoadJpegImage(const TString& path, TDecodedImage& image);
