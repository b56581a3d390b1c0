#pragma once

#include <cstdint>

#include "core/platform/text/string.h"

// The code point of the UTF-8 sequence at `bytes`, or 0 for a NUL or a
// malformed sequence (a stray continuation byte, or a following byte without
// its top bit).
uint32_t Utf8DecodeChar(const char* bytes);

// Converts UTF-8 to NUL-terminated UTF-16 in a per-thread buffer that every
// call reuses: the result stays valid until the next call on the same thread.
// Malformed input becomes U+FFFD.
const char16_t* Utf8ToWide(const TString& text);

// Converts NUL-terminated UTF-16 (null allowed) to UTF-8. An unpaired
// surrogate becomes U+FFFD.
TString WideToUtf8(const char16_t* text);

// Count of UTF-16 units before the terminating NUL.
unsigned WideLength(const char16_t* text);
