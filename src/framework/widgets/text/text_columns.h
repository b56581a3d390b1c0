#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Byte columns of UTF-8 text that fall between whole characters, as the
// text box keeps its cursor and highlight.
namespace text_columns {

// The column moved back onto the start of the character it falls in.
int32_t SnapColumn(const std::string& text, int32_t column);
// The column after the character at `column` (the text's end at most).
int32_t NextColumn(const std::string& text, int32_t column);
// The column of the character before `column` (0 at least).
int32_t PreviousColumn(const std::string& text, int32_t column);
// Characters, not bytes.
size_t CharacterCount(const std::string& text);

}  // namespace text_columns
