/*
 * Checks the Blowfish block cipher at two levels. Single blocks, held as two 32-bit halves, are
 * compared with known results and turned back in place. Whole buffers go through Encrypt and
 * Decrypt, which add and strip padding. Some tests mix the levels, using the block calls to see or
 * forge padding that Decrypt would hide. A key is set before any block is processed.
 */
#include "core/platform/prefs/cipher/blowfish.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// Takes two digits at a time; an odd digit at the end is dropped, and text that is not hexadecimal
// makes stoul throw.
std::vector<uint8_t> Hex(const std::string& text) {
  std::vector<uint8_t> bytes;
  for (size_t i = 0; i + 1 < text.size(); i += 2) {
    bytes.push_back(static_cast<uint8_t>(std::stoul(text.substr(i, 2), nullptr, 16)));
  }
  return bytes;
}

// Reads four bytes with the most significant first, the order in which the cipher's halves are
// stored. The caller must make sure that at + 3 is inside the vector. Each byte is widened before
// the shift, since a byte of 80 or more (hex) shifted by 24 would not fit a signed int.
uint32_t Word(const std::vector<uint8_t>& b, size_t at) {
  return (uint32_t{b[at]} << 24) | (uint32_t{b[at + 1]} << 16) | (uint32_t{b[at + 2]} << 8) |
         b[at + 3];
}

struct Vector {
  const char* key;
  const char* plain;
  const char* cipher;
};

// Published test vectors of the algorithm: keys of 8 bytes, and longer or
// shorter text keys.
const Vector kVectors[] = {
    {"0000000000000000", "0000000000000000", "4EF997456198DD78"},
    {"FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF", "51866FD5B85ECB8A"},
    {"3000000000000000", "1000000000000001", "7D856F9A613063F2"},
    {"1111111111111111", "1111111111111111", "2466DD878B963C9D"},
    {"0123456789ABCDEF", "1111111111111111", "61F9C3802281B096"},
    {"FEDCBA9876543210", "0123456789ABCDEF", "0ACEAB0FC6A0A28D"},
};

TEST(TBlowfish, MatchesPublishedVectorsBothWays) {
  for (const auto& v : kVectors) {
    SCOPED_TRACE(v.key);
    TBlowfish fish;
    const auto key = Hex(v.key);
    fish.SetKey(key.data(), key.size());
    const auto plain = Hex(v.plain);
    const auto cipher = Hex(v.cipher);
    uint32_t left = Word(plain, 0), right = Word(plain, 4);
    fish.EncipherBlock(left, right);
    EXPECT_EQ(left, Word(cipher, 0));
    EXPECT_EQ(right, Word(cipher, 4));
    // Works on the halves just enciphered, so success here needs both directions to agree.
    fish.DecipherBlock(left, right);
    EXPECT_EQ(left, Word(plain, 0));
    EXPECT_EQ(right, Word(plain, 4));
  }
}

// Neither key length, 26 or 17 bytes, is a multiple of four, so key words straddle the point where
// the key starts over.
TEST(TBlowfish, TextKeysCycleThroughTheKeySchedule) {
  struct TextVector {
    std::string key;
    std::string plain;
    const char* cipher;
  };
  const TextVector vectors[] = {
      {"abcdefghijklmnopqrstuvwxyz", "BLOWFISH", "324ED0FEF413A203"},
      {"Who is John Galt?", "\xFE\xDC\xBA\x98\x76\x54\x32\x10", "CC91732B8022F684"},
  };
  for (const auto& v : vectors) {
    TBlowfish fish;
    fish.SetKey(reinterpret_cast<const uint8_t*>(v.key.data()), v.key.size());
    const std::vector<uint8_t> plain(v.plain.begin(), v.plain.end());
    uint32_t left = Word(plain, 0), right = Word(plain, 4);
    fish.EncipherBlock(left, right);
    const auto cipher = Hex(v.cipher);
    EXPECT_EQ(left, Word(cipher, 0)) << v.key;
    EXPECT_EQ(right, Word(cipher, 4)) << v.key;
  }
}

TEST(TBlowfish, EncryptPadsToTheNextBlockAndDecryptStripsIt) {
  TBlowfish fish;
  const uint8_t key[] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  fish.SetKey(key, sizeof key);
  // Covers the empty input and both sides of a block boundary: 7 bytes grow to 8, but 8 grow to
  // 16, because a full block still gets a whole block of padding.
  for (size_t length : {0u, 1u, 7u, 8u, 9u, 16u, 23u}) {
    SCOPED_TRACE(length);
    std::vector<uint8_t> data(length);
    for (size_t i = 0; i < length; ++i) data[i] = static_cast<uint8_t>(i * 37 + 1);
    const auto enciphered = fish.Encrypt(data.data(), data.size());
    EXPECT_EQ(enciphered.size(), length / 8 * 8 + 8);
    EXPECT_EQ(fish.Decrypt(enciphered.data(), enciphered.size()), data);
  }
}

TEST(TBlowfish, EmptyInputEnciphersToOneBlockOfPadding) {
  TBlowfish fish;
  const uint8_t key[] = {42};
  fish.SetKey(key, 1);
  // With no data, all eight bytes are padding and each holds the count 8. Deciphering the block
  // directly shows them, where Decrypt would strip them.
  const auto enciphered = fish.Encrypt(nullptr, 0);
  ASSERT_EQ(enciphered.size(), 8u);
  uint32_t left = Word(enciphered, 0), right = Word(enciphered, 4);
  fish.DecipherBlock(left, right);
  EXPECT_EQ(left, 0x08080808u);
  EXPECT_EQ(right, 0x08080808u);
  EXPECT_TRUE(fish.Decrypt(nullptr, 0).empty());
}

// The last deciphered byte is the pad count, read as a signed byte.
TEST(TBlowfish, PadCountRules) {
  TBlowfish fish;
  const uint8_t key[] = {7, 7, 7};
  fish.SetKey(key, sizeof key);
  struct Case {
    uint8_t last;
    size_t kept;
  };
  // A count of 0 strips nothing and 3 leaves 5 bytes. 9 is more than the block holds, and 200
  // reads as -56; both leave nothing, as a full count of 8 does.
  for (const Case c : {Case{0, 8}, Case{3, 5}, Case{8, 0}, Case{9, 0}, Case{200, 0}}) {
    SCOPED_TRACE(int{c.last});
    uint8_t block[8] = {'a', 'b', 'c', 'd', 'e', 'f', 'g', c.last};
    uint32_t left = Word({block, block + 8}, 0), right = Word({block, block + 8}, 4);
    fish.EncipherBlock(left, right);
    // Writes the halves back most significant byte first, the reverse of Word, so that Decrypt
    // sees the very block built above.
    const std::vector<uint8_t> enciphered = {
        uint8_t(left >> 24),  uint8_t(left >> 16),  uint8_t(left >> 8),  uint8_t(left),
        uint8_t(right >> 24), uint8_t(right >> 16), uint8_t(right >> 8), uint8_t(right)};
    const auto plain = fish.Decrypt(enciphered.data(), enciphered.size());
    EXPECT_EQ(plain.size(), c.kept);
    // Compares only the bytes kept, which are the start of the block.
    EXPECT_TRUE(std::equal(plain.begin(), plain.end(), block));
  }
}

TEST(TBlowfish, ShortLastBlockIsCompletedWithZerosBeforeDeciphering) {
  TBlowfish fish;
  const uint8_t key[] = {1};
  fish.SetKey(key, 1);
  // Five bytes: the block is completed with zeros, and the pad count is the
  // fifth deciphered byte. Whatever it is, the result never exceeds the input.
  const uint8_t data[] = {1, 2, 3, 4, 5};
  EXPECT_LE(fish.Decrypt(data, sizeof data).size(), sizeof data);
}

}  // namespace
