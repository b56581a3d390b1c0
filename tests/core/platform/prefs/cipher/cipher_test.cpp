/*
 * Checks the cipher that turns a key text and a buffer into enciphered bytes, optionally as Base64
 * text. Encrypt and Decrypt are called twice by the helpers: once without a buffer to learn the
 * size, then with one of that size, when 0 means done. The tests rely on this protocol, and on the
 * last length, which a completed call sets and a call that only reports a size leaves alone.
 */
#include "core/platform/prefs/cipher/cipher.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/platform/prefs/cipher/base64.h"

namespace {

std::vector<uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

std::vector<uint8_t> EncryptAll(TCipher& cipher, const std::vector<uint8_t>& data, bool base64) {
  const uint32_t needed = cipher.Encrypt(data.data(), data.size(), nullptr, 0, base64);
  std::vector<uint8_t> out(needed);
  EXPECT_EQ(cipher.Encrypt(data.data(), data.size(), out.data(), out.size(), base64), 0u);
  return out;
}

std::vector<uint8_t> DecryptAll(TCipher& cipher, const std::vector<uint8_t>& data, bool base64) {
  const uint32_t needed = cipher.Decrypt(data.data(), data.size(), nullptr, 0, base64);
  std::vector<uint8_t> out(needed);
  // Nothing to fetch: the result is empty, and the first call has already completed.
  if (needed == 0) return out;
  EXPECT_EQ(cipher.Decrypt(data.data(), data.size(), out.data(), out.size(), base64), 0u);
  return out;
}

TEST(TCipher, KeyTextIsPaddedCutAndEndsInAAA) {
  // The result has 12 characters: at most nine of the text, filled up with A, then AAA. So "abcde"
  // gains seven A's, and "abcdefghijkl" loses its last three letters.
  const std::pair<const char*, const char*> cases[] = {
      {"abcde", "abcdeAAAAAAA"},
      {"", "AAAAAAAAAAAA"},
      {"abcdefghijkl", "abcdefghiAAA"},
      {"abcdefghiAAA", "abcdefghiAAA"},
      {"abcdefghijklmnop", "abcdefghiAAA"},
  };
  for (const auto& [text, normalised] : cases) {
    EXPECT_STREQ(TCipher::NormaliseKeyText(text).CStr(), normalised) << text;
  }
}

TEST(TCipher, KeysDifferingOnlyInTheLastThreeCharactersAreTheSame) {
  TCipher a("Zq3mK8pW2xYz");
  TCipher b("Zq3mK8pW2AAA");
  // Only eight characters, so the ninth becomes A instead of 2 and the key differs.
  TCipher c("Zq3mK8pW");
  TCipher other("Zq3mK8pW3xYz");
  const auto data = Bytes("the same bytes");
  const auto enciphered = EncryptAll(a, data, false);
  EXPECT_EQ(EncryptAll(b, data, false), enciphered);
  EXPECT_NE(EncryptAll(c, data, false), enciphered);
  EXPECT_NE(EncryptAll(other, data, false), enciphered);
}

TEST(TCipher, RawAndBase64RoundTrips) {
  TCipher cipher("k3yT3xtAbcde");
  for (const std::string text : {"", "a", "eight by", "a longer text of several blocks"}) {
    SCOPED_TRACE(text);
    const auto raw = EncryptAll(cipher, Bytes(text), false);
    EXPECT_EQ(raw.size(), text.size() / 8 * 8 + 8);
    EXPECT_EQ(cipher.GetLastLength(), raw.size());
    EXPECT_EQ(DecryptAll(cipher, raw, false), Bytes(text));
    // For the empty text this must have dropped from 8 to 0, though DecryptAll made only the size
    // call.
    EXPECT_EQ(cipher.GetLastLength(), text.size());

    const auto b64 = EncryptAll(cipher, Bytes(text), true);
    // The extra byte is the terminating zero, which the last length counts too. It is removed
    // below before deciphering.
    EXPECT_EQ(b64.size(), Base64EncodedLength(raw.size()) + 1);
    EXPECT_EQ(b64.back(), 0);
    EXPECT_EQ(cipher.GetLastLength(), b64.size());
    const std::vector<uint8_t> b64Text(b64.begin(), b64.end() - 1);
    EXPECT_EQ(DecryptAll(cipher, b64Text, true), Bytes(text));
  }
}

TEST(TCipher, SizeQueriesCopyNothingAndKeepTheLastLength) {
  TCipher cipher("abc");
  const auto data = Bytes("0123456789");
  std::vector<uint8_t> out(16, 0xEE);
  ASSERT_EQ(cipher.Encrypt(data.data(), data.size(), out.data(), out.size(), false), 0u);
  EXPECT_EQ(cipher.GetLastLength(), 16u);
  // Ten bytes encipher to 16, which make 24 Base64 characters and the terminating zero. Had this
  // query changed the last length, it would read 25 at the end.
  EXPECT_EQ(cipher.Encrypt(data.data(), data.size(), nullptr, 0, true), 24u + 1);
  std::vector<uint8_t> small(10, 0xEE);
  EXPECT_EQ(cipher.Encrypt(data.data(), data.size(), small.data(), small.size(), false), 16u);
  // The 0xEE filling is intact, so a buffer that is too small is not even partly written.
  EXPECT_EQ(small, std::vector<uint8_t>(10, 0xEE));
  EXPECT_EQ(cipher.GetLastLength(), 16u);
}

TEST(TCipher, DecryptStringStopsAtTheFirstNulOrTheEnd) {
  TCipher cipher("strings");
  const auto withNul = EncryptAll(cipher, Bytes(std::string("abc\0def", 7)), true);
  // The Base64 output ends in a zero byte, so it can be passed on as a C string.
  EXPECT_STREQ(cipher.DecryptString(reinterpret_cast<const char*>(withNul.data())).CStr(), "abc");
  const auto noNul = EncryptAll(cipher, Bytes("no terminator"), true);
  EXPECT_STREQ(cipher.DecryptString(reinterpret_cast<const char*>(noNul.data())).CStr(),
               "no terminator");
  EXPECT_STREQ(cipher.DecryptString("").CStr(), "");
  // Text that was never enciphered deciphers to garbage no longer than it.
  EXPECT_LE(cipher.DecryptString("bm90IGNpcGhlcg").Length(), 16u);
}

TEST(TCipher, WrongKeyNeverReadsOutsideTheData) {
  TCipher writer("rightkey");
  TCipher reader("wrongkey");
  const auto enciphered = EncryptAll(writer, Bytes("some secret preference"), false);
  // Under the wrong key the pad count is arbitrary, so the length may be anything from nothing to
  // the full 24 bytes.
  const auto plain = DecryptAll(reader, enciphered, false);
  EXPECT_LE(plain.size(), enciphered.size());
  EXPECT_NE(plain, Bytes("some secret preference"));
}

}  // namespace
