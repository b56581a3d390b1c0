#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// A compressed XML document: the magic "ZXML", the packed size and the plain
// size (both 32-bit little-endian), then a zlib stream of packed-size bytes
// that inflates to the plain-size bytes of the text.

inline constexpr size_t kZxmlHeaderSize = 12;
// The largest plain size accepted: a header that claims more is refused
// before anything is allocated.
inline constexpr uint32_t kZxmlMaxPlainSize = 256u << 20;

// True when the data begins with the magic "ZXML".
bool IsZxmlBlock(const void* data, size_t size);

// The plain size a block's header claims; 0 when the header is truncated.
uint32_t ZxmlClaimedPlainSize(const void* data, size_t size);

// Inflates a block of `size` bytes into `plain`. False when the header is
// truncated, the packed size runs past the data, the plain size is above the
// limit, or the stream is damaged, ends early or inflates to more than the
// plain size; the reason goes to `reason` when one is given (for a caller
// that reports it itself), else to the log. Output memory grows with what
// the stream really produces, never to a size merely claimed by the header.
bool InflateZxmlBlock(const void* data, size_t size, std::string& plain,
                      std::string* reason = nullptr);
