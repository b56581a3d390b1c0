/*
 * Recognises UTF-16 from the first bytes of a file and words the message for a reader that does
 * not take it. A byte-order mark decides at once; only without one are the zero bytes sampled.
 */
#include "base/text/utf16_text.h"

#include <algorithm>

namespace base {

std::optional<Utf16Text> FindUtf16Text(std::string_view bytes) {
  if (bytes.starts_with("\xFF\xFE")) return Utf16Text{Utf16ByteOrder::kLittleEndian, true};
  if (bytes.starts_with("\xFE\xFF")) return Utf16Text{Utf16ByteOrder::kBigEndian, true};
  const size_t units = std::min(bytes.size() / 2, kUtf16SampleUnits);
  if (units < 2) return std::nullopt;
  // Where char is signed, bytes from 0x80 up fail the first test; where it is unsigned, the
  // second.
  const auto ascii = [](char c) { return c > 0 && static_cast<unsigned char>(c) < 0x80; };
  // `text` and `zero` are byte positions within a unit: "<" is 3C 00 in little-endian order, so
  // (0, 1) matches.
  const auto all = [&](size_t text, size_t zero) {
    for (size_t i = 0; i < units; ++i)
      if (!ascii(bytes[2 * i + text]) || bytes[2 * i + zero] != '\0') return false;
    return true;
  };
  if (all(0, 1)) return Utf16Text{Utf16ByteOrder::kLittleEndian, false};
  if (all(1, 0)) return Utf16Text{Utf16ByteOrder::kBigEndian, false};
  return std::nullopt;
}

std::string Utf16NotReadReason(const Utf16Text& text, std::string_view what) {
  const bool little = text.order == Utf16ByteOrder::kLittleEndian;
  std::string reason = "the ";
  reason += what;
  reason += " is saved as UTF-16 (";
  reason += little ? "little-endian" : "big-endian";
  if (text.marked)
    reason += little ? ", with its byte-order mark FF FE" : ", with its byte-order mark FE FF";
  reason += ") and is not read: save it as UTF-8 (or ANSI)";
  return reason;
}

}  // namespace base
