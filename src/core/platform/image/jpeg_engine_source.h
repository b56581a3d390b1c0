#pragma once

#include <cstdio>

#include <jpeglib.h>

class TFile;

// Makes `decompressor` read its compressed data from `file`, an open engine
// file, in pieces of 4096 bytes. The source manager and its buffer come from
// libjpeg's permanent pool (made once per decompressor, reused when it is
// set again). An empty file is libjpeg's error "Empty input file"; data that
// ends early gives the warning "Premature end of JPEG file" and an
// end-of-image marker, so the decoder finishes the image with what it has.
// Can raise libjpeg errors, so it runs where libjpeg errors are handled.
void JpegSetEngineSource(j_decompress_ptr decompressor, TFile* file);
