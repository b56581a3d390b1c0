#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

// Whether the first page of an Ogg Vorbis stream's sound (the page after its
// headers) is missing from a file, or damaged: the decoder drops a page
// whose checksum is wrong, and since it reads the sound from its start
// afresh it sees no gap there (the page numbers are only compared from one
// page of sound to the next): it would play from the page after, the first
// second or so of the sound gone, without a word. The look follows the
// first stream's page numbers from its first page.
struct OggStartGap {
  enum class Verdict {
    // The first page of sound follows the headers, or the bytes say
    // nothing the decoder would pass over (no stream, damaged headers).
    kUnbroken,
    // The page after the headers is damaged or missing.
    kGap,
    // The bytes end before the first page of sound: more are needed.
    kMoreBytes,
  };

  // The most of a file's first bytes worth looking at: the headers (at
  // most a few pages of 65307 bytes, a few KiB in practice) and the page
  // after them.
  static constexpr size_t kWindowBytes = size_t{256} << 10;

  Verdict verdict = Verdict::kUnbroken;
  // Where the headers' pages end (for kGap).
  uint64_t headersEnd = 0;

  // Looks at a file's first bytes (`head`); `wholeFile` when they are all
  // of it.
  static OggStartGap Find(std::span<const uint8_t> head, bool wholeFile);
};
