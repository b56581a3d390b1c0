/*
 * Reads one markup tag at a time and applies it to the style state that a text layout works with.
 * ParseTag folds the tag into a normal form, finds its kind by the start of its name, and hands
 * both to ApplyTag. That step switches style flags, moves the font and alignment stacks, or fills
 * the result with requests such as a line break or a tab. The stack depths may count past the
 * stored entries, so code that reads a level has to limit the index.
 */
#include "core/render/text/text_markup.h"

#include <climits>
#include <cstring>

namespace {

// Built from the same list as TextTag, so an index here is the enum's value; Classify relies on
// that.
constexpr std::string_view kTagNames[] = {
#define ENGINE_TEXT_TAG_NAME(name, text) text,
    ENGINE_TEXT_MARKUP_TAGS(ENGINE_TEXT_TAG_NAME)
#undef ENGINE_TEXT_TAG_NAME
};

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The -1 for any other character is what ends the reading loops.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A decimal integer read as atoi reads one: blanks, a sign, leading digits;
// 0 when there are none. Values past the int range stop at its ends.
int ReadInteger(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && IsBlank(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  long long value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i] - '0');
    // Holding the value at one past INT_MAX keeps long digit strings from overflowing and still
    // lets a negative number reach INT_MIN exactly.
    if (value > INT_MAX) value = INT_MAX + 1LL;
  }
  value = negative ? -value : value;
  return value > INT_MAX ? INT_MAX : static_cast<int>(value);
}

// A hexadecimal number read as the "%x" conversion reads one (blanks, a sign,
// an optional "0x"), kept to its low 32 bits; 0 when unreadable.
uint32_t ReadHex(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && IsBlank(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  // The prefix is skipped only when a digit follows it; otherwise the "0" is read as the number
  // and the "x" ends it.
  if (i + 2 < text.size() && text[i] == '0' && Lower(text[i + 1]) == 'x' &&
      HexDigit(text[i + 2]) >= 0) {
    i += 2;
  }
  uint32_t value = 0;
  for (; i < text.size() && HexDigit(text[i]) >= 0; ++i) {
    // Older digits fall out at the top: "123456789" gives 0x23456789.
    value = (value << 4) | static_cast<uint32_t>(HexDigit(text[i]));
  }
  return negative ? 0u - value : value;
}

std::string_view WithoutHash(std::string_view value) {
  return !value.empty() && value.front() == '#' ? value.substr(1) : value;
}

TColorF ColorFromRgb(uint32_t rgb) {
  TColorF color;
  color.SetBytes((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF, 255);
  return color;
}

// A font colour: eight hexadecimal digits are red, green, blue and alpha;
// anything else is read as one number whose low 24 bits are the colour.
TColorF FontColor(std::string_view value) {
  // "#FF000080" is red at alpha 128, while "#FF0000" has six digits and becomes opaque red.
  const std::string_view digits = WithoutHash(value);
  bool allHex = digits.size() == 8;
  for (char c : digits) allHex = allHex && HexDigit(c) >= 0;
  if (!allHex) return ColorFromRgb(ReadHex(digits));
  const uint32_t rgba = ReadHex(digits);
  TColorF color;
  color.SetBytes((rgba >> 24) & 0xFF, (rgba >> 16) & 0xFF, (rgba >> 8) & 0xFF, rgba & 0xFF);
  return color;
}

// Link and outline colours have no alpha form: "FF000080" keeps its low 24 bits, 000080, and is an
// opaque dark blue.
TColorF AttributeColor(std::string_view value) { return ColorFromRgb(ReadHex(WithoutHash(value))); }

}  // namespace

TTextMarkup::TTextMarkup() { Reset(); }

void TTextMarkup::Reset() {
  mFontDepth = 0;
  bold = italic = underline = false;
  mAlignmentDepth = 0;
  mAlignments[0] = TextAlignment::Layout;
  linkId = "";
  linkColor = TColorF();
  outlineSize = 0.0f;
  outlineColor = TColorF();
}

// For example, <FONT Color='#FF00AA' SIZE='20'> becomes <fontcolor='#FF00AA'size='20'>.
size_t TTextMarkup::NormaliseTag(const char* text, std::string& normalised) {
  normalised.clear();
  if (!text || text[0] != '<') return 0;
  // Without a ">" anywhere later this "<" is plain text.
  if (!std::strchr(text, '>')) return 0;
  bool valueMode = false;
  bool inQuotes = false;
  size_t read = 0;
  while (text[read] != '\0') {
    const char c = text[read++];
    // From "=" up to the next blank, letters keep their case.
    if (c == '=') valueMode = true;
    if (IsBlank(c)) {
      valueMode = false;
      if (!inQuotes) continue;
    }
    if (c == '"' || c == '\'') inQuotes = !inQuotes;
    normalised += valueMode ? c : Lower(c);
    // A ">" ends the tag even inside quotes.
    if (c == '>' || normalised.size() == kMaxTagLength) return read;
  }
  return 0;
}

// Compares beginnings, not whole words, because normalising joins the name to its first attribute,
// as in "<fontsize='20'>". The text must hold at least the "<", since substr(1) throws on an empty
// view.
TextTag TTextMarkup::Classify(std::string_view normalised) {
  const std::string_view name = normalised.substr(1);
  for (size_t i = 0; i < std::size(kTagNames); ++i) {
    if (name.substr(0, kTagNames[i].size()) == kTagNames[i]) return static_cast<TextTag>(i);
  }
  return TextTag::Unknown;
}

// Takes the first place where the name occurs, then the quoted text after it. A double quote
// anywhere later is preferred to a single one, so a tag should keep to one kind. `value` is left
// alone when false is returned.
bool TTextMarkup::GetAttribute(std::string_view normalised, std::string_view name,
                               std::string& value) {
  const size_t at = normalised.find(name);
  if (at == std::string_view::npos) return false;
  size_t open = normalised.find('"', at);
  if (open == std::string_view::npos) open = normalised.find('\'', at);
  if (open == std::string_view::npos) return false;
  size_t close = normalised.find('"', open + 1);
  if (close == std::string_view::npos) close = normalised.find('\'', open + 1);
  if (close == std::string_view::npos) return false;
  value.assign(normalised.substr(open + 1, close - open - 1));
  return true;
}

void TTextMarkup::PushAlignment(TextAlignment alignment) {
  ++mAlignmentDepth;
  // Past the last entry only the depth grows, and CurrentAlignment keeps answering with entry 31.
  if (mAlignmentDepth < kStackSize) mAlignments[mAlignmentDepth] = alignment;
}

// Any closing alignment tag pops one level, whichever kind opened it. A stray one at depth 0 is
// ignored, so the layout's own alignment in entry 0 stays.
void TTextMarkup::PopAlignment() {
  if (mAlignmentDepth > 0) --mAlignmentDepth;
}

void TTextMarkup::PushFont(std::string_view normalised) {
  if (mFontDepth + 1 >= kStackSize) {
    // Beyond the stored levels the tag is counted so that its closing tag
    // balances, but changes nothing.
    ++mFontDepth;
    return;
  }
  TTextFontState& font = mFonts[mFontDepth + 1];
  // The new level starts as a copy of the current one, so attributes the tag leaves out are
  // inherited.
  font = mFonts[mFontDepth];
  ++mFontDepth;
  std::string value;
  if (GetAttribute(normalised, "size", value)) font.size = ReadInteger(value);
  if (GetAttribute(normalised, "color", value)) font.color = FontColor(value);
  if (GetAttribute(normalised, "face", value)) font.face = value.c_str();
}

void TTextMarkup::ApplyTag(TextTag tag, std::string_view normalised, TTextTagResult& result) {
  std::string value;
  switch (tag) {
    case TextTag::LineBreak:
      result.lineBreak = true;
      if (GetAttribute(normalised, "pad", value)) result.pad = ReadInteger(value);
      break;
    case TextTag::EndParagraph: result.lineBreak = true; break;
    case TextTag::Link:
      if (GetAttribute(normalised, "id", value)) linkId = value.c_str();
      // A link without a colour takes that of the font in force at this tag.
      linkColor = GetAttribute(normalised, "color", value) ? AttributeColor(value)
                                                           : CurrentFont().color;
      break;
    case TextTag::EndLink:
      linkId = "";
      linkColor = CurrentFont().color;
      break;
    // Styles are flags, not counters: after two opening tags a single closing tag ends the style.
    case TextTag::Bold: bold = true; break;
    case TextTag::EndBold: bold = false; break;
    case TextTag::Italic: italic = true; break;
    case TextTag::EndItalic: italic = false; break;
    case TextTag::Underline: underline = true; break;
    case TextTag::EndUnderline: underline = false; break;
    case TextTag::Cursor: result.caret = true; break;
    case TextTag::Center:
    case TextTag::Left:
    case TextTag::Right:
      PushAlignment(tag == TextTag::Center ? TextAlignment::Center
                    : tag == TextTag::Left ? TextAlignment::Left
                                           : TextAlignment::Right);
      result.alignmentChanged = true;
      break;
    case TextTag::EndCenter:
    case TextTag::EndLeft:
    case TextTag::EndRight:
      PopAlignment();
      result.alignmentChanged = true;
      break;
    case TextTag::Font: PushFont(normalised); break;
    case TextTag::EndFont:
      if (mFontDepth > 0) --mFontDepth;
      break;
    case TextTag::Outline:
      if (GetAttribute(normalised, "color", value)) outlineColor = AttributeColor(value);
      // An outline tag without a size gets width 2, while one without a colour keeps the colour
      // already set.
      outlineSize = GetAttribute(normalised, "size", value)
                        ? static_cast<float>(ReadInteger(value)) : 2.0f;
      break;
    case TextTag::EndOutline:
      outlineSize = 0.0f;
      outlineColor = TColorF();
      break;
    case TextTag::Tab:
      if (GetAttribute(normalised, "pos", value)) {
        // Quarter pixels; kept inside the int range.
        const long long pos = static_cast<long long>(ReadInteger(value)) * 4;
        result.tabPosition = pos > INT_MAX ? INT_MAX : pos < INT_MIN ? INT_MIN : static_cast<int>(pos);
      }
      break;
    case TextTag::Unknown: break;
  }
}

bool TTextMarkup::ParseTag(const char* text, TTextTagResult& result) {
  // Cleared before the tag is examined, so an earlier tab never carries over, even when false is
  // returned.
  result.tabPosition = 0;
  std::string normalised;
  const size_t consumed = NormaliseTag(text, normalised);
  if (consumed == 0) return false;
  result.consumed = static_cast<int>(consumed);
  // An unknown tag changes no state but still counts as read, so the caller can step over it.
  ApplyTag(Classify(normalised), normalised, result);
  return true;
}
