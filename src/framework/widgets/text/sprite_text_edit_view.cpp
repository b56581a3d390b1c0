/*
 * Turns points into text positions, keeps the cursor and the highlight in step with the mouse, and
 * draws the visible lines. A mouse call finds its line and column through PositionAtPoint, which
 * leaves the column to ColumnAtX and FitText; the mouse methods store the result in the cursor and
 * highlight fields that the drawing reads. A press sets the anchor, drags stretch the highlight
 * from it, and the release moves the cursor to the far end, so they rely on that order. Pixel
 * positions are relative to the text origin, which OnDraw adds once for all the parts.
 */
#include "framework/widgets/text/sprite_text_edit.h"

// The text box's view: text positions under points, the mouse, and the
// drawing of the highlight, the lines and the cursor bar.

#include <algorithm>
#include <cmath>

#include "base/math/clamped_integer.h"
#include "framework/core/binding/lua_composite_values.h"
#include "framework/core/framework_platform.h"
#include "framework/core/services/hadex.h"
#include "framework/widgets/drawing/widget_drawing.h"
#include "framework/widgets/text/text_columns.h"

using text_columns::NextColumn;
using text_columns::SnapColumn;

namespace {

// Text origin: 1 pixel right of and 3 below the rectangle's corner.
constexpr int32_t kOriginX = 1;
constexpr int32_t kOriginY = 3;
// An empty line inside a highlight shows this wide a mark.
constexpr int32_t kEmptyLineMark = 5;
constexpr int32_t kCursorBarWidth = 2;

}  // namespace

// ---- Points to positions

bool VSpriteTextEdit::FitText(const std::string& text, int32_t targetX, int32_t& count, float& x) {
  const int32_t width = MeasureTextWidth(text);
  const int32_t room = targetX - static_cast<int32_t>(x);
  if (room >= width) {
    count += static_cast<int32_t>(text.size());
    x += static_cast<float>(width);
    return targetX > width;
  }
  if (width <= 0) return false;
  // A proportional estimate of how much fits, held to a character's start.
  const auto estimate = static_cast<int32_t>(static_cast<float>(room) / static_cast<float>(width) *
                                             static_cast<float>(text.size()));
  // With 30 pixels of room for 10 bytes that are 100 wide, the estimate is 3. SnapColumn also
  // holds a negative estimate to 0, which ends the search.
  const int32_t n = SnapColumn(text, estimate);
  if (n <= 0) return false;
  if (FitText(text.substr(0, static_cast<size_t>(n)), targetX, count, x) &&
      n + 1 < static_cast<int32_t>(text.size()))
    return FitText(text.substr(static_cast<size_t>(n)), targetX, count, x);
  return false;
}

void VSpriteTextEdit::ColumnAtX(const std::string& text, int32_t targetX, int32_t& column,
                                float& x) {
  column = 0;
  x = 0.0f;
  FitText(text, targetX, column, x);
  column = SnapColumn(text, column);
  // Measured again from the line's start, since the widths FitText added up came from separate
  // pieces and need not equal the width of the joined text.
  x = static_cast<float>(MeasureTextWidth(text.substr(0, static_cast<size_t>(column))));
  if (column < static_cast<int32_t>(text.size())) {
    // With x at 20 and the next character ending at 30, a target of 25 stays before the character
    // and 26 goes after it.
    const int32_t nextColumn = NextColumn(text, column);
    const auto next =
        static_cast<float>(MeasureTextWidth(text.substr(0, static_cast<size_t>(nextColumn))));
    // Past the middle of the next character: after it.
    if ((next - x) * 0.5f < static_cast<float>(targetX) - x) {
      column = nextColumn;
      x = next;
    }
  }
}

VSpriteTextEdit::Position VSpriteTextEdit::PositionAtPoint(const TVec2& point, TVec2& pixel) {
  // Worked wide: the box's rectangle may reach either end of the range.
  const int32_t px = ClampedInt32(point.x);
  const int32_t py = ClampedInt32(point.y);
  const int32_t lineHeight = LineHeight();
  const int32_t line = SaturatedInt32((int64_t{py} - mRect.top - kOriginY) / lineHeight + mTopLine);
  const int32_t last = GetNumLines() - 1;
  // Below the text, the answer is the end of the last line; this needs mLines to hold at least one
  // line.
  if (line > last) {
    const Line& record = mLines.back();
    pixel = TVec2(static_cast<float>(record.width), LineY(last));
    return Position{static_cast<int32_t>(record.text.size()), last};
  }
  if (line < 0) {
    pixel = TVec2(0.0f, LineY(0));
    return Position{};
  }
  Position position{0, line};
  pixel = TVec2(0.0f, LineY(line));
  const std::string& text = LineAt(line)->text;
  // A point left of the box, or on an empty line, keeps column 0 and x 0.
  if (!text.empty() && px >= mRect.left) {
    float x = 0.0f;
    ColumnAtX(text, SaturatedInt32(int64_t{px} - mRect.left - kOriginX), position.column, x);
    pixel.x = x;
  }
  return position;
}

// ---- Mouse

void VSpriteTextEdit::OnMouseEnter() {
  const std::shared_ptr<VSceneContext> context = GetSceneContext();
  if (!context || !context->platform || mCursorImage.IsEmpty()) return;
  // The flag is set only when the platform took the cursor, so OnMouseLeave does not restore one
  // that this box never changed.
  if (context->platform->SetCursor(mCursorImage, VPoint{3, 8})) mMouseOver = true;
}

void VSpriteTextEdit::OnMouseLeave() {
  if (!mMouseOver) return;
  const std::shared_ptr<VSceneContext> context = GetSceneContext();
  if (!context || !context->core) return;
  mMouseOver = false;
  context->core->RestoreCursor();
}

void VSpriteTextEdit::OnMouseDown(TVec2& pos, uint32_t buttons) {
  GetFocus();
  if (!mShiftHeld) {
    TVec2 pixel;
    const Position p = PositionAtPoint(pos, pixel);
    mCursorIt = LineAt(p.line);
    mCursor = p;
    mCursorPixel = pixel;
    // Both ends fall on the cursor, which empties the highlight and makes this point the anchor
    // for the drags that follow.
    mHighlightStart = mHighlightEnd = mCursor;
    mHighlightStartX = mHighlightEndX = pixel.x;
  } else {
    OnMouseDrag(pos, buttons);
  }
  // DrawCursor shows no bar while this is false.
  mCursorActive = false;
}

void VSpriteTextEdit::OnMouseDrag(TVec2& pos, uint32_t held) {
  (void)held;
  TVec2 pixel;
  const Position p = PositionAtPoint(pos, pixel);
  // Without shift the cursor stays where the button went down and serves as the fixed end; only
  // OnMouseUp moves it.
  Position fixed = mCursor;
  float fixedX = mCursorPixel.x;
  if (mShiftHeld) {
    // With shift the fixed end is the one opposite the cursor. For a highlight from column 2 to 8
    // with the cursor at 8, a drag to 5 keeps 2 and gives 2 to 5.
    if (mCursor == mHighlightStart) {
      fixed = mHighlightEnd;
      fixedX = mHighlightEndX;
    } else {
      fixed = mHighlightStart;
      fixedX = mHighlightStartX;
    }
    mCursorIt = LineAt(p.line);
    mCursor = p;
    mCursorPixel = pixel;
  }
  // The ends are swapped when the pointer passes the fixed one, so that the start never lies after
  // the end, as DrawHighlight's loop expects.
  if (!p.Before(fixed)) {
    mHighlightStart = fixed;
    mHighlightStartX = fixedX;
    mHighlightEnd = p;
    mHighlightEndX = pixel.x;
  } else {
    mHighlightStart = p;
    mHighlightStartX = pixel.x;
    mHighlightEnd = fixed;
    mHighlightEndX = fixedX;
  }
}

void VSpriteTextEdit::OnMouseUp(TVec2& pos, uint32_t buttons) {
  (void)pos, (void)buttons;
  StartCursorBlink(true);
  if (!mShiftHeld) {
    // The cursor still marks the anchor here. If that is the start, the pointer was let go at the
    // end, and the other way round.
    const bool toStart = !(mHighlightStart == mCursor);
    const Position p = toStart ? mHighlightStart : mHighlightEnd;
    mCursorIt = LineAt(p.line);
    mCursor = p;
    mCursorPixel = TVec2(toStart ? mHighlightStartX : mHighlightEndX, LineY(p.line));
  }
  mPreferredX = mCursorPixel.x;
}

// ---- Drawing

void VSpriteTextEdit::OnDraw(const VDrawSpec& state) {
  VUISprite::OnDraw(state);
  VDrawSpec offset;
  offset.SetTranslation(TVec2(static_cast<float>(int64_t{mRect.left} + kOriginX),
                              static_cast<float>(int64_t{mRect.top} + kOriginY)));
  const VDrawSpec origin = offset.Combine(state);
  // The highlight goes first so that the text lies over it, and the cursor bar goes last.
  DrawHighlight(origin);
  DrawLines(origin);
  DrawCursor(origin);
}

void VSpriteTextEdit::DrawHighlight(const VDrawSpec& state) {
  if (mHighlightStart == mHighlightEnd) return;
  const int64_t bottomLine = int64_t{mTopLine} + mVisibleLines;
  if (mHighlightStart.line >= bottomLine || mHighlightEnd.line < mTopLine) return;
  const int32_t lineHeight = LineHeight();
  // The walk starts at the highlight's first line even if that is scrolled off, so that `it` and
  // `i` stay on the same line.
  auto it = LineAt(mHighlightStart.line);
  for (int32_t i = mHighlightStart.line; i <= mHighlightEnd.line; ++i, ++it) {
    if (i < mTopLine) continue;
    if (i >= bottomLine) break;
    // Worked wide and held to the range: a script may set any line height.
    int64_t left = i == mHighlightStart.line ? ClampedInt32(mHighlightStartX) : 0;
    int64_t right = i == mHighlightEnd.line ? ClampedInt32(mHighlightEndX) : it->width;
    if (right == left) right += kEmptyLineMark;
    const int64_t top = int64_t{i - mTopLine} * lineHeight;
    const TRect rect(SaturatedInt32(left + 1), SaturatedInt32(top - 1), SaturatedInt32(right + 1),
                     SaturatedInt32(top + lineHeight - 1));
    VWidgetDrawing::FillRect(DrawRenderer(), rect, mHighlightColour, state);
  }
}

void VSpriteTextEdit::DrawLines(const VDrawSpec& state) {
  // The markup is built again only after a change; other frames draw the text the sprite already
  // has.
  if (mDirty) {
    mDirty = false;
    std::string markup;
    auto it = mTopIt;
    for (int32_t i = 0; i < mVisibleLines && it != mLines.end(); ++i, ++it) {
      // Escaped line by line, so that what the user typed cannot act as markup while the line
      // breaks added here do.
      markup += EscapeMarkup(TString(it->text.data(), static_cast<int>(it->text.size()))).CStr();
      markup += "<br>";
    }
    TString shown(markup.data(), static_cast<int>(markup.size()));
    if (mSyntax && mSyntax->IsValid()) {
      lua_State* L = mSyntax->GetState();
      lua_pushlstring(L, markup.data(), markup.size());
      // The Lua function gets the markup and may return a changed one; if the call fails, the
      // plain markup is shown.
      if (lua_State* result = mSyntax->Call(1, 1)) shown = LuaPopString(result, shown);
    }
    mHandedMarkup = shown;
    ITextRenderable::SetText(shown);
  }
  DrawText(state, TVec2(), false, DrawRenderer());
}

void VSpriteTextEdit::DrawCursor(const VDrawSpec& state) {
  if (!mCursorActive || !mCursorShown) return;
  if (mCursor.line < mTopLine || mCursor.line >= int64_t{mTopLine} + mVisibleLines) return;
  VDrawSpec bar;
  // Shifted 1 right and 1 up, like the highlight's rectangles, so that the two line up.
  bar.SetTranslation(TVec2(mCursorPixel.x + 1.0f, mCursorPixel.y - 1.0f));
  VWidgetDrawing::FillRect(DrawRenderer(), TRect(0, 0, kCursorBarWidth, LineHeight()),
                           mCursorColour, bar.Combine(state));
}
