#pragma once

#include <cstdint>
#include <string>

namespace test_support {

// Builders of compressed XML blocks: "ZXML", the compressed size and the
// plain size (each 32 bits, little-endian), then the zlib stream.

// The zlib stream of `plain`.
std::string Deflate(const std::string& plain);

// A block around an already compressed stream, claiming `plainSize`.
std::string ZxmlBlock(const std::string& packed, std::uint32_t plainSize);

// A well-formed block of `text`.
std::string ZxmlOf(const std::string& text);

}  // namespace test_support
