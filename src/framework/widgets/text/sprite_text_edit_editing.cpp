/*
 * Turns scripts' text, typed characters, keys and clipboard contents into changes to one list of
 * lines. Inserted and appended text goes through NormalizeInput and SplitLines, while typing
 * reaches the cursor line one character at a time through TypeCharacter. The top line and the
 * cursor line are each held twice, as a number and as a list iterator, so code that adds or
 * removes lines must keep each pair in step and move an iterator off a line before erasing it.
 * Changed lines are measured again and the box is marked dirty. Typing, keys, insertion, pasting
 * and indentation first open an Operation, so that their nested steps share one starting cursor.
 */
#include "framework/widgets/text/sprite_text_edit.h"

// The text box's editing: setting, inserting and appending text, deleting
// the highlight, the clipboard, indentation, typing and the keys.

#include <algorithm>
#include <vector>

#include "framework/core/framework_platform.h"
#include "framework/widgets/text/text_columns.h"

using text_columns::CharacterCount;
using text_columns::NextColumn;
using text_columns::PreviousColumn;

namespace {

// A key code, compared with the key itself; the three constants after it are bits tested in the
// modifiers.
constexpr uint32_t kShiftKey = 16;
constexpr uint32_t kShiftBit = 1;
constexpr uint32_t kCtrlBit = 2;
constexpr uint32_t kExtendedBit = 8;
// The engine's key codes the box uses, read as signed bytes.
enum EditKey : int8_t {
  // OnKeyDown casts the unsigned key byte to int8_t before comparing, so byte 255 matches -1, 128
  // matches -128 and 130 matches -126. Codes below 128 keep their value.
  kKeyDelete = -1,
  kKeyUp = -128,
  kKeyDown = -127,
  kKeyLeft = -126,
  kKeyRight = -125,
  kKeyPageUp = -123,
  kKeyPageDown = -122,
  kKeyBackspace = 8,
  kKeyTab = 9,
  kKeyEnter = 13,
  kKeyEnd = 35,
  kKeyHome = 36,
};

// The search resumes behind each replacement, so a replacement that contains the searched text is
// not expanded again. An empty search text would match at every place, hence the early return.
void ReplaceAll(std::string& text, const std::string& find, const std::string& replacement) {
  if (find.empty()) return;
  for (size_t at = text.find(find); at != std::string::npos;
       at = text.find(find, at + replacement.size()))
    text.replace(at, find.size(), replacement);
}

// The pieces between line feeds; a text that ends with one gives a last,
// empty piece. An empty text gives none.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> pieces;
  if (text.empty()) return pieces;
  size_t start = 0;
  for (size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', start)) {
    pieces.push_back(text.substr(start, at - start));
    start = at + 1;
  }
  // After a final line feed, start equals the size, for which substr gives an empty string: "a\n"
  // yields "a" and "", and "\n" alone yields two empty pieces.
  pieces.push_back(text.substr(start));
  return pieces;
}

// Gives an empty string for surrogates (0xD800 to 0xDFFF) and for values above 0x10FFFF, which
// Accepts then refuses. For example 0xE9 becomes the two bytes 0xC3 (0xC0 | 3) and 0xA9 (0x80 |
// 0x29).
std::string EncodeUtf8(uint32_t codePoint) {
  std::string out;
  if (codePoint < 0x80) {
    out += static_cast<char>(codePoint);
  } else if (codePoint < 0x800) {
    out += static_cast<char>(0xC0 | (codePoint >> 6));
    out += static_cast<char>(0x80 | (codePoint & 0x3F));
  } else if (codePoint < 0x10000) {
    if (codePoint >= 0xD800 && codePoint <= 0xDFFF) return {};
    out += static_cast<char>(0xE0 | (codePoint >> 12));
    out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (codePoint & 0x3F));
  } else if (codePoint <= 0x10FFFF) {
    out += static_cast<char>(0xF0 | (codePoint >> 18));
    out += static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (codePoint & 0x3F));
  }
  return out;
}

// Compares plain bytes, so it may be asked about a byte inside a multi-byte UTF-8 character: those
// are all 128 or above and never match.
bool IsBlankByte(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

}  // namespace

// ---- The text

void VSpriteTextEdit::SetText(const TString& text) {
  // The mix-in lays its text out again (bold, italics) through this setter:
  // that is the markup of the visible lines, not a text of the box.
  if (!mHandedMarkup.IsEmpty() && text == mHandedMarkup && ITextRenderable::GetText().IsEmpty()) {
    // Returns before the lines, cursor and highlight are touched, so laying out the markup again
    // does not disturb editing.
    ITextRenderable::SetText(text);
    return;
  }
  std::string s = text.CStr();
  mLines.clear();
  mCursor = Position{};
  mTopLine = 0;
  mWidestLine = kMinimumWidest;
  std::vector<std::string> pieces;
  if (!mMultiline) {
    ReplaceAll(s, "<br>", " ");
    // The pair is replaced before the single line feed, so that it becomes one blank instead of a
    // blank followed by a stray carriage return.
    ReplaceAll(s, "\n\r", " ");
    ReplaceAll(s, "\n", " ");
    pieces.push_back(s);
  } else {
    ReplaceAll(s, "<br>", "\n");
    ReplaceAll(s, "\t", std::string(static_cast<size_t>(mTabWidth), ' '));
    pieces = SplitLines(s);
  }
  // An empty text still makes one empty line. Other methods call front() and back() on the list
  // and dereference mCursorIt without checking, so the list must not be left empty.
  if (pieces.empty()) pieces.emplace_back();
  const auto count = static_cast<int32_t>(pieces.size());
  for (std::string& piece : pieces) {
    Line line{std::move(piece), 0};
    Measure(line);
    mWidestLine = std::max(mWidestLine, line.width);
    mLines.push_back(std::move(line));
  }
  mTopLine = mVisibleLines > 0 ? std::max(0, count - mVisibleLines) : count - 1;
  // Clearing the list invalidated both iterators, so they are taken afresh from the new lines
  // before anything uses them.
  mTopIt = std::next(mLines.begin(), mTopLine);
  mCursorIt = std::prev(mLines.end());
  mCursor = Position{static_cast<int32_t>(mCursorIt->text.size()), count - 1};
  mHighlightStart = mHighlightEnd = mCursor;
  mCursorPixel = TVec2(static_cast<float>(mCursorIt->width), LineY(mCursor.line));
  mHighlightStartX = mHighlightEndX = mCursorPixel.x;
  MarkDirty();
  if (mAutoWidth) SetSize(mWidestLine + 10, GetHeight());
}

TString VSpriteTextEdit::GetText() const {
  std::string joined;
  for (auto it = mLines.begin(); it != mLines.end(); ++it) {
    if (it != mLines.begin()) joined += "<br>";
    joined += it->text;
  }
  return TString(joined.data(), static_cast<int>(joined.size()));
}

// Two empty lines count as text, since the break between them is content.
bool VSpriteTextEdit::HasText() const { return mLines.size() > 1 || !mLines.front().text.empty(); }

// Trimming comes first and takes only spaces, so blanks that arise from tabs survive: with a tab
// width of 4, a leading tab ends up as four leading spaces. Text of spaces alone gives an empty
// result.
TString VSpriteTextEdit::NormalizeInput(const TString& text) const {
  std::string s = text.CStr();
  const size_t first = s.find_first_not_of(' ');
  if (first == std::string::npos) return TString();
  s = s.substr(first, s.find_last_not_of(' ') - first + 1);
  ReplaceAll(s, "<br>", "\n");
  s.erase(std::remove(s.begin(), s.end(), '\r'), s.end());
  ReplaceAll(s, "\t", std::string(static_cast<size_t>(mTabWidth), ' '));
  return TString(s.data(), static_cast<int>(s.size()));
}

// The whole UTF-8 sequence is looked up in mIgnore, not its single bytes. The numeric test judges
// one character at a time, not whether the line forms a number, and a multi-byte character fails
// it because it is replaced by '\0'.
bool VSpriteTextEdit::PassesFilters(const std::string& character) const {
  if (!mIgnore.empty() && mIgnore.find(character) != std::string::npos) return false;
  if (!mNumeric) return true;
  const char c = character.size() == 1 ? character[0] : '\0';
  return (c >= '0' && c <= '9') || c == '.' || c == '-';
}

// The control character and backslash test applies to typed characters only; Filtered, which
// handles pasted text, calls PassesFilters directly.
bool VSpriteTextEdit::Accepts(const std::string& character) const {
  if (character.empty()) return false;
  const auto first = static_cast<unsigned char>(character[0]);
  if (character.size() == 1 && (first < 32 || first == 127 || first == '\\')) return false;
  return PassesFilters(character);
}

std::string VSpriteTextEdit::Filtered(const std::string& text) const {
  if (mIgnore.empty() && !mNumeric) return text;
  std::string kept;
  for (int32_t at = 0; at < static_cast<int32_t>(text.size());) {
    const int32_t next = NextColumn(text, at);
    const std::string character =
        text.substr(static_cast<size_t>(at), static_cast<size_t>(next - at));
    // Line feeds are kept whatever the filters say, because SplitLines still needs them to find
    // the lines of the paste.
    if (character == "\n" || PassesFilters(character)) kept += character;
    at = next;
  }
  return kept;
}

// Counts characters, not bytes, so an accented letter stored in two bytes uses up one place. The
// comparison comes before the subtraction because an unsigned difference would wrap to a huge room
// when the text is already longer than the limit, as a script can make it.
size_t VSpriteTextEdit::RoomLeft() const {
  if (mMultiline || mMaxLength < 0) return SIZE_MAX;
  const size_t used = CharacterCount(mLines.front().text);
  const auto limit = static_cast<size_t>(mMaxLength);
  return used >= limit ? 0 : limit - used;
}

void VSpriteTextEdit::InsertText(const TString& text, bool moveCursor) {
  InsertNormalized(text, moveCursor, false);
}

// Splits the cursor line and puts the pieces between its halves. With the cursor at column 2 of
// "abcd", inserting "x\ny" gives "abx" and "ycd", and a moved cursor lands on the second line at
// column 1. The highlighted text is not deleted here; a caller that wants it replaced clears it
// first, as Paste does.
void VSpriteTextEdit::InsertNormalized(const TString& text, bool moveCursor, bool asTyped) {
  Operation operation(*this);
  // A script inserts what it likes; pasted text is held to the typing
  // filters and the length.
  const std::string normalized = NormalizeInput(text).CStr();
  std::vector<std::string> pieces = SplitLines(asTyped ? Filtered(normalized) : normalized);
  // A single-line box takes only the text before the first line break: "ab\ncd" inserts "ab".
  if (!mMultiline && pieces.size() > 1) pieces.resize(1);
  if (asTyped && !pieces.empty() && !mMultiline) {
    // Cut to the room "length" leaves, at a character's end.
    std::string& piece = pieces.front();
    const size_t room = RoomLeft();
    if (CharacterCount(piece) > room) {
      int32_t end = 0;
      for (size_t n = 0; n < room; ++n) end = NextColumn(piece, end);
      piece.resize(static_cast<size_t>(end));
    }
  }
  bool inserted = false;
  // One empty piece means there is nothing to insert, but two empty pieces are a lone line break
  // and do split the line.
  if (!pieces.empty() && !(pieces.size() == 1 && pieces.front().empty())) {
    inserted = true;
    // Both halves are copied before the line is overwritten, as the right one may end up on
    // another line.
    const std::string left = mCursorIt->text.substr(0, static_cast<size_t>(mCursor.column));
    const std::string right = mCursorIt->text.substr(static_cast<size_t>(mCursor.column));
    if (pieces.size() != 1) {
      mCursorIt->text = left + pieces.front();
      Measure(*mCursorIt);
      int32_t widest = mCursorIt->width;
      auto after = mCursorIt;
      for (size_t i = 1; i < pieces.size(); ++i) {
        Line line{i + 1 == pieces.size() ? pieces[i] + right : pieces[i], 0};
        Measure(line);
        widest = std::max(widest, line.width);
        after = mLines.insert(std::next(after), std::move(line));
      }
      const auto added = static_cast<int32_t>(pieces.size()) - 1;
      // Only the number changes: inserting into a std::list leaves mTopIt on the same line, which
      // now lies further down.
      if (mTopLine > mCursor.line) mTopLine += added;  // a view scrolled below keeps its record
      if (moveCursor) {
        mCursor.line += added;
        mCursor.column = static_cast<int32_t>(pieces.back().size());
        mCursorIt = after;
      }
      UpdateAutoWidth(widest);
    } else {
      mCursorIt->text = left + pieces.front() + right;
      Measure(*mCursorIt);
      UpdateAutoWidth(mCursorIt->width);
      if (moveCursor) mCursor.column += static_cast<int32_t>(pieces.front().size());
    }
  }
  // Runs even when nothing was inserted, so the highlight collapses onto the cursor in either
  // case. mCursor may already hold its new value here, which is why the move is judged against the
  // position the Operation saved.
  MoveCursor(mCursor, true);
  if (inserted) MarkDirty();
}

// Leaves the cursor, highlight and top line where they are. They stay valid because the last line
// only grows and new lines go behind it, which does not disturb list iterators.
void VSpriteTextEdit::AppendText(const TString& text) {
  const std::vector<std::string> pieces = SplitLines(NormalizeInput(text).CStr());
  if (pieces.empty()) return;
  for (size_t i = 0; i < pieces.size(); ++i) {
    if (i == 0 && !pieces[i].empty()) {
      Line& last = mLines.back();
      last.text += pieces[i];
      Measure(last);
      UpdateAutoWidth(last.width);
    } else {
      Line line{pieces[i], 0};
      Measure(line);
      mLines.push_back(std::move(line));
      UpdateAutoWidth(mLines.back().width);
    }
  }
  MarkDirty();
}

// With deleteText, the text from start to end is removed and the cursor is left at the start. An
// empty highlight is a no-op, so editing methods can call this without checking first.
void VSpriteTextEdit::ClearHighlight(bool deleteText) {
  if (mHighlightStart == mHighlightEnd) return;
  OrderHighlight();
  if (!deleteText) {
    mHighlightStart = mHighlightEnd = mCursor;
    mHighlightStartX = mHighlightEndX = mCursorPixel.x;
    return;
  }
  const Position start = mHighlightStart;
  const Position end = mHighlightEnd;
  const auto startIt = LineAt(start.line);
  if (start.line == end.line) {
    startIt->text.erase(static_cast<size_t>(start.column),
                        static_cast<size_t>(end.column - start.column));
  } else {
    const auto endIt = LineAt(end.line);
    startIt->text = startIt->text.substr(0, static_cast<size_t>(start.column)) +
                    endIt->text.substr(static_cast<size_t>(end.column));
    if (start.line < mTopLine) {
      if (end.line < mTopLine) {
        mTopLine -= end.line - start.line;
      } else {
        mTopLine = start.line;
        mTopIt = startIt;
      }
    }
    // The start line survives and already carries the tail of the end line, so the lines after it
    // are erased up to and including the end line.
    mLines.erase(std::next(startIt), std::next(endIt));
  }
  // The cursor may have stood on an erased line, so its iterator is replaced along with its
  // position. Text left of the start is unchanged, so the start's pixel x still holds, while LineY
  // needs the top line corrected above.
  mCursor = start;
  mCursorIt = startIt;
  mHighlightEnd = start;
  mHighlightEndX = mHighlightStartX;
  Measure(*startIt);
  mCursorPixel = TVec2(mHighlightStartX, LineY(start.line));
  MarkDirty();
  UpdateAutoWidth(-1);
}

// Puts the stored highlight in order as a side effect. For the lines "abc", "de" and "fgh",
// highlighted from column 1 of the first to column 2 of the last, the result is "bc\nde\nfg\n"; a
// highlight within one line gets no line feed.
std::string VSpriteTextEdit::HighlightedText() {
  OrderHighlight();
  const Position start = mHighlightStart;
  const Position end = mHighlightEnd;
  auto it = LineAt(start.line);
  if (start.line == end.line)
    return it->text.substr(static_cast<size_t>(start.column),
                           static_cast<size_t>(end.column - start.column));
  std::string copied = it->text.substr(static_cast<size_t>(start.column)) + "\n";
  for (int32_t i = start.line + 1; i < end.line; ++i) copied += (++it)->text + "\n";
  copied += (++it)->text.substr(0, static_cast<size_t>(end.column)) + "\n";
  return copied;
}

// An empty highlight leaves the clipboard's contents alone. The highlight stays in place
// afterwards, which cutting relies on to delete the same text.
void VSpriteTextEdit::Copy() {
  if (mHighlightStart == mHighlightEnd) return;
  const std::string copied = HighlightedText();
  const std::shared_ptr<VSceneContext> context = GetSceneContext();
  if (context && context->platform)
    context->platform->SetClipboardText(TString(copied.data(), static_cast<int>(copied.size())));
}

void VSpriteTextEdit::Paste() {
  if (!mEditable) return;
  const std::shared_ptr<VSceneContext> context = GetSceneContext();
  if (!context || !context->platform) return;
  const TString pasted = context->platform->GetClipboardText();
  if (pasted.IsEmpty()) return;
  // Opened before the highlight is deleted, because that can already move the cursor. The deletion
  // also has to precede the insertion, so that RoomLeft counts the characters it frees. An empty
  // clipboard has returned by now, leaving the highlighted text in place.
  Operation operation(*this);
  ClearHighlight(true);
  InsertNormalized(pasted, true, true);
}

void VSpriteTextEdit::Indent() {
  // A box that cannot be edited keeps its text under Tab as under typing.
  if (!mMultiline || !mEditable) return;
  Operation operation(*this);
  const std::string spaces(static_cast<size_t>(mTabWidth), ' ');
  const auto spacesWidth = static_cast<float>(MeasureTextWidth(spaces));
  OrderHighlight();
  // Within one line, Tab replaces the highlight with spaces as typing would; only a highlight that
  // spans lines shifts whole lines.
  if (mHighlightStart.line == mHighlightEnd.line) {
    ClearHighlight(true);
    mCursorIt->text.insert(static_cast<size_t>(mCursor.column), spaces);
    mCursorIt->width += static_cast<int32_t>(spacesWidth);
    mCursor.column += mTabWidth;
    mCursorPixel.x += spacesWidth;
    mHighlightStart = mHighlightEnd = mCursor;
    mHighlightStartX = mHighlightEndX = mCursorPixel.x;
    UpdateAutoWidth(mCursorIt->width);
  } else {
    auto it = LineAt(mHighlightStart.line);
    for (int32_t i = mHighlightStart.line; i <= mHighlightEnd.line; ++i, ++it) {
      int32_t shift = mTabWidth;
      float shiftX = spacesWidth;
      if (!mShiftHeld) {
        it->text.insert(0, spaces);
      } else {
        // A line of blanks alone makes the search return npos, which the minimum turns into the
        // line's length. At most one tab width is removed: with a width of 4, a line with 2
        // leading spaces loses 2, and a cursor at column 1 stops at 0.
        const size_t leading = std::min(it->text.find_first_not_of(' '), it->text.size());
        const auto n = static_cast<int32_t>(std::min(leading, static_cast<size_t>(mTabWidth)));
        // The loop header still advances both the index and the iterator, so a line with nothing
        // to remove is passed over without losing step.
        if (n == 0) continue;
        it->text.erase(0, static_cast<size_t>(n));
        shift = -n;
        shiftX = -static_cast<float>(MeasureTextWidth(std::string(static_cast<size_t>(n), ' ')));
      }
      it->width += static_cast<int32_t>(shiftX);
      // Columns never go below 0 where fewer blanks stood before them.
      const auto moveColumn = [&](int32_t& column, float* x) {
        const int32_t moved = std::max(column + shift, 0);
        if (x) *x = moved == 0 ? 0.0f : std::max(*x + shiftX, 0.0f);
        column = moved;
      };
      if (i == mCursor.line) moveColumn(mCursor.column, nullptr);
      if (i == mHighlightStart.line) moveColumn(mHighlightStart.column, &mHighlightStartX);
      if (i == mHighlightEnd.line) moveColumn(mHighlightEnd.column, &mHighlightEndX);
    }
    UpdateAutoWidth(-1);
  }
  // Does not collapse the highlight, so the same lines can be indented again with the next Tab.
  MoveCursor(mCursor, false);
  MarkDirty();
}

// ---- Typing

void VSpriteTextEdit::TypeCharacter(const std::string& character) {
  // A refused character returns before the highlight is deleted, so pressing a filtered key does
  // not destroy the highlighted text.
  if (!mEditable || !Accepts(character)) return;
  ClearHighlight(true);
  // Checked after the deletion, so a full box can still have text replaced: with a length of 5 and
  // "hello", highlighting one letter and typing another leaves room for exactly one.
  if (RoomLeft() == 0) return;
  mCursorIt->text.insert(static_cast<size_t>(mCursor.column), character);
  Measure(*mCursorIt);
  // The text is inserted first because MoveCursor clamps the position, and at the end of a line
  // the new column exists only after the insertion. The step is the character's size in bytes.
  MoveCursor(Position{mCursor.column + static_cast<int32_t>(character.size()), mCursor.line}, true);
  StartCursorBlink(true);
  MarkDirty();
  UpdateAutoWidth(mCursorIt->width);
}

void VSpriteTextEdit::OnChar(uint8_t character) {
  Operation operation(*this);
  // A byte above 127 is a Latin-1 character, stored as UTF-8.
  TypeCharacter(EncodeUtf8(character));
}

void VSpriteTextEdit::OnUnicodeChar(uint32_t codePoint) {
  Operation operation(*this);
  TypeCharacter(EncodeUtf8(codePoint));
}

void VSpriteTextEdit::OnKeyUp(uint8_t key) {
  if (key == kShiftKey) mShiftHeld = false;
}

void VSpriteTextEdit::OnKeyDown(uint8_t key, uint32_t modifiers) {
  Operation operation(*this);
  const auto code = static_cast<int8_t>(key);
  const bool shift = (modifiers & kShiftBit) != 0;
  const bool ctrl = (modifiers & kCtrlBit) != 0;
  const bool extended = (modifiers & kExtendedBit) != 0;
  // The highlight is recorded before the key acts, since the moves below change it and
  // ExtendHighlight needs the old ends to tell which one follows the cursor.
  const bool cursorWasAtStart = mCursor == mHighlightStart;
  const Position oldStart = mHighlightStart;
  const Position oldEnd = mHighlightEnd;
  const float oldStartX = mHighlightStartX;
  const float oldEndX = mHighlightEndX;
  bool moved = false;
  const int32_t lineCount = GetNumLines();
  // Refers to the line the cursor is on when the key arrives. Once a case deletes the highlight or
  // joins lines, that line may be gone, so later steps go through mCursorIt instead.
  const std::string& text = mCursorIt->text;
  const auto length = static_cast<int32_t>(text.size());

  if (key == kShiftKey) {
    mShiftHeld = true;
    // Returns before the scroll at the end, so holding Shift does not pull a scrolled view back to
    // the cursor.
    return;
  }
  switch (code) {
    case kKeyEnter: {
      if (!mMultiline || !mEditable) break;
      ClearHighlight(true);
      std::string& line = mCursorIt->text;
      const std::string cut = line.substr(static_cast<size_t>(mCursor.column));
      line.erase(static_cast<size_t>(mCursor.column));
      // The new line repeats the blanks that lead the part left of the cursor. Enter between "ab"
      // and "cd" in "    abcd" leaves "    ab" and starts "    cd" with the cursor at column 4. If
      // that part is blank throughout, its whole length is used.
      const size_t indent = std::min(line.find_first_not_of(' '), line.size());
      Line next{std::string(indent, ' ') + cut, 0};
      Measure(*mCursorIt);
      Measure(next);
      mLines.insert(std::next(mCursorIt), std::move(next));
      if (mTopLine > mCursor.line) ++mTopLine;  // a view scrolled below keeps its record
      MoveCursor(Position{static_cast<int32_t>(indent), mCursor.line + 1}, true);
      StartCursorBlink(true);
      MarkDirty();
      break;
    }
    case kKeyBackspace: {
      if (!mEditable) break;
      if (!(mHighlightStart == mHighlightEnd)) {
        ClearHighlight(true);
      } else if (mCursor.column > 0) {
        const int32_t end = mCursor.column;
        // Moving first makes the cursor column the start of the erased character, while end keeps
        // the old column. For a two-byte character ending at column 3, the cursor goes to 1 and
        // two bytes are erased.
        MoveCursor(Position{PreviousColumn(text, end), mCursor.line}, true);
        mCursorIt->text.erase(static_cast<size_t>(mCursor.column),
                              static_cast<size_t>(end - mCursor.column));
        Measure(*mCursorIt);
        StartCursorBlink(true);
        MarkDirty();
        UpdateAutoWidth(-1);
      } else if (mCursor.line > 0) {
        const auto above = std::prev(mCursorIt);
        // Taken before the lines are joined, since the cursor belongs at the seam and not at the
        // end of the joined text.
        const auto joinAt = static_cast<int32_t>(above->text.size());
        above->text += mCursorIt->text;
        if (mTopIt == mCursorIt) {
          // The view scrolls up onto the joined line.
          mTopIt = above;
          --mTopLine;
        } else if (mTopLine > mCursor.line) {
          --mTopLine;
        }
        mLines.erase(mCursorIt);
        // The cursor's iterator and line number are put on the surviving line before MoveCursor is
        // called.
        mCursorIt = above;
        mCursor.line -= 1;
        Measure(*above);
        MoveCursor(Position{joinAt, mCursor.line}, true);
        UpdateAutoWidth(above->width);
        StartCursorBlink(true);
        MarkDirty();
      }
      break;
    }
    case kKeyDelete: {
      if (!mEditable) break;
      if (!(mHighlightStart == mHighlightEnd)) {
        ClearHighlight(true);
      } else if (mCursor.column < length) {
        mCursorIt->text.erase(
            static_cast<size_t>(mCursor.column),
            static_cast<size_t>(NextColumn(text, mCursor.column) - mCursor.column));
        Measure(*mCursorIt);
        StartCursorBlink(true);
        MarkDirty();
        UpdateAutoWidth(-1);
      } else if (mCursor.line + 1 < lineCount) {
        const auto below = std::next(mCursorIt);
        mCursorIt->text += below->text;
        // The line below is about to be erased, so a view that starts on it moves up to the cursor
        // line. A view that starts further down keeps its iterator and only lowers its number.
        if (mTopIt == below) {
          mTopIt = mCursorIt;
          mTopLine = mCursor.line;
        } else if (mTopLine > mCursor.line + 1) {
          --mTopLine;
        }
        mLines.erase(below);
        Measure(*mCursorIt);
        UpdateAutoWidth(mCursorIt->width);
        StartCursorBlink(true);
        MarkDirty();
      }
      break;
    }
    case kKeyDown:
    case kKeyUp: {
      const int32_t target = mCursor.line + (code == kKeyDown ? 1 : -1);
      if (target < 0 || target >= lineCount) break;
      int32_t column = 0;
      float x = 0.0f;
      // The column is sought at mPreferredX, which Left and Right set, and not at the cursor's
      // present pixel. Adding 0.5 rounds to the nearest pixel, so 37.6 becomes 38.
      ColumnAtX(LineAt(target)->text, static_cast<int32_t>(mPreferredX + 0.5f), column, x);
      MoveCursor(Position{column, target}, !shift);
      StartCursorBlink(true);
      moved = true;
      break;
    }
    case kKeyLeft:
    case kKeyRight: {
      // Line ends join up: Left from column 0 goes to the end of the line above, and Right from a
      // line's end goes to column 0 of the line below.
      if (code == kKeyLeft && mCursor.column > 0) {
        MoveCursor(Position{PreviousColumn(text, mCursor.column), mCursor.line}, !shift);
        StartCursorBlink(true);
      } else if (code == kKeyLeft && mCursor.line > 0) {
        MoveCursor(
            Position{static_cast<int32_t>(std::prev(mCursorIt)->text.size()), mCursor.line - 1},
            !shift);
        StartCursorBlink(true);
      } else if (code == kKeyRight && mCursor.column < length) {
        MoveCursor(Position{NextColumn(text, mCursor.column), mCursor.line}, !shift);
        StartCursorBlink(true);
      } else if (code == kKeyRight && mCursor.line + 1 < lineCount) {
        MoveCursor(Position{0, mCursor.line + 1}, !shift);
        StartCursorBlink(true);
      }
      mPreferredX = mCursorPixel.x;
      moved = true;
      break;
    }
    case kKeyHome:
    case kKeyEnd: {
      if (!extended) break;
      int32_t column = length;
      if (code == kKeyHome) {
        int32_t first = 0;
        while (first < length - 1 && IsBlankByte(text[static_cast<size_t>(first)])) ++first;
        // Home goes to the first non-blank, or to column 0 when the cursor is already at or before
        // it. In "    abc" it goes from column 7 to 4, and pressed again to 0.
        column = first < mCursor.column ? first : 0;
      }
      MoveCursor(Position{column, mCursor.line}, !shift);
      StartCursorBlink(true);
      moved = true;
      break;
    }
    // Paging returns at once, because the scroll after the switch would bring the view back to the
    // cursor line.
    case kKeyPageUp: PageUp(); return;
    case kKeyPageDown: PageDown(); return;
    case kKeyTab:
      Indent();
      StartCursorBlink(true);
      break;
    default:
      if (ctrl && (key == 'C' || key == 'c')) {
        Copy();
        return;
      }
      if (ctrl && (key == 'X' || key == 'x')) {
        // Cutting takes text out: only where the box may be edited.
        Copy();
        if (mEditable) ClearHighlight(true);
      } else if (ctrl && (key == 'V' || key == 'v')) {
        Paste();
      }
      break;
  }
  ScrollCursorIntoView();
  // Comes last because it combines the cursor's new position with the old ends of the highlight;
  // the moves above were told not to collapse it while Shift was down.
  if (moved && shift) ExtendHighlight(cursorWasAtStart, oldStart, oldStartX, oldEnd, oldEndX);
}
