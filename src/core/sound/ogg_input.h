#pragma once

// The library's own stdio callback sets are not used.
#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisfile.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "core/platform/files/file.h"

// Where the Ogg decoder reads its compressed bytes: an open engine file, or
// a copy of the whole file in memory. The source that owns the decoder owns
// the input too and frees it after the decoder; the close callbacks
// therefore only report success.

// The decoder's input straight from an engine file.
struct OggFileInput {
  std::unique_ptr<TFile> file;
};

// The decoder's input from a memory copy of the file.
struct OggMemoryInput {
  std::vector<uint8_t> bytes;
  int64_t position = 0;
};

// The decoder's input from a file cut short inside a page: the file's
// bytes up to its last whole page, read through its own input, then that
// cut page rebuilt from its whole packets (see OggCutTail).
struct OggMendedInput {
  void* inner = nullptr;
  ov_callbacks innerCallbacks{};
  uint64_t wholeBytes = 0;
  std::vector<uint8_t> tail;
  int64_t position = 0;
};

// The callback sets for the inputs (the datasource is the input).
ov_callbacks OggFileCallbacks();
ov_callbacks OggMemoryCallbacks();
ov_callbacks OggMendedCallbacks();
