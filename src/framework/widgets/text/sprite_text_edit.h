#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <string>

#include "base/math/color_f.h"
#include "base/math/rect.h"
#include "base/math/vec2.h"
#include "framework/widgets/drawing/ui_sprite.h"
#include "framework/widgets/text/text_renderable.h"

class VLuaFunction;

// The editable text box of scenes ("SpriteTextEdit"): a UI sprite that keeps
// its text as a list of plain lines, shows a window of whole lines from a
// top line on, and edits them with the keyboard and the mouse while it has
// the keyboard focus: a blinking cursor bar, a highlighted range, the
// clipboard, indentation, character filters ("length", "numeric",
// "ignore") and a Lua "syntax" function that may colour the visible lines.
//
// Text is UTF-8. Positions are byte columns, but the cursor only ever
// stands between whole characters: moves, Backspace and Delete step over a
// whole character, and a typed byte of 128 to 255 is taken as a Latin-1
// character and stored encoded. Every pixel position is relative to the
// text origin, 1 pixel right of and 3 below the top-left corner of the
// box's rectangle; line i has its top at (i - top line) x line height.
// Main thread only.
class VSpriteTextEdit : public VUISprite, public ITextRenderable {
 public:
  static constexpr const char* kTypeName = "SpriteTextEdit";
  static constexpr const char* kCursorUpdate = "cursor";
  static constexpr uint32_t kBlinkMs = 500;
  static constexpr const char* kDefaultCursorImage = "cursor/textedit";
  static constexpr int32_t kMinimumWidest = 50;
  static constexpr const char* kSetCursorPosError =
      "bad arguments to 'SetCursorPos'. expected 'number', 'number' [,'boolean']";

  // A place in the text: a byte column within a line.
  struct Position {
    int32_t column = 0;
    int32_t line = 0;
    bool operator==(const Position&) const = default;
    // Line first, then column.
    bool Before(const Position& other) const {
      return line < other.line || (line == other.line && column < other.column);
    }
  };

  VSpriteTextEdit();
  ~VSpriteTextEdit() override;

  static VSceneNode* Create();
  DECLARE_KIND_MADE_BY(VSpriteTextEdit, VUISprite, Create)
  static std::shared_ptr<VSpriteTextEdit> CastFrom(const NodePtr& node);

  std::shared_ptr<VSceneContext> GetTextContext() const override { return GetSceneContext(); }

  void ReadDescription(const VLuaTable& table) override;
  // "highlight": the whole text set so far starts highlighted.
  void OnAddedToScene(const VLuaTable& table) override;
  void RegisterLuaMethods(VLuaMethodTable& methods) override;
  // With "autowidth" never narrower than "minwidth"; recounts the visible lines.
  void SetSize(int32_t width, int32_t height) override;
  bool Update(const TString& name, uint32_t now, uint32_t sinceLast, uint32_t sinceStart) override;

  // ---- The text (text mix-in overrides)
  // Replaces every line: "<br>" and "\n" break lines in a multi-line box and
  // become blanks in a single-line one. The view shows the end of the text
  // and the cursor stands after it.
  void SetText(const TString& text) override;
  // The lines joined by "<br>".
  TString GetText() const override;
  // The mix-in always lays out in a box too big to wrap.
  void SetTextSize(int32_t width, int32_t height) override;
  // Recounts the visible lines (a height below 1 counts as 1).
  void SetLineHeight(int32_t height) override;
  // The lines are always laid out from the top-left.
  void SetFlags(int32_t flags) override;

  // ---- Editing
  virtual void AppendText(const TString& text);
  // Inserts the text at the cursor as it is given (after NormalizeInput):
  // the filters and the length hold for typing and pasting only.
  virtual void InsertText(const TString& text, bool moveCursor);
  virtual bool HasText() const;
  virtual void SetRegPosition(bool set, float x, float y);
  virtual void ScrollToLine(int32_t line);
  virtual void PageUp();
  virtual void PageDown();
  virtual void LineUp();
  virtual void LineDown();
  // `width` >= 0: a line grew to that width; below 0: recompute from all lines.
  virtual void UpdateAutoWidth(int32_t width);
  // Clamps the position, moves the cursor there (collapsing the highlight
  // onto it when asked) and fires "oncursormoved" when it moved.
  virtual void MoveCursor(Position position, bool collapse);
  // Highlights from `first` to `second`, put in order; the cursor ends at `second`.
  virtual void SetHighlightPos(Position first, Position second);
  // Collapses the highlight onto the cursor, or deletes the highlighted text.
  virtual void ClearHighlight(bool deleteText);
  // The highlighted text to the platform's clipboard (UTF-8).
  virtual void Copy();
  virtual void Paste();
  // Tab: spaces at the cursor, or the highlighted lines indented (Shift held:
  // unindented).
  virtual void Indent();
  virtual void StartCursorBlink(bool show);
  virtual void DrawHighlight(const VDrawSpec& state);
  virtual void DrawCursor(const VDrawSpec& state);
  virtual void DrawLines(const VDrawSpec& state);
  // Lua "SetCursorPos": column, line [, scroll into view].
  virtual int SetCursorPos(lua_State* L);

  // Leading and trailing blanks off, "<br>" to "\n", CR dropped, tabs expanded.
  TString NormalizeInput(const TString& text) const;

  // ---- Keys and focus
  void OnKeyDown(uint8_t key, uint32_t modifiers) override;
  void OnKeyUp(uint8_t key) override;
  // A byte typed; 128 to 255 are Latin-1 characters.
  void OnChar(uint8_t character) override;
  void OnUnicodeChar(uint32_t codePoint) override;
  void OnSetFocus() override;
  void OnKillFocus() override;

  // ---- Mouse and drawing
  void OnMouseEnter() override;
  void OnMouseLeave() override;
  void OnMouseDown(TVec2& pos, uint32_t buttons) override;
  void OnMouseUp(TVec2& pos, uint32_t buttons) override;
  void OnMouseDrag(TVec2& pos, uint32_t held) override;
  void OnMouseScrollUp() override { LineUp(); }
  void OnMouseScrollDown() override { LineDown(); }
  void OnDraw(const VDrawSpec& state) override;

  // Width in pixels of a text in the box's font (0 for an empty text).
  int32_t MeasureTextWidth(const std::string& text);
  // The column of `text` nearest to pixel `targetX` (ending between whole
  // characters) and its pixel x.
  void ColumnAtX(const std::string& text, int32_t targetX, int32_t& column, float& x);
  // The text position under a point of the node's coordinates, with its
  // pixel position from the text origin.
  Position PositionAtPoint(const TVec2& point, TVec2& pixel);

  // ---- State
  int32_t GetNumLines() const { return static_cast<int32_t>(mLines.size()); }
  int32_t GetTopLine() const { return mTopLine; }
  int32_t GetVisibleLines() const { return mVisibleLines; }
  std::string GetLine(int32_t index) const;
  int32_t GetLineWidth(int32_t index) const;
  Position GetCursor() const { return mCursor; }
  TVec2 GetCursorPixel() const { return mCursorPixel; }
  Position GetHighlightStart() const { return mHighlightStart; }
  Position GetHighlightEnd() const { return mHighlightEnd; }
  bool IsCursorActive() const { return mCursorActive; }
  bool IsCursorShown() const { return mCursorShown; }
  bool IsDirty() const { return mDirty; }
  bool IsMultiline() const { return mMultiline; }
  bool IsEditable() const { return mEditable; }
  int32_t GetWidestLine() const { return mWidestLine; }

 private:
  class Operation;
  struct Line {
    std::string text;
    int32_t width = 0;
  };
  using LineList = std::list<Line>;

  bool FitText(const std::string& text, int32_t targetX, int32_t& count, float& x);
  LineList::iterator LineAt(int32_t index);
  LineList::const_iterator LineAt(int32_t index) const;
  void Measure(Line& line) { line.width = MeasureTextWidth(line.text); }
  // Every line measured again (after a change of font), the widest line and
  // the cursor's and highlight's pixel positions with them.
  void RemeasureAll();
  // Inserts a typed character's bytes at the cursor, after the filters.
  void TypeCharacter(const std::string& character);
  // Inserts the text after NormalizeInput; `asTyped` holds it to the
  // filters of typing and the length, as a paste is.
  void InsertNormalized(const TString& text, bool moveCursor, bool asTyped);
  // The filters of typing: "numeric" and "ignore" (control characters and
  // the backslash are refused too); applied to pasted text as well.
  bool Accepts(const std::string& character) const;
  bool PassesFilters(const std::string& character) const;
  std::string Filtered(const std::string& text) const;
  // The text of the highlight, lines ended by line feeds when it spans several.
  std::string HighlightedText();
  int32_t LineHeight() const;
  // The pixel y of a line's top, counted from the top line shown (worked in
  // floats: a script may set any line height).
  float LineY(int32_t line) const;
  void ReadRect();
  void CountVisibleLines();
  // Brings the cursor line into view.
  void ScrollCursorIntoView();
  // The pixel x of a column on a line.
  float ColumnX(const Line& line, int32_t column);
  // The start and end of the highlight in order.
  void OrderHighlight();
  // How many more characters typing may add to the first line of a
  // single-line box with a "length" (unlimited: SIZE_MAX).
  size_t RoomLeft() const;
  void MarkDirty() { mDirty = true; }
  void FireCursorMoved();
  // The key table's extension of the highlight after a Shift move.
  void ExtendHighlight(bool cursorWasAtStart, Position oldStart, float oldStartX, Position oldEnd,
                       float oldEndX);

  LineList mLines;
  LineList::iterator mTopIt;
  LineList::iterator mCursorIt;
  int32_t mTopLine = 0;
  int32_t mVisibleLines = 0;
  TRect mRect;
  float mPreferredX = 0.0f;
  TVec2 mCursorPixel;
  Position mCursor;
  bool mCursorActive = false;
  bool mMouseOver = false;
  bool mCursorShown = false;
  TColorF mCursorColour{0.0f, 0.0f, 0.0f, 1.0f};
  bool mDirty = false;
  bool mMultiline = true;
  bool mEditable = true;
  bool mShiftHeld = false;
  bool mAutoWidth = false;
  int32_t mMinWidth = 50;
  int32_t mWidestLine = kMinimumWidest;
  Position mHighlightStart;
  Position mHighlightEnd;
  float mHighlightStartX = 0.0f;
  float mHighlightEndX = 0.0f;
  TColorF mHighlightColour{0.0f, 0.0f, 0.0f, 0.2f};
  std::string mIgnore;
  int32_t mMaxLength = -1;
  int32_t mTabWidth = 4;
  bool mNumeric = false;
  TString mCursorImage = kDefaultCursorImage;
  std::shared_ptr<VLuaFunction> mSyntax;
  // The markup last handed to the mix-in, told apart from a text of the
  // box's own when the mix-in lays its text out again (bold, italics).
  TString mHandedMarkup;
  // The cursor before the operation now running, for "oncursormoved".
  Position mCursorBefore;
  int32_t mOperationDepth = 0;
};

// Marks the outermost operation on the box, whose starting cursor decides
// whether "oncursormoved" fires. The box's own; its parts share it.
class VSpriteTextEdit::Operation {
 public:
  explicit Operation(VSpriteTextEdit& box) : mBox(box) {
    if (mBox.mOperationDepth++ == 0) mBox.mCursorBefore = mBox.mCursor;
  }
  ~Operation() { --mBox.mOperationDepth; }
  Operation(const Operation&) = delete;
  Operation& operator=(const Operation&) = delete;

 private:
  VSpriteTextEdit& mBox;
};
