#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "base/math/color_f.h"
#include "core/platform/text/string.h"

// One level of the markup's font stack.
struct TTextFontState {
  TString face;      // the font name handed to the font cache; empty by default
  int32_t size = 16; // pixels
  TColorF color;
};

// The tags a text may carry, in the order they are tried: a tag matches the
// first name its normalised text begins with, so "br" comes before "b".
#define ENGINE_TEXT_MARKUP_TAGS(X)                                                     \
  X(LineBreak, "br") X(EndParagraph, "/p") X(Link, "a") X(EndLink, "/a")               \
  X(Bold, "b") X(EndBold, "/b") X(Italic, "i") X(EndItalic, "/i")                      \
  X(Underline, "u") X(EndUnderline, "/u") X(Cursor, "cursor") X(Center, "center")      \
  X(EndCenter, "/center") X(Left, "left") X(EndLeft, "/left") X(Right, "right")        \
  X(EndRight, "/right") X(Font, "font") X(EndFont, "/font") X(Outline, "outline")      \
  X(EndOutline, "/outline") X(Tab, "tab")

enum class TextTag {
#define ENGINE_TEXT_TAG_ENUM(name, text) name,
  ENGINE_TEXT_MARKUP_TAGS(ENGINE_TEXT_TAG_ENUM)
#undef ENGINE_TEXT_TAG_ENUM
  Unknown
};

// Alignment values on the alignment stack.
enum class TextAlignment : int32_t { Layout = -1, Left = 0, Center = 1, Right = 2 };

// What one tag asks of the layout beyond the state it changes.
struct TTextTagResult {
  int consumed = 0;             // bytes from "<" through ">"
  bool lineBreak = false;       // the line ends here
  int pad = 0;                  // extra pixels for the height of that line
  bool caret = false;           // a text field's caret stands here
  bool alignmentChanged = false;
  int tabPosition = 0;          // quarter pixels from the line's start; 0 = none
};

// The state that markup tags change while a text is laid out, and the parser
// that reads one tag and applies it. Tags are a small HTML-like subset:
// <b>, <i>, <u>, <a id='..' color='..'>, <font size='..' color='..' face='..'>,
// <outline color='..' size='..'>, <center>/<left>/<right>, <tab pos='..'>,
// <br pad='..'>, </p> and <cursor>.
class TTextMarkup {
 public:
  static constexpr int kStackSize = 32;
  // The longest normalised tag: longer tags are matched on this much.
  static constexpr size_t kMaxTagLength = 128;

  TTextMarkup();

  // Font depth 0, styles off, alignment back to the layout's own, no link,
  // no outline. Font entries keep their contents.
  void Reset();

  // Reads the tag that starts at `text` (a NUL-terminated string positioned
  // at a candidate "<") and applies it. False, changing nothing, when no tag
  // starts there: the text does not begin with "<" or no ">" follows. The
  // fields of `result` other than tabPosition are only ever set, never
  // cleared: the caller clears them when it needs to.
  bool ParseTag(const char* text, TTextTagResult& result);

  // The tag text with blanks outside quotes dropped and names lower-cased,
  // cut at kMaxTagLength characters; returns the bytes of `text` used, or 0
  // when no tag starts there.
  static size_t NormaliseTag(const char* text, std::string& normalised);
  // Which tag a normalised text is.
  static TextTag Classify(std::string_view normalised);
  // The quoted value of an attribute of a normalised tag.
  static bool GetAttribute(std::string_view normalised, std::string_view name,
                           std::string& value);

  void PushAlignment(TextAlignment alignment);
  void PopAlignment();

  // The current font level (the entry at the depth, at most the last entry).
  const TTextFontState& CurrentFont() const { return mFonts[StoredLevel(mFontDepth)]; }
  TTextFontState& BaseFont() { return mFonts[0]; }
  int FontDepth() const { return mFontDepth; }
  // Restores a depth recorded earlier (a line wrap moving runs back).
  void SetFontDepth(int depth) { mFontDepth = depth < 0 ? 0 : depth; }
  TextAlignment CurrentAlignment() const { return mAlignments[StoredLevel(mAlignmentDepth)]; }

  bool bold = false;
  bool italic = false;
  bool underline = false;
  TString linkId;
  TColorF linkColor;
  float outlineSize = 0.0f;
  TColorF outlineColor;

 private:
  static int StoredLevel(int depth) { return depth < kStackSize ? depth : kStackSize - 1; }
  void PushFont(std::string_view normalised);
  void ApplyTag(TextTag tag, std::string_view normalised, TTextTagResult& result);

  std::array<TTextFontState, kStackSize> mFonts;
  int mFontDepth = 0;
  std::array<TextAlignment, kStackSize> mAlignments{};
  int mAlignmentDepth = 0;
};
