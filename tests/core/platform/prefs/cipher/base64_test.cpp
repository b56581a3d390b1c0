/*
 * Checks Base64 through two helpers that size a buffer with the length functions, convert, and cut
 * the result to the count returned. The length functions therefore have to give at least the space
 * needed, while the returned count gives the exact size.
 */
#include "core/platform/prefs/cipher/base64.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string Encode(const std::string& bytes) {
  std::string out(Base64EncodedLength(bytes.size()), '?');
  const size_t n =
      Base64Encode(out.data(), reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  out.resize(n);
  return out;
}

std::string Decode(const std::string& text) {
  std::vector<uint8_t> out(Base64DecodedLength(text.size()));
  const size_t n = Base64Decode(out.data(), text.data(), text.size());
  return std::string(out.begin(), out.begin() + n);
}

TEST(Base64, StandardTextsBothWays) {
  // The last case reaches both non-alphanumeric digits: FB FF 00 splits into 62, 63, 60, 0. Its
  // length is explicit because of the zero byte.
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},
      {"foo", "Zm9v"},  {"foob", "Zm9vYg=="},  {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"}, {std::string("\xFB\xFF\x00", 3), "+/8A"},
  };
  for (const auto& [plain, text] : cases) {
    EXPECT_EQ(Encode(plain), text);
    EXPECT_EQ(Decode(text), plain);
  }
}

TEST(Base64, MissingPaddingDecodesLikeThePaddedText) {
  EXPECT_EQ(Decode("Zg"), "f");
  EXPECT_EQ(Decode("Zm8"), "fo");
  EXPECT_EQ(Decode("Zm9vYg"), "foob");
}

TEST(Base64, Lengths) {
  EXPECT_EQ(Base64EncodedLength(0), 0u);
  EXPECT_EQ(Base64EncodedLength(1), 4u);
  EXPECT_EQ(Base64EncodedLength(3), 4u);
  EXPECT_EQ(Base64EncodedLength(4), 8u);
  EXPECT_EQ(Base64DecodedLength(4), 3u);
  // A started group of four counts as whole, so 5 characters reserve 6 bytes.
  EXPECT_EQ(Base64DecodedLength(5), 6u);
}

TEST(Base64, InvalidCharactersContributeTheBitsOf255) {
  // "*" and a byte above 127 are outside the alphabet: both read as 255.
  EXPECT_EQ(Decode("****"), Decode(std::string("\xC3\xC3\xC3\xC3", 4)));
  EXPECT_EQ(Decode("****"), std::string("\xFF\xFF\xFF", 3));
  // The 255 is not masked to six bits: 255 >> 2 fills the second byte with 3F, and its low two
  // bits give C0.
  EXPECT_EQ(Decode("AA*A"), std::string("\x00\x3F\xC0", 3));
}

}  // namespace
