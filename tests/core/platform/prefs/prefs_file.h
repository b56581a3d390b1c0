/*
 * Tests describe a file as a list of chunks, which one function turns into raw bytes and another
 * reads back as text lines to compare. Each chunk is a four-byte tag, a four-byte length and that
 * many payload bytes. User chunks stay in clear while the others are enciphered, so both
 * directions need a cipher with the same key.
 */
#pragma once

#include <string>
#include <vector>

#include "core/platform/prefs/cipher/cipher.h"
#include "core/platform/prefs/prefs_bytes.h"

// Builds and takes apart preference files chunk by chunk, for tests.

struct PrefsChunk {
  std::string tag;      // "IKEY", "USER", "KVPR" or anything else
  TByteArray plain;     // the payload before enciphering
  // Negative means the real length; 0 is already an override. The payload is still written whole,
  // so a false length puts a reader out of step.
  long lengthOverride = -1;  // a length field to write instead of the real one
};

inline TByteArray Bytes(const std::string& s) { return TByteArray(s.begin(), s.end()); }

inline PrefsChunk InstallChunk(const std::string& key) { return {"IKEY", Bytes(key + '\0')}; }
// Low byte first: slot 1025 (0x0401) becomes 01 04.
inline PrefsChunk UserChunk(unsigned slot) {
  return {"USER", {static_cast<uint8_t>(slot), static_cast<uint8_t>(slot >> 8)}};
}
// The stored key length counts the closing NUL, while the value goes in exactly as given, so it
// may be empty or lack a NUL.
inline PrefsChunk ValueChunk(const std::string& key, const TByteArray& value) {
  TByteArray payload;
  AppendU16(payload, static_cast<uint16_t>(key.size() + 1));
  AppendBytes(payload, key.c_str(), key.size() + 1);
  AppendBytes(payload, value.data(), value.size());
  return {"KVPR", payload};
}
inline PrefsChunk ValueChunk(const std::string& key, const std::string& value) {
  return ValueChunk(key, Bytes(value + '\0'));
}

inline std::string BuildPrefsFile(TCipher& cipher, const std::vector<PrefsChunk>& chunks) {
  TByteArray out;
  for (const auto& chunk : chunks) {
    TByteArray payload = chunk.plain;
    if (chunk.tag[0] != 'U') {
      // With no output buffer this call only yields the size to allocate.
      const uint32_t needed = cipher.Encrypt(payload.data(), payload.size(), nullptr, 0, false);
      TByteArray enciphered(needed);
      cipher.Encrypt(payload.data(), payload.size(), enciphered.data(), needed, false);
      payload = enciphered;
    }
    AppendBytes(out, chunk.tag.data(), 4);
    AppendU32(out, chunk.lengthOverride >= 0 ? static_cast<uint32_t>(chunk.lengthOverride)
                                             : static_cast<uint32_t>(payload.size()));
    AppendBytes(out, payload.data(), payload.size());
  }
  return std::string(out.begin(), out.end());
}

// The chunks of a well-formed file, deciphered; a description of each:
// "IKEY name", "USER n", "KVPR key=value".
inline std::vector<std::string> DescribePrefsFile(TCipher& cipher, const std::string& file) {
  std::vector<std::string> out;
  size_t at = 0;
  while (at + 8 <= file.size()) {
    const std::string tag = file.substr(at, 4);
    const uint32_t length = ReadU32(reinterpret_cast<const uint8_t*>(file.data()) + at + 4);
    TByteArray payload(file.begin() + at + 8, file.begin() + at + 8 + length);
    at += 8 + length;
    if (tag == "USER") {
      out.push_back("USER " + std::to_string(ReadU16(payload.data())));
      continue;
    }
    TByteArray plain(payload.size());
    cipher.Decrypt(payload.data(), payload.size(), plain.data(), plain.size(), false);
    // The buffer was sized for the enciphered bytes; cut it to the length actually deciphered.
    plain.resize(cipher.GetLastLength());
    if (tag == "IKEY") {
      out.push_back("IKEY " + std::string(BytesToString(plain).CStr()));
    } else {
      // For "mine" with value "3", k is 5 and the value takes the 2 bytes from offset 7.
      const uint16_t k = ReadU16(plain.data());
      out.push_back("KVPR " + std::string(BytesToString(plain.data() + 2, k).CStr()) + "=" +
                    BytesToString(plain.data() + 2 + k, plain.size() - 2 - k).CStr());
    }
  }
  // One to seven leftover bytes are too few for a header.
  if (at != file.size()) out.push_back("TRAILING");
  return out;
}
