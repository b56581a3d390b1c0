/*
 * Steps through UTF-8 text by byte column, skipping continuation bytes so that a column never
 * splits a well-formed character.
 */
#include "framework/widgets/text/text_columns.h"

#include <algorithm>

namespace text_columns {

namespace {

// Continuation bytes have 10 as their top two bits: in the pair C3 A9, A9 masked with C0 gives 80,
// while C3 gives C0.
bool IsContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

}  // namespace

int32_t SnapColumn(const std::string& text, int32_t column) {
  column = std::clamp(column, 0, static_cast<int32_t>(text.size()));
  // The text's end counts as a boundary and is not read.
  while (column > 0 && column < static_cast<int32_t>(text.size()) && IsContinuation(text[column]))
    --column;
  return column;
}

int32_t NextColumn(const std::string& text, int32_t column) {
  const auto size = static_cast<int32_t>(text.size());
  if (column >= size) return size;
  ++column;
  while (column < size && IsContinuation(text[column])) ++column;
  return column;
}

int32_t PreviousColumn(const std::string& text, int32_t column) {
  if (column <= 0) return 0;
  --column;
  while (column > 0 && IsContinuation(text[column])) --column;
  return column;
}

size_t CharacterCount(const std::string& text) {
  return static_cast<size_t>(
      std::count_if(text.begin(), text.end(), [](char c) { return !IsContinuation(c); }));
}

}  // namespace text_columns
