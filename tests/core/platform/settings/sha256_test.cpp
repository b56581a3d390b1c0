/*
 * Compares SHA-256 digests and HMAC-SHA-256 codes with known answers, after turning the raw bytes
 * into lower-case hexadecimal text.
 */
#include "core/platform/settings/sha256.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

std::string HexOf(const TSha256Digest& digest) {
  static const char* kDigits = "0123456789abcdef";
  std::string out;
  // Each byte gives two digits, the high half first: 0xba becomes 'b' (11) and then 'a' (10).
  for (uint8_t b : digest) {
    out += kDigits[b >> 4];
    out += kDigits[b & 15];
  }
  return out;
}

// The lengths matter with blocks of 64 bytes. At 56 bytes the padding no longer fits and needs a
// second block; 1000 bytes make 15 full blocks and 40 bytes more.
TEST(Sha256Test, KnownDigests) {
  struct Case {
    std::string data;
    const char* digest;
  };
  for (const Case& c : std::vector<Case>{
           {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
           {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
           {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
            "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
           {std::string(1000, 'a'), "41edece42d63e8d9bf515a9ba6932e1c20cbc9f5a5d134645adb5db1b9737ea3"}})
    EXPECT_EQ(HexOf(Sha256(c.data)), c.digest) << c.data.size();
}

TEST(Sha256Test, KnownMessageAuthenticationCodes) {
  EXPECT_EQ(HexOf(HmacSha256("Jefe", "what do ya want for nothing?")),
            "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
  // A key of 131 bytes exceeds the block and is hashed first, while the 4-byte key above is padded
  // with zeros.
  EXPECT_EQ(HexOf(HmacSha256(std::string(131, '\xaa'),
                             "Test Using Larger Than Block-Size Key - Hash Key First")),
            "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54");
}

}  // namespace
