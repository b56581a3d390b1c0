#pragma once

#include <openjpeg.h>

class TFile;

// An OpenJPEG input stream over an open engine file: reads go to the file's
// read, skips and seeks to its seek (skips relative to the current position,
// seeks from the start; neither goes past the end), and destroying the stream
// closes the file, which the stream owns from this call on (also when the
// stream cannot be made: the result is then null and the file closed).
opj_stream_t* CreateJp2FileStream(TFile* file);
