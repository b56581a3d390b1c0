/*
 * Converts bytes to padded Base64 text and back, three bytes to four characters at a time, using
 * one alphabet and a reverse table built from it at compile time. The caller provides the output
 * buffers, which the two length functions size; no terminating NUL is counted or written.
 */
#include "core/platform/prefs/cipher/base64.h"

#include <array>

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr uint8_t kInvalid = 255;
constexpr uint8_t kPad = 64;

constexpr std::array<uint8_t, 128> MakeReverseTable() {
  std::array<uint8_t, 128> table{};
  for (auto& entry : table) entry = kInvalid;
  for (uint8_t i = 0; i < 64; ++i) table[static_cast<uint8_t>(kAlphabet[i])] = i;
  table['='] = kPad;
  return table;
}

constexpr std::array<uint8_t, 128> kReverse = MakeReverseTable();

uint8_t Sextet(char c) {
  // Unsigned first, so that a negative char cannot index before the table.
  const auto u = static_cast<uint8_t>(c);
  return u < kReverse.size() ? kReverse[u] : kInvalid;
}

}  // namespace

// Rounds up to whole groups: 4 bytes give 4 * (6 / 3) = 8 characters.
size_t Base64EncodedLength(size_t byteCount) { return 4 * ((byteCount + 2) / 3); }

size_t Base64Encode(char* out, const uint8_t* bytes, size_t byteCount) {
  size_t written = 0;
  for (size_t i = 0; i < byteCount; i += 3) {
    const size_t left = byteCount - i;
    const uint32_t group = (uint32_t{bytes[i]} << 16) | (left > 1 ? uint32_t{bytes[i + 1]} << 8 : 0) |
                           (left > 2 ? uint32_t{bytes[i + 2]} : 0);
    out[written++] = kAlphabet[(group >> 18) & 63];
    out[written++] = kAlphabet[(group >> 12) & 63];
    out[written++] = left > 1 ? kAlphabet[(group >> 6) & 63] : '=';
    out[written++] = left > 2 ? kAlphabet[group & 63] : '=';
  }
  return written;
}

// An upper bound, since padding is not looked at: "TQ==" gives 3 here but decodes to the single
// byte 77.
size_t Base64DecodedLength(size_t charCount) { return 3 * ((charCount + 3) / 4); }

size_t Base64Decode(uint8_t* out, const char* text, size_t charCount) {
  size_t produced = 0;
  for (size_t i = 0; i < charCount; i += 4) {
    // A short last group reads as if padded with "=".
    char group[4] = {'=', '=', '=', '='};
    for (size_t k = 0; k < 4 && i + k < charCount; ++k) group[k] = text[i + k];
    const uint8_t a = Sextet(group[0]);
    const uint8_t b = Sextet(group[1]);
    const uint8_t c = Sextet(group[2]);
    const uint8_t d = Sextet(group[3]);
    size_t count = 3;
    // Each trailing "=" drops one byte, so the bits kPad puts into the later bytes are never
    // copied out.
    if (group[3] == '=') {
      --count;
      if (group[2] == '=') --count;
    }
    const uint8_t decoded[3] = {static_cast<uint8_t>((a << 2) | (b >> 4)),
                                static_cast<uint8_t>((b << 4) | (c >> 2)),
                                static_cast<uint8_t>((c << 6) | d)};
    for (size_t k = 0; k < count; ++k) out[produced++] = decoded[k];
  }
  return produced;
}
