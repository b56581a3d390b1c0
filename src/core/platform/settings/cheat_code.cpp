/*
 * Derives a cheat code from an HMAC-SHA256 of the computer identity, keyed with the encryption key
 * text, and checks a typed code by deriving the expected one again and comparing. Changing the
 * message prefix, alphabet or length invalidates every code already handed out.
 */
#include "core/platform/settings/cheat_code.h"

#include <cctype>
#include <string>

#include "core/platform/settings/sha256.h"

namespace {

// I, L, O and U are left out.
constexpr char kAlphabet[] = "0123456789ABCDEFGHJKMNPQRSTVWXYZ";  // 32 symbols
constexpr unsigned kCodeLength = 16;                              // 80 bits

}  // namespace

TString MakeCheatCode(const TString& computerId, const TString& encryptionKey) {
  const std::string message = std::string("developer cheat mode:") + computerId.CStr();
  const TSha256Digest mac = HmacSha256(encryptionKey.CStr(), message);
  char code[kCodeLength + 1];
  // Five bits per symbol from the first ten bytes.
  uint64_t bits = 0;
  int available = 0;
  size_t next = 0;
  for (unsigned i = 0; i < kCodeLength; ++i) {
    // With a first byte of 0xB7 (10110111), the top five bits give 22, so 'P'; the remaining 111
    // leads the next symbol.
    if (available < 5) {
      bits = (bits << 8) | mac[next++];
      available += 8;
    }
    available -= 5;
    code[i] = kAlphabet[(bits >> available) & 31];
  }
  code[kCodeLength] = '\0';
  return TString(code);
}

bool IsCheatCodeValid(const TString& code, const TString& computerId, const TString& encryptionKey) {
  // The length test also keeps CharAt below within both texts.
  if (code.Length() != kCodeLength || computerId.Length() == 0 || encryptionKey.Length() == 0)
    return false;
  const TString expected = MakeCheatCode(computerId, encryptionKey);
  // Compared in full whatever the first difference, so timing tells nothing.
  unsigned difference = 0;
  for (unsigned i = 0; i < kCodeLength; ++i)
    difference |= static_cast<unsigned char>(std::toupper(static_cast<unsigned char>(code.CharAt(i)))) ^
                  static_cast<unsigned char>(expected.CharAt(i));
  return difference == 0;
}
