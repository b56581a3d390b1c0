/*
 * Hashes text in four-byte blocks, then a tail of one to three bytes, then a final mix, assembling
 * bytes by shifts so that alignment and the machine's byte order do not change the result.
 */
#include "framework/core/binding/string_hash.h"

namespace {

uint32_t Read16(const unsigned char* bytes) {
  return static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8);
}

// A tail byte is added sign-extended, as the published form of the hash does.
uint32_t SignedByte(unsigned char byte) {
  // 0x80 becomes 0xFFFFFF80 whether or not the platform's plain char is signed.
  return static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(byte)));
}

}  // namespace

uint32_t StringHash(const char* text, uint32_t length) {
  if (text == nullptr || length == 0) return 0;
  const auto* bytes = reinterpret_cast<const unsigned char*>(text);
  uint32_t hash = length;
  const uint32_t remainder = length & 3;
  // A length of 11 gives two blocks here and leaves three bytes for the switch.
  for (uint32_t blocks = length >> 2; blocks > 0; --blocks, bytes += 4) {
    hash += Read16(bytes);
    const uint32_t tmp = (Read16(bytes + 2) << 11) ^ hash;
    hash = (hash << 16) ^ tmp;
    hash += hash >> 11;
  }
  switch (remainder) {
    case 3:
      hash += Read16(bytes);
      hash ^= hash << 16;
      hash ^= SignedByte(bytes[2]) << 18;
      hash += hash >> 11;
      break;
    case 2:
      hash += Read16(bytes);
      hash ^= hash << 11;
      hash += hash >> 17;
      break;
    case 1:
      hash += SignedByte(bytes[0]);
      hash ^= hash << 10;
      hash += hash >> 1;
      break;
    default:
      break;
  }
  // These last shifts carry the tail's bits further across the word.
  hash ^= hash << 3;
  hash += hash >> 5;
  hash ^= hash << 4;
  hash += hash >> 17;
  hash ^= hash << 25;
  hash += hash >> 6;
  return hash;
}

uint32_t StringHash(const TString& text) { return StringHash(text.CStr(), text.Length()); }
