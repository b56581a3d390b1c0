#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace base {

// Text saved as UTF-16 ("Unicode" in some editors) where the game reads
// bytes: XML content and scripts are UTF-8 (or a single-byte encoding), and
// a UTF-16 file read byte by byte is a zero byte every other character.

enum class Utf16ByteOrder { kLittleEndian, kBigEndian };

struct Utf16Text {
  Utf16ByteOrder order = Utf16ByteOrder::kLittleEndian;
  // It begins with its byte-order mark (FF FE little-endian, FE FF
  // big-endian).
  bool marked = false;
};

// Whether `bytes`, the beginning of a file, are UTF-16 text: a byte-order
// mark, or without one, characters of ASCII (1 to 127) each beside a zero
// byte, on the same side, through the first kUtf16SampleUnits characters
// (at least two of them; a shorter text is not told). A UTF-8 byte-order
// mark (EF BB BF) is UTF-8's.
std::optional<Utf16Text> FindUtf16Text(std::string_view bytes);
inline constexpr size_t kUtf16SampleUnits = 8;

// What a reader that takes no UTF-16 says of a file that is: "the <what> is
// saved as UTF-16 (little-endian, with its byte-order mark FF FE) and is not
// read: save it as UTF-8 (or ANSI)".
std::string Utf16NotReadReason(const Utf16Text& text, std::string_view what);

}  // namespace base
