#pragma once

#include <cstddef>
#include <cstdint>

// Base64 with the standard alphabet and "=" padding, no line breaks.
//
// Decoding never fails: a text whose length is not a multiple of 4 is read as
// if padded with "=", and characters outside the alphabet contribute the bits
// of the value 255.

// Characters that encoding n bytes produces: 4 for every started group of 3.
size_t Base64EncodedLength(size_t byteCount);
// Writes the text of `byteCount` bytes to `out` (no NUL); returns its length.
size_t Base64Encode(char* out, const uint8_t* bytes, size_t byteCount);

// An upper bound of the bytes that `charCount` characters decode to
// (3 for every started group of 4, padding not subtracted).
size_t Base64DecodedLength(size_t charCount);
// Decodes `charCount` characters to `out`, which holds at least
// Base64DecodedLength(charCount) bytes; returns the number of bytes produced.
size_t Base64Decode(uint8_t* out, const char* text, size_t charCount);
