#pragma once

#include <cstdint>
#include <memory>

// The shared buffer behind one or more TString handles. The length is not
// stored: it is counted up to the first NUL whenever it is needed.
struct TStringData {
  std::unique_ptr<char[]> text;  // NUL-terminated bytes, `capacity` bytes allocated
  int32_t refCount = 1;          // handles sharing this buffer (plain, not atomic)
  int32_t capacity = 0;          // bytes allocated for text, the NUL included
};
