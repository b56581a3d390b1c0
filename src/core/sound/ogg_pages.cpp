/*
 * Checks and locates Ogg pages in a span of bytes without going through the decoder. CheckOggPage
 * classifies one place, NextOggCapture finds the next candidate after a bad one, and OggPageOf and
 * the field readers then work on a page already found whole, with no bounds checks of their own.
 */
#include "core/sound/ogg_pages.h"

#include <cstring>
#include <vector>

#include "base/bytes/byte_order.h"

namespace {

// The page's checksum, made over its bytes with the checksum field as zero
// (the header is copied for that; the body is only read).
uint32_t PageChecksum(const uint8_t* page, size_t headerBytes, size_t bodyBytes) {
  std::vector<uint8_t> header(page, page + headerBytes);
  std::memset(header.data() + 22, 0, 4);
  ogg_page og{header.data(), static_cast<long>(headerBytes),
              const_cast<uint8_t*>(page + headerBytes), static_cast<long>(bodyBytes)};
  // The library writes the sum into bytes 22 to 25 of the header copy, from where it is read back;
  // the caller's bytes stay unchanged.
  ogg_page_checksum_set(&og);
  return base::LoadLittleEndian32(header.data() + 22);
}

}  // namespace

OggPageCheck CheckOggPage(std::span<const uint8_t> bytes, size_t at) {
  // The subtraction is unsigned, so `at` must not lie past the end of the bytes.
  const size_t left = bytes.size() - at;
  const uint8_t* page = bytes.data() + at;
  if (left < 4 || std::memcmp(page, "OggS", 4) != 0) return {};
  if (left < kOggPageHeaderBytes) return {OggPageKind::kPastEnd, 0};
  if (page[4] != 0) return {OggPageKind::kFalse, 0};
  const size_t segments = page[26];
  if (left < kOggPageHeaderBytes + segments) return {OggPageKind::kPastEnd, 0};
  size_t body = 0;
  // Each lacing value adds its bytes to the body: two values, 255 and 10, give a body of 265 and a
  // page of 27 + 2 + 265 = 294 bytes.
  for (size_t i = 0; i < segments; ++i) body += page[kOggPageHeaderBytes + i];
  const size_t length = kOggPageHeaderBytes + segments + body;
  if (left < length) return {OggPageKind::kPastEnd, length};
  if (PageChecksum(page, kOggPageHeaderBytes + segments, body) !=
      base::LoadLittleEndian32(page + 22))
    return {OggPageKind::kFalse, length};
  return {OggPageKind::kWhole, length};
}

size_t NextOggCapture(std::span<const uint8_t> bytes, size_t from) {
  for (size_t at = from; at + 4 <= bytes.size(); ++at)
    if (bytes[at] == 'O' && std::memcmp(bytes.data() + at, "OggS", 4) == 0) return at;
  return bytes.size();
}

ogg_page OggPageOf(std::span<const uint8_t> bytes, size_t at) {
  const size_t header = kOggPageHeaderBytes + bytes[at + 26];
  auto* start = const_cast<uint8_t*>(bytes.data() + at);
  size_t body = 0;
  for (size_t i = kOggPageHeaderBytes; i < header; ++i) body += start[i];
  return ogg_page{start, static_cast<long>(header), start + header, static_cast<long>(body)};
}

uint32_t OggPageSerial(const uint8_t* page) { return base::LoadLittleEndian32(page + 14); }

uint32_t OggPageSequence(const uint8_t* page) { return base::LoadLittleEndian32(page + 18); }
