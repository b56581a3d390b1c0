/*
 * Packs text with zlib and puts a 12-byte header before the stream.
 */
#include "support/zxml_block_builder.h"

#include <zlib.h>

namespace test_support {

namespace {

void AppendU32(std::string& out, std::uint32_t value) {
  // Low byte first on any host: 0x0102 becomes 02 01 00 00.
  for (int i = 0; i < 4; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

}  // namespace

std::string Deflate(const std::string& plain) {
  // The bound is the worst case; compress then sets `size` to the length used, and resize cuts the
  // rest.
  uLongf size = compressBound(plain.size());
  std::string packed(size, '\0');
  compress(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(plain.data()),
           plain.size());
  packed.resize(size);
  return packed;
}

std::string ZxmlBlock(const std::string& packed, std::uint32_t plainSize) {
  std::string block = "ZXML";
  AppendU32(block, static_cast<std::uint32_t>(packed.size()));
  AppendU32(block, plainSize);
  return block + packed;
}

std::string ZxmlOf(const std::string& text) { return ZxmlBlock(Deflate(text), static_cast<std::uint32_t>(text.size())); }

}  // namespace test_support
