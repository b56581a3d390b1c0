/*
 * Keeps the edited text as a list of lines, each with its measured width, and tracks the cursor,
 * the highlight and the first visible line. The cursor and the top line are each held as a line
 * number plus an iterator, and both parts must move together, because LineAt walks from them.
 * Pixel positions are cached beside the text positions, so a change of font, line height or top
 * line has to refresh them. Size changes pass through SetSize, which renews the rectangle and then
 * the count of visible lines.
 */
#include "framework/widgets/text/sprite_text_edit.h"

// The text box itself: its settings, its lines and how they are measured,
// the view's top line and scrolling, the cursor and the highlight, focus and
// the blinking cursor. The text's changes and the keys are in
// sprite_text_edit_editing.cpp, the mouse and drawing in
// sprite_text_edit_view.cpp.

#include <algorithm>

#include "base/math/clamped_integer.h"
#include "core/render/sprites/text_sprite.h"
#include "framework/core/binding/lua_binding.h"
#include "framework/core/binding/lua_table.h"
#include "framework/core/binding/lua_wrapper.h"
#include "framework/core/services/hadex.h"
#include "framework/widgets/description_keys.h"
#include "framework/widgets/text/text_columns.h"
#include "lua/lauxlib.h"

using text_columns::SnapColumn;

namespace {

// The mix-in's box: big enough that a line never wraps.
constexpr int32_t kUnwrappedBox = 100000;

}  // namespace

VSpriteTextEdit::VSpriteTextEdit() {
  // There is at least one line from the start, so the two iterators point at a real record and
  // clamping to GetNumLines() - 1 has a valid range.
  mLines.emplace_back();
  mTopIt = mLines.begin();
  mCursorIt = mLines.begin();
  SetDoSplit9(true);
  SetHitTest(true, false);
  SetHitTestAlpha(0);
  ITextRenderable::SetTextSize(kUnwrappedBox, kUnwrappedBox);
  ITextRenderable::SetFlags(0);
}

VSpriteTextEdit::~VSpriteTextEdit() {
  // The mouse cursor is given back only if the pointer was over the box when it went away.
  if (!mMouseOver) return;
  const std::shared_ptr<VSceneContext> context = GetSceneContext();
  if (context && context->core) context->core->RestoreCursor();
}

VSceneNode* VSpriteTextEdit::Create() { return new VSpriteTextEdit(); }

std::shared_ptr<VSpriteTextEdit> VSpriteTextEdit::CastFrom(const NodePtr& node) {
  if (!node || !node->IsKindOf(TypeId())) return {};
  return std::static_pointer_cast<VSpriteTextEdit>(node);
}

// ---- Description

void VSpriteTextEdit::ReadDescription(const VLuaTable& table) {
  // These keys come before the base class reads its own, because that calls SetSize, whose
  // override here already needs mAutoWidth and mMinWidth.
  const VDescriptionKeys keys(table);
  mMultiline = keys.Bool("multiline", mMultiline);
  mAutoWidth = keys.Bool("autowidth", mAutoWidth);
  mMinWidth = keys.Int("minwidth", mMinWidth);
  mEditable = keys.Bool("editable", mEditable);
  mIgnore = keys.String("ignore", TString()).CStr();
  mMaxLength = keys.Int("length", mMaxLength);
  mTabWidth = std::max(keys.Int("tab", mTabWidth), 0);
  mNumeric = keys.Bool("numeric", mNumeric);
  mCursorImage = keys.String("cursor", kDefaultCursorImage);
  mCursorColour = keys.Colour("cursorcolor", mCursorColour);
  mHighlightColour = keys.Colour("highlightcolor", mHighlightColour);
  mSyntax = keys.Function("syntax");
  VUISprite::ReadDescription(table);
  ReadTextDescription(table);
  // The font and line height may have changed after the text arrived: lay
  // the lines out again (the view at their end, as a new text has it).
  if (HasText()) {
    SetText(GetText());
  } else {
    RemeasureAll();
  }
}

void VSpriteTextEdit::OnAddedToScene(const VLuaTable& table) {
  VUISprite::OnAddedToScene(table);
  if (VDescriptionKeys(table).Bool("highlight", false)) {
    // The highlight runs from the first column of the first line to the cursor, wherever the text
    // left it.
    mHighlightStart = Position{};
    mHighlightStartX = 0.0f;
    mHighlightEnd = mCursor;
    mHighlightEndX = mCursorPixel.x;
  }
}

// ---- Lines, measuring and the view

VSpriteTextEdit::LineList::iterator VSpriteTextEdit::LineAt(int32_t index) {
  index = std::clamp(index, 0, GetNumLines() - 1);
  // Walks from the nearest known record: the cursor line or the top line.
  LineList::iterator it = mCursorIt;
  int32_t at = mCursor.line;
  if (std::abs(mTopLine - index) < std::abs(at - index)) {
    it = mTopIt;
    at = mTopLine;
  }
  if (index < std::abs(at - index)) {
    it = mLines.begin();
    at = 0;
  }
  // The distance may be negative, in which case the iterator walks backwards.
  std::advance(it, index - at);
  return it;
}

std::string VSpriteTextEdit::GetLine(int32_t index) const {
  if (index < 0 || index >= GetNumLines()) return {};
  return std::next(mLines.begin(), index)->text;
}

int32_t VSpriteTextEdit::GetLineWidth(int32_t index) const {
  if (index < 0 || index >= GetNumLines()) return 0;
  return std::next(mLines.begin(), index)->width;
}

// At least 1, because CountVisibleLines divides by it.
int32_t VSpriteTextEdit::LineHeight() const { return std::max(GetLineHeight(), 1); }

float VSpriteTextEdit::LineY(int32_t line) const {
  return static_cast<float>(line - mTopLine) * static_cast<float>(LineHeight());
}

int32_t VSpriteTextEdit::MeasureTextWidth(const std::string& text) {
  if (text.empty()) return 0;
  const std::shared_ptr<TTextSprite> sprite = GetTextSprite();
  if (!sprite) return 0;
  // The sprite that holds the shown text is borrowed for measuring, so its text is saved here and
  // put back below. The measured text is escaped first, so that markup characters count as typed.
  const TString shown = sprite->GetText();
  sprite->SetText(EscapeMarkup(TString(text.data(), static_cast<int>(text.size()))));
  const TRect bounds = sprite->GetTextBounds(TSpriteDrawParams());
  sprite->SetText(shown);
  return bounds.right - bounds.left;
}

float VSpriteTextEdit::ColumnX(const Line& line, int32_t column) {
  if (column <= 0) return 0.0f;
  // At or past the end the stored width is used without measuring, so it must be up to date for
  // the line's text.
  if (column >= static_cast<int32_t>(line.text.size())) return static_cast<float>(line.width);
  return static_cast<float>(MeasureTextWidth(line.text.substr(0, static_cast<size_t>(column))));
}

void VSpriteTextEdit::RemeasureAll() {
  // Widths come first, since ColumnX below relies on them for positions at a line's end.
  mWidestLine = kMinimumWidest;
  for (Line& line : mLines) {
    Measure(line);
    mWidestLine = std::max(mWidestLine, line.width);
  }
  mCursorPixel = TVec2(ColumnX(*mCursorIt, mCursor.column), LineY(mCursor.line));
  mHighlightStartX = ColumnX(*LineAt(mHighlightStart.line), mHighlightStart.column);
  mHighlightEndX = ColumnX(*LineAt(mHighlightEnd.line), mHighlightEnd.column);
  MarkDirty();
}

void VSpriteTextEdit::ReadRect() { mRect = GetLocalRect(); }

void VSpriteTextEdit::CountVisibleLines() {
  // A line that fits only in part is not counted: a height of 105 with lines of 20 gives 5. The
  // subtraction is done in 64 bits because the edges may lie far apart.
  mVisibleLines =
      SaturatedInt32(std::max<int64_t>(int64_t{mRect.bottom} - mRect.top, 0) / LineHeight());
}

void VSpriteTextEdit::SetSize(int32_t width, int32_t height) {
  // The minimum width counts only for a box that sizes itself.
  if (mAutoWidth) width = std::max(width, mMinWidth);
  VUISprite::SetSize(width, height);
  // The order matters: the rectangle follows from the new size, and the line count from the
  // rectangle.
  ReadRect();
  CountVisibleLines();
}

void VSpriteTextEdit::SetLineHeight(int32_t height) {
  ITextRenderable::SetLineHeight(height);
  CountVisibleLines();
  // The top line stays, so the cursor's height in the view changes with the line height while its
  // x does not.
  mCursorPixel.y = LineY(mCursor.line);
  MarkDirty();
}

void VSpriteTextEdit::SetTextSize(int32_t width, int32_t height) {
  (void)width, (void)height;
  // The requested size is dropped, so that no caller can make the lines wrap.
  ITextRenderable::SetTextSize(kUnwrappedBox, kUnwrappedBox);
}

void VSpriteTextEdit::SetFlags(int32_t flags) {
  (void)flags;
  ITextRenderable::SetFlags(0);
}

void VSpriteTextEdit::SetRegPosition(bool set, float x, float y) {
  V2DNode::SetRegPosition(set, x, y);
  // The registration point shifts the local rectangle, so the cached copy is read again. Its
  // height is unchanged, and so is the number of visible lines.
  ReadRect();
}

void VSpriteTextEdit::ScrollToLine(int32_t line) {
  if (line != mTopLine) MarkDirty();
  line = std::clamp(line, 0, GetNumLines() - 1);
  const auto step = static_cast<float>(LineHeight());
  while (mTopLine < line) {
    ++mTopLine;
    ++mTopIt;
    mCursorPixel.y -= step;
  }
  while (mTopLine > line) {
    --mTopLine;
    --mTopIt;
    mCursorPixel.y += step;
  }
}

void VSpriteTextEdit::PageUp() { ScrollToLine(SaturatedInt32(int64_t{mTopLine} - mVisibleLines)); }
void VSpriteTextEdit::PageDown() {
  ScrollToLine(SaturatedInt32(int64_t{mTopLine} + mVisibleLines));
}
void VSpriteTextEdit::LineUp() { ScrollToLine(mTopLine - 1); }
void VSpriteTextEdit::LineDown() { ScrollToLine(mTopLine + 1); }

void VSpriteTextEdit::ScrollCursorIntoView() {
  if (mCursor.line < mTopLine) {
    ScrollToLine(mCursor.line);
  } else if (mCursor.line >= int64_t{mTopLine} + mVisibleLines) {
    ScrollToLine(mCursor.line - mVisibleLines + 1);
  }
}

void VSpriteTextEdit::UpdateAutoWidth(int32_t width) {
  if (width >= 0) {
    // A width from 0 up can only widen the record: with a widest line of 120, 100 changes nothing
    // and 150 becomes the new widest.
    if (width <= mWidestLine) return;
    mWidestLine = width;
  } else {
    // A negative width asks for a full search, which is how the record can shrink after the widest
    // line got shorter.
    mWidestLine = kMinimumWidest;
    for (const Line& line : mLines) mWidestLine = std::max(mWidestLine, line.width);
  }
  if (mAutoWidth) SetSize(mWidestLine + 10, GetHeight());
}

// ---- Cursor and highlight

void VSpriteTextEdit::FireCursorMoved() {
  FireEvent("oncursormoved", "%m%i%i%f%f", static_cast<ILuaMappable*>(this), mCursor.column,
            mCursor.line, static_cast<double>(mCursorPixel.x), static_cast<double>(mCursorPixel.y));
}

void VSpriteTextEdit::MoveCursor(Position position, bool collapse) {
  Operation operation(*this);
  const int32_t line = std::clamp(position.line, 0, GetNumLines() - 1);
  // LineAt must run before mCursor.line changes, because it counts its steps from the old number
  // and the old iterator as a pair.
  mCursorIt = LineAt(line);
  mCursor.line = line;
  // The column is fitted to the text of the new line, so it can differ from the one asked for.
  const int32_t column = SnapColumn(mCursorIt->text, position.column);
  mCursorPixel = TVec2(ColumnX(*mCursorIt, column), LineY(line));
  if (collapse) {
    // Both ends on the cursor make an empty highlight.
    mHighlightStart = mHighlightEnd = Position{column, line};
    mHighlightStartX = mHighlightEndX = mCursorPixel.x;
  }
  mCursor = Position{column, line};
  if (!(mCursor == mCursorBefore)) FireCursorMoved();
}

int VSpriteTextEdit::SetCursorPos(lua_State* L) {
  Operation operation(*this);
  // Numbers by the language's rules: a string that reads as a number is one.
  if (!lua_isnumber(L, 1) || !lua_isnumber(L, 2)) luaL_error(L, "%s", kSetCursorPosError);
  // Positions past the text are clamped by MoveCursor, also those past 32 bits.
  MoveCursor(Position{lua_binding::ReadInt(L, 1), lua_binding::ReadInt(L, 2)}, true);
  mPreferredX = mCursorPixel.x;
  // Only a boolean true scrolls; a number or a string in third place does not.
  if (lua_type(L, 3) == LUA_TBOOLEAN && lua_toboolean(L, 3) != 0) ScrollCursorIntoView();
  return 0;
}

void VSpriteTextEdit::SetHighlightPos(Position first, Position second) {
  Operation operation(*this);
  // The first move puts both ends at `first`; the second leaves the start there and moves just the
  // cursor, which then becomes the end.
  MoveCursor(first, true);
  MoveCursor(second, false);
  mHighlightEnd = mCursor;
  mHighlightEndX = mCursorPixel.x;
  // A pair given backwards is put in order, so that drawing, copying and
  // deleting read from the start to the end; the cursor stays at `second`.
  OrderHighlight();
}

void VSpriteTextEdit::OrderHighlight() {
  if (!mHighlightEnd.Before(mHighlightStart)) return;
  std::swap(mHighlightStart, mHighlightEnd);
  std::swap(mHighlightStartX, mHighlightEndX);
}

void VSpriteTextEdit::ExtendHighlight(bool cursorWasAtStart, Position oldStart, float oldStartX,
                                      Position oldEnd, float oldEndX) {
  const float x = mCursorPixel.x;
  // The end away from the cursor is the anchor. With columns 2 to 5 highlighted and the cursor at
  // 2, a move to 8 passes the anchor at 5 and gives 5 to 8, while a move to 1 gives 1 to 5.
  if (cursorWasAtStart) {
    if (oldEnd.Before(mCursor)) {
      mHighlightStart = oldEnd;
      mHighlightStartX = oldEndX;
      mHighlightEnd = mCursor;
      mHighlightEndX = x;
    } else {
      mHighlightStart = mCursor;
      mHighlightStartX = x;
    }
  } else if (mCursor.Before(oldStart)) {
    // The cursor was at the end and has moved to before the start, so the old start becomes the
    // end: 2 to 5 with the cursor going to 0 gives 0 to 2.
    mHighlightEnd = oldStart;
    mHighlightEndX = oldStartX;
    mHighlightStart = mCursor;
    mHighlightStartX = x;
  } else {
    mHighlightEnd = mCursor;
    mHighlightEndX = x;
  }
}

// ---- Focus and blink

void VSpriteTextEdit::StartCursorBlink(bool show) {
  mCursorActive = true;
  // The caller picks the first phase; each tick of the update then flips it.
  mCursorShown = show;
  StartUpdate(kCursorUpdate, kBlinkMs, false);
}

bool VSpriteTextEdit::Update(const TString& name, uint32_t now, uint32_t sinceLast,
                             uint32_t sinceStart) {
  if (name == kCursorUpdate) {
    mCursorShown = !mCursorShown;
    // True keeps the blinking going; other update names go on to the base class.
    return true;
  }
  return VUISprite::Update(name, now, sinceLast, sinceStart);
}

void VSpriteTextEdit::OnSetFocus() {
  VUISprite::OnSetFocus();
  // The cursor starts out visible, so that focus shows at once and not after the first interval.
  StartCursorBlink(true);
}

void VSpriteTextEdit::OnKillFocus() {
  VUISprite::OnKillFocus();
  mCursorActive = false;
  StopUpdate(TString());
  ClearHighlight(false);
}
