/*
 * Turns each input into a preferences file in one of four forms, picked by the first byte: raw
 * bytes, tagged chunks, legacy text in clear or legacy text enciphered. The built forms use the
 * same key that the reader is given. The file is registered in memory, read by a TPrefs, then
 * queried and changed through it.
 */
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/platform/files/asset_lookup.h"
#include "core/platform/prefs/cipher/cipher.h"
#include "core/platform/prefs/legacy_prefs.h"
#include "core/platform/prefs/prefs_bytes.h"
#include "core/platform/prefs/prefs.h"

namespace {

constexpr const char* kKey = "Fz8kQw3LmN0p";
constexpr const char* kFileName = "fuzz/prefs.dat";

TCipher& Cipher() {
  static TCipher cipher(kKey);
  return cipher;
}

// The first call has no output buffer and only yields the size needed; the second fills a buffer
// of that size, so both must get the same input and flag.
TByteArray Encipher(const TByteArray& plain) {
  const uint32_t needed = Cipher().Encrypt(plain.data(), plain.size(), nullptr, 0, false);
  TByteArray out(needed);
  Cipher().Encrypt(plain.data(), plain.size(), out.data(), needed, false);
  return out;
}

// Reads the input as records (a control byte, a one-byte length, the
// payload) and writes each as a chunk whose payload is enciphered as the
// reader expects; control bits pick the tag and may spoil the length field.
std::string ChunkFile(const uint8_t* data, size_t size) {
  static const char* const kTags[] = {"IKEY", "USER", "KVPR", "KVPR", "USER", "IKEY", "XXXX", "KVPR"};
  TByteArray out;
  size_t at = 0;
  while (at + 2 <= size) {
    const uint8_t control = data[at];
    // A length past the end is cut to what is left: in 10 bytes, a first record claiming 200 gets
    // 8.
    const size_t length = std::min<size_t>(data[at + 1], size - at - 2);
    TByteArray payload(data + at + 2, data + at + 2 + length);
    at += 2 + length;
    const char* tag = kTags[control & 7];
    // Only "USER" payloads stay in clear; the unknown tag is enciphered too.
    if (tag[0] != 'U') payload = Encipher(payload);
    uint32_t lengthField = static_cast<uint32_t>(payload.size());
    // Bit 7 is set here, so the XOR always changes the length: control 0x81 turns 16 into 16 ^
    // 0x408 = 1048.
    if (control & 0x80) lengthField ^= uint32_t{control} << 3;
    AppendBytes(out, tag, 4);
    AppendU32(out, lengthField);
    AppendBytes(out, payload.data(), payload.size());
  }
  return std::string(out.begin(), out.end());
}

std::string LegacyFile(const std::string& inner, bool goodCheck) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(inner.data());
  const uint32_t needed = Cipher().Encrypt(bytes, inner.size(), nullptr, 0, true);
  std::vector<uint8_t> text(needed);
  Cipher().Encrypt(bytes, inner.size(), text.data(), needed, true);
  const int32_t check = LegacyCheckValue(TString(inner.c_str())) + (goodCheck ? 0 : 1);
  return "<><data1 data=\"" + std::string(reinterpret_cast<const char*>(text.data())) +
         "\"/><data2 data=\"" + std::to_string(check) + "\"/>";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t mode = data[0] % 4;
  const uint8_t* rest = data + 1;
  const size_t restSize = size - 1;
  std::string file;
  const char* key = kKey;
  switch (mode) {
    case 0:
      file.assign(reinterpret_cast<const char*>(rest), restSize);
      break;
    case 1:
      file = ChunkFile(rest, restSize);
      break;
    case 2:  // legacy form in clear
      file = "<>" + std::string(reinterpret_cast<const char*>(rest), restSize);
      key = "";
      break;
    case 3:  // legacy form enciphered
      // Sizes divisible by 7 get a check value off by one, so the mismatch path runs too.
      file = LegacyFile(std::string(reinterpret_cast<const char*>(rest), restSize), restSize % 7 != 0);
      break;
  }
  RegisterMemoryFileAs(kFileName, file.data(), static_cast<unsigned>(file.size()));
  {
    TPrefs prefs(false, key, "fuzz", kFileName);
    const int users = prefs.GetUserCount();
    // Asks one index below and one past the valid users, stopping at 3: two users give -1 to 2.
    for (int user = -1; user <= users && user < 4; ++user) prefs.GetPref("a", "", user);
    prefs.RemoveUser(0);
    // The count dates from before the removal.
    prefs.SetPref("k", "v", users, false);
  }
  RegisterMemoryFileAs(kFileName, nullptr, 0);
  return 0;
}
