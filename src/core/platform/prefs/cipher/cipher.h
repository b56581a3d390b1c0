#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "core/platform/prefs/cipher/blowfish.h"
#include "core/platform/text/string.h"

// The cipher that the preferences store and its users hold: Blowfish keyed
// from a 12-character key text, with raw and Base64 forms of encipher and
// decipher.
//
// Encrypt and Decrypt fill a caller's buffer in two calls: the first (with a
// null or too small buffer) returns the size needed, the second, with a
// buffer of that size, returns 0 and fills it.
class TCipher {
 public:
  // Keys the cipher from `keyText`: the text is padded with "A" or cut to 12
  // characters, its last three become "AAA", and its Base64 value (9 bytes)
  // is the Blowfish key.
  explicit TCipher(const TString& keyText);
  ~TCipher();
  TCipher(const TCipher&) = delete;
  TCipher& operator=(const TCipher&) = delete;

  // Enciphers `length` bytes. Without Base64 the output is the enciphered
  // bytes; with it, their Base64 text and a NUL, which the size counts.
  // Returns 0 on success, otherwise the size the output must have.
  uint32_t Encrypt(const uint8_t* data, size_t length, uint8_t* out, size_t capacity,
                   bool asBase64);
  // Deciphers `length` bytes (first decoding them from Base64 when asked).
  // Returns 0 on success, otherwise the size the output must have.
  uint32_t Decrypt(const uint8_t* data, size_t length, uint8_t* out, size_t capacity,
                   bool fromBase64);
  // The size Encrypt without Base64 needs for `length` bytes.
  static size_t EncipheredLength(size_t length) { return TBlowfish::EncipheredLength(length); }
  // The length written by the latest successful Encrypt or Decrypt.
  uint32_t GetLastLength() const;

  // Deciphers a Base64 text into a string: the bytes up to the first NUL or
  // the end of the deciphered data; empty when nothing deciphers.
  TString DecryptString(const TString& base64Text);

  // The 12-character key text that `keyText` is normalised to.
  static TString NormaliseKeyText(const TString& keyText);

 private:
  uint32_t Deliver(const std::vector<uint8_t>& result, uint8_t* out, size_t capacity);

  std::unique_ptr<TBlowfish> mBlowfish;
};
