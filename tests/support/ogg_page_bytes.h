// The pages of an Ogg file's bytes, for tests that damage or rewrite them.
#ifndef TESTS_SUPPORT_OGG_PAGE_BYTES_H
#define TESTS_SUPPORT_OGG_PAGE_BYTES_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace test_support {

// Ogg's page checksum (polynomial 0x04C11DB7, no reflection), computed over
// the page with its checksum field zero.
inline uint32_t OggCrc(const uint8_t* data, size_t size) {
  uint32_t crc = 0;
  for (size_t i = 0; i < size; ++i) {
    crc ^= static_cast<uint32_t>(data[i]) << 24;
    for (int bit = 0; bit < 8; ++bit) {
      crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
    }
  }
  return crc;
}

// The length of the page at `at`: its header, segment table and body.
inline size_t OggPageLength(const std::vector<uint8_t>& bytes, size_t at) {
  size_t length = 27 + bytes[at + 26];
  for (size_t i = 0; i < bytes[at + 26]; ++i) length += bytes[at + 27 + i];
  return length;
}

// Where each page of an Ogg file begins.
inline std::vector<size_t> OggPageStarts(const std::vector<uint8_t>& bytes) {
  std::vector<size_t> starts;
  for (size_t at = 0; at + 27 <= bytes.size(); at += OggPageLength(bytes, at)) starts.push_back(at);
  return starts;
}

// Gives the page at `at` its checksum anew, after a change.
inline void SealOggPage(std::vector<uint8_t>& bytes, size_t at) {
  std::memset(bytes.data() + at + 22, 0, 4);
  const uint32_t crc = OggCrc(bytes.data() + at, OggPageLength(bytes, at));
  std::memcpy(bytes.data() + at + 22, &crc, 4);
}

}  // namespace test_support

#endif
