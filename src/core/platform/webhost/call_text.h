#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The texts the game sends to the web host and their wire form.

// The longest call text, without its NUL.
inline constexpr std::size_t kCallTextMax = 255;

// name("payload"); a payload is built from the fixed markup of its call and
// values that went through EscapeCallValue. Nullopt when the text would be
// longer than kCallTextMax (it is refused, never cut mid-markup).
std::optional<std::string> MakeCallText(std::string_view name, std::string_view payload);

// A script's text made safe to stand inside a payload: the markup
// characters, the double quote and the bytes outside printable ASCII become
// character references, so a value can neither close the call's quotes nor
// add elements.
std::string EscapeCallValue(std::string_view value);

// The text with its NUL cut into 8-byte pieces, each as two little-endian
// 32-bit numbers (bytes 0-3, bytes 4-7); the bytes after the NUL are 0.
struct CallPiece {
  std::uint32_t low = 0;
  std::uint32_t high = 0;
  friend bool operator==(const CallPiece&, const CallPiece&) = default;
};
std::vector<CallPiece> CutIntoPieces(std::string_view text);

// The bytes of pieces joined until the first NUL (what the host reads).
std::string JoinPieces(const std::vector<CallPiece>& pieces);
