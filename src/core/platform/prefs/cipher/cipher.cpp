/*
 * Turns a key text into a Blowfish key and wraps the block cipher for callers that bring their own
 * output buffer. Encrypt and Decrypt compute the whole result on each call, even one that only
 * asks for the size, and Deliver then copies it or reports the size. DecryptString makes both
 * calls itself.
 */
#include "core/platform/prefs/cipher/cipher.h"

#include <algorithm>
#include <cstring>

#include "core/platform/prefs/cipher/base64.h"

namespace {
constexpr unsigned kKeyTextLength = 12;
}

TString TCipher::NormaliseKeyText(const TString& keyText) {
  TString text = keyText;
  // "abc" becomes "abcAAAAAAAAA", while "abcdefghijkl" skips this step and leaves the next one as
  // "abcdefghiAAA".
  if (text.Length() != kKeyTextLength) text = (text + "AAAAAAAAAAAA").Substr(0, kKeyTextLength);
  // The last three characters never count: the key's last two bytes are
  // always zero.
  if (!(text.Substr(9, 3) == TString("AAA"))) text = text.Substr(0, 9) + "AAA";
  return text;
}

TCipher::TCipher(const TString& keyText) : mBlowfish(std::make_unique<TBlowfish>()) {
  const TString text = NormaliseKeyText(keyText);
  uint8_t key[9] = {};
  const size_t keyLength = Base64Decode(key, text.CStr(), kKeyTextLength);
  mBlowfish->SetKey(key, keyLength);
}

TCipher::~TCipher() = default;

uint32_t TCipher::GetLastLength() const { return mBlowfish->LastLength(); }

uint32_t TCipher::Deliver(const std::vector<uint8_t>& result, uint8_t* out, size_t capacity) {
  const auto needed = static_cast<uint32_t>(result.size());
  // An empty result returns 0 as well, so only a last length of 0 tells the caller that nothing
  // was written.
  if (needed == 0) {
    mBlowfish->SetLastLength(0);
    return 0;
  }
  if (out == nullptr || capacity < result.size()) return needed;
  std::copy(result.begin(), result.end(), out);
  mBlowfish->SetLastLength(needed);
  return 0;
}

uint32_t TCipher::Encrypt(const uint8_t* data, size_t length, uint8_t* out, size_t capacity,
                          bool asBase64) {
  std::vector<uint8_t> enciphered = mBlowfish->Encrypt(data, length);
  if (!asBase64) return Deliver(enciphered, out, capacity);
  // Base64Encode writes no NUL, so the extra zero byte ends the text: 8 enciphered bytes give 12
  // characters and a size of 13.
  std::vector<uint8_t> text(Base64EncodedLength(enciphered.size()) + 1, 0);
  Base64Encode(reinterpret_cast<char*>(text.data()), enciphered.data(), enciphered.size());
  return Deliver(text, out, capacity);
}

uint32_t TCipher::Decrypt(const uint8_t* data, size_t length, uint8_t* out, size_t capacity,
                          bool fromBase64) {
  // The result has a vector of its own until Deliver copies it, so `out` may be the same buffer as
  // `data`, as in TPrefs::ReadChunk.
  if (!fromBase64) return Deliver(mBlowfish->Decrypt(data, length), out, capacity);
  std::vector<uint8_t> decoded(Base64DecodedLength(length));
  // The exact length is needed because the pad count is read from the last decoded byte; the
  // buffer size is only an upper bound.
  const size_t decodedLength =
      Base64Decode(decoded.data(), reinterpret_cast<const char*>(data), length);
  return Deliver(mBlowfish->Decrypt(decoded.data(), decodedLength), out, capacity);
}

TString TCipher::DecryptString(const TString& base64Text) {
  const auto* text = reinterpret_cast<const uint8_t*>(base64Text.CStr());
  const size_t length = base64Text.Length();
  const uint32_t needed = Decrypt(text, length, nullptr, 0, true);
  if (needed == 0) return TString();
  std::vector<uint8_t> plain(needed);
  if (Decrypt(text, length, plain.data(), plain.size(), true) != 0) return TString();
  const auto* bytes = reinterpret_cast<const char*>(plain.data());
  const size_t used = GetLastLength();
  const size_t textLength = std::find(bytes, bytes + used, '\0') - bytes;
  return TString(bytes, static_cast<int>(textLength));
}
