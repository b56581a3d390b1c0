#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

// The Blowfish block cipher (64-bit blocks, 16 rounds, keys of 1 byte up),
// with the block mode the engine stores data in: ECB over 8-byte blocks whose
// halves are big-endian words, after padding with 1 to 8 bytes that each hold
// the pad count.
class TBlowfish {
 public:
  TBlowfish();

  // The standard key schedule. `keyLength` must be at least 1.
  void SetKey(const uint8_t* key, size_t keyLength);

  // The round function: ((S0[a] + S1[b]) ^ S2[c]) + S3[d], a the top byte.
  uint32_t F(uint32_t word) const;
  void EncipherBlock(uint32_t& left, uint32_t& right) const;
  void DecipherBlock(uint32_t& left, uint32_t& right) const;

  // Pads and enciphers; the result is EncipheredLength(length) long.
  std::vector<uint8_t> Encrypt(const uint8_t* data, size_t length) const;
  // The length rounded up to the next multiple of 8, one whole block more
  // when it already was one.
  static size_t EncipheredLength(size_t length) { return length - length % 8 + 8; }
  // Deciphers (a short last block is completed with zeros) and strips the
  // padding that the last byte counts, read as a signed byte. A count that is
  // negative or larger than the data gives an empty result; 0 strips nothing.
  std::vector<uint8_t> Decrypt(const uint8_t* data, size_t length) const;

  // Output length of the latest successful operation of the owning cipher.
  uint32_t LastLength() const { return mLastLength; }
  void SetLastLength(uint32_t length) { mLastLength = length; }

 private:
  std::array<uint32_t, 18> mP{};
  std::array<std::array<uint32_t, 256>, 4> mS{};
  uint32_t mLastLength = 0;
};
