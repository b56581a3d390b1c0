/*
 * Builds the text of a host call, packs it into pairs of 32-bit numbers and unpacks it again. A
 * value goes through EscapeCallValue into a payload, MakeCallText wraps that payload, and
 * CutIntoPieces packs the result for posting. JoinPieces undoes the packing.
 */
#include "core/platform/webhost/call_text.h"

#include "core/platform/xml/xml_escape.h"

std::optional<std::string> MakeCallText(std::string_view name, std::string_view payload) {
  std::string text(name);
  text += "(\"";
  text += payload;
  text += "\")";
  if (text.size() > kCallTextMax) return std::nullopt;
  return text;
}

std::string EscapeCallValue(std::string_view value) {
  // The view need not end in a NUL, so a terminated copy is escaped; a value with a NUL inside
  // ends there.
  const std::string copy(value);
  return XmlEscape(copy.c_str()).CStr();
}

std::vector<CallPiece> CutIntoPieces(std::string_view text) {
  std::vector<CallPiece> pieces;
  // Eight characters therefore take two pieces, the second all zero, while the seven of "Restart"
  // fit in one.
  const std::size_t total = text.size() + 1;  // the NUL travels too
  for (std::size_t start = 0; start < total; start += 8) {
    std::uint8_t bytes[8] = {};
    for (std::size_t i = 0; i < 8 && start + i < text.size(); ++i)
      bytes[i] = static_cast<std::uint8_t>(text[start + i]);
    CallPiece piece;
    for (int i = 3; i >= 0; --i) {
      piece.low = (piece.low << 8) | bytes[i];
      piece.high = (piece.high << 8) | bytes[i + 4];
    }
    pieces.push_back(piece);
  }
  return pieces;
}

std::string JoinPieces(const std::vector<CallPiece>& pieces) {
  std::string text;
  for (const CallPiece& piece : pieces) {
    for (int i = 0; i < 8; ++i) {
      const std::uint32_t word = i < 4 ? piece.low : piece.high;
      const char c = static_cast<char>((word >> (8 * (i % 4))) & 0xFF);
      if (c == '\0') return text;
      text += c;
    }
  }
  return text;
}
