/*
 * Drives a text box widget through C++ calls, Lua scripts that know it as the global "box", and
 * simulated keys, mouse events and clock steps. A test builds a box from a Lua table written as a
 * string, acts on it, and compares lines, cursor and highlight as short strings such as "a|b" and
 * "1,0-2,0". Positions are a column and a line, both from 0; the column counts bytes, so a
 * two-byte UTF-8 character takes two columns. SetText leaves the cursor at the end and scrolls
 * there, so a test that needs another start has to move the cursor or the view afterwards.
 */
#include "framework/widgets/text/sprite_text_edit.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "../widget_fixture.h"

namespace {

using Position = VSpriteTextEdit::Position;

// Make does not remove earlier boxes, so a loop that calls it repeatedly leaves them all under the
// root; only the global "box" moves on to the newest.
class SpriteTextEditTest : public WidgetTest {
 protected:
  void TearDown() override {
    // In Lua 5.0 a threshold of 0 makes the collector run at once, so script objects that nothing
    // refers to any more go before the base class takes the scene down.
    lua_setgcthreshold(lua.get(), 0);
    WidgetTest::TearDown();
  }
  // A text box under the root, read from the description and added to the
  // scene, published to Lua as "box".
  std::shared_ptr<VSpriteTextEdit> Make(const std::string& description) {
    auto box = VSpriteTextEdit::CastFrom(VSceneNode::CreateFromFactory(&VSpriteTextEdit::Create));
    root->AddChild(box);
    const auto table = Table(lua.get(), description);
    box->ReadDescription(*table);
    box->OnAddedToScene(*table);
    Publish(lua.get(), "box", *box);
    return box;
  }
  // Returns the error text, or an empty string when the script ran through, which is why tests
  // compare the result with "".
  std::string Run(const std::string& text) { return RunLua(lua.get(), text); }
  std::string Global(const char* name) { return LuaGlobal(lua.get(), name); }

  // The lines joined by "|".
  static std::string Lines(const VSpriteTextEdit& box) {
    std::string joined;
    // The separator goes before each line but the first, so an empty last line shows as a trailing
    // bar: "ab" and an empty line give "ab|".
    for (int32_t i = 0; i < box.GetNumLines(); ++i) joined += (i ? "|" : "") + box.GetLine(i);
    return joined;
  }
  static std::string Pos(Position p) {
    return std::to_string(p.column) + "," + std::to_string(p.line);
  }
  static std::string Highlight(const VSpriteTextEdit& box) {
    return Pos(box.GetHighlightStart()) + "-" + Pos(box.GetHighlightEnd());
  }

  // Plays a keyboard script on the box: words separated by blanks.
  //   "t:abc"  types the characters (bytes); "t:" alone types a blank
  //   "Left" "Right" "Up" "Down" "Home" "End" "Enter" "Back" "Del" "Tab"
  //   "PgUp" "PgDn" "Paste" (Shift+Insert's code), with "S+" for the Shift
  //   modifier bit, "C+" for Ctrl ("C+c", "C+x", "C+v")
  //   "ShiftDown" / "ShiftUp": the Shift key itself
  static void Play(VSpriteTextEdit& box, const std::string& script) {
    std::istringstream words(script);
    std::string word;
    while (words >> word) {
      if (word.rfind("t:", 0) == 0) {
        // Reading words with >> drops white space, so a blank cannot be written after "t:" and the
        // bare prefix has to stand for it.
        const std::string text = word.size() == 2 ? " " : word.substr(2);
        // A plain char may be signed; the cast passes the byte \xE9 as 233 and not as a negative
        // number.
        for (char c : text) box.OnChar(static_cast<uint8_t>(c));
        continue;
      }
      uint32_t flags = 0;
      // Shift is stripped before Ctrl, so both together must be written "S+C+x". "C+S+x" would
      // leave "S+x", which matches no key and fails the assertion below.
      if (word.rfind("S+", 0) == 0) flags |= 1, word = word.substr(2);
      if (word.rfind("C+", 0) == 0) flags |= 2, word = word.substr(2);
      if (word == "ShiftDown") {
        // Sent as a key event of its own without the modifier bit; the key counts as held until
        // the script plays "ShiftUp".
        box.OnKeyDown(16, 0);
        continue;
      }
      if (word == "ShiftUp") {
        box.OnKeyUp(16);
        continue;
      }
      struct Key {
        const char* name;
        int code;
        uint32_t flags;
      };
      // Negative codes become bytes at the call: -126 arrives as 130. The third value holds the
      // key's own flag bits, to which Shift and Ctrl are added.
      static const Key keys[] = {{"Left", -126, 8}, {"Right", -125, 8}, {"Up", -128, 8},
                                 {"Down", -127, 8}, {"Home", 36, 8},    {"End", 35, 8},
                                 {"Enter", 13, 0},  {"Back", 8, 0},     {"Del", -1, 8},
                                 {"Tab", 9, 0},     {"PgUp", -123, 8},  {"PgDn", -122, 8},
                                 {"Paste", -124, 8}};
      bool found = false;
      for (const Key& k : keys) {
        if (word != k.name) continue;
        box.OnKeyDown(static_cast<uint8_t>(k.code), k.flags | flags);
        found = true;
      }
      if (!found && word.size() == 1) {
        // A single character is sent as its own code, case included: "C+c" sends 99 and "A" sends
        // 65. No OnChar goes with it, so this does not stand for typing a letter.
        box.OnKeyDown(static_cast<uint8_t>(word[0]), flags);
        found = true;
      }
      // A failed ASSERT leaves Play but not the calling test, whose later expectations still run
      // after a misspelt word.
      ASSERT_TRUE(found) << word;
    }
  }

  LuaWorld lua;
};

TEST_F(SpriteTextEditTest, ANewBoxHasOneEmptyLineAndReadsItsKeys) {
  auto box = Make("{w = 200, h = 45, font = {'', 10}}");
  EXPECT_EQ(box->GetNumLines(), 1);
  EXPECT_EQ(box->GetTopLine(), 0);
  EXPECT_EQ(box->GetText(), "");
  EXPECT_FALSE(box->HasText());
  EXPECT_EQ(box->GetVisibleLines(), 4);  // 45 / 10
  EXPECT_EQ(box->GetFlags(), 0);
  EXPECT_EQ(box->GetTextWidth(), 100000);  // the mix-in never wraps
  ASSERT_EQ(Run("n, top, has = box.GetNumLines(), box.GetTopLine(), box.HasText()"), "");
  EXPECT_EQ(Global("n"), "1");
  EXPECT_EQ(Global("has"), "false");

  // A line height of 0 counts as 1 instead of dividing by zero.
  box->SetLineHeight(0);
  EXPECT_EQ(box->GetVisibleLines(), 45);
  box->SetText("a\nb");
  EXPECT_EQ(box->GetCursorPixel().y, 1.0f);
}

// Setting, reading, inserting and appending text, on multi-line and
// single-line boxes.
TEST_F(SpriteTextEditTest, SetGetInsertAndAppend) {
  // The insert rows cut the line at the cursor: "hello" cut at 2 and given "a\nb" becomes "he" +
  // "a" and "b" + "llo". The second argument of InsertText decides whether the cursor follows the
  // new text to 1,1 or stays at 2,0.
  struct Case {
    const char* label;
    const char* description;
    const char* lua;
    const char* lines;
    const char* cursor;
    const char* text;
  } cases[] = {
      {"set with <br> and a line feed", "{}", "box.SetText('a<br>b\\nc')", "a|b|c", "1,2",
       "a<br>b<br>c"},
      {"single line joins with blanks", "{multiline = false}", "box.SetText('a<br>b\\nc\\n\\rd')",
       "a b c d", "7,0", "a b c d"},
      {"a final line feed gives an empty line", "{}", "box.SetText('ab\\n')", "ab|", "0,1",
       "ab<br>"},
      {"tabs become spaces", "{tab = 2}", "box.SetText('\\tx')", "  x", "3,0", "  x"},
      {"'<' is stored as it is", "{}", "box.SetText('a<b')", "a<b", "3,0", "a<b"},
      {"insert trims blanks", "{}",
       "box.SetText('ab') box.SetCursorPos(1, 0) box.InsertText('  x  ', true)", "axb", "2,0",
       "axb"},
      {"insert over lines moving the cursor", "{}",
       "box.SetText('hello') box.SetCursorPos(2, 0) box.InsertText('a\\nb', true)", "hea|bllo",
       "1,1", "hea<br>bllo"},
      {"insert over lines keeping the cursor", "{}",
       "box.SetText('hello') box.SetCursorPos(2, 0) box.InsertText('a\\nb', false)", "hea|bllo",
       "2,0", "hea<br>bllo"},
      {"insert on a single-line box keeps the first piece", "{multiline = false}",
       "box.SetText('hello') box.SetCursorPos(2, 0) box.InsertText('a\\nb', true)", "heallo", "3,0",
       "heallo"},
      {"insert of nothing changes nothing", "{}", "box.SetText('ab') box.InsertText('   ', true)",
       "ab", "2,0", "ab"},
      {"append after a line feed adds a line", "{}",
       "box.SetText('abc') box.SetCursorPos(1, 0) box.AppendText('\\nx')", "abc||x", "1,0",
       "abc<br><br>x"},
      {"append to the last line", "{}", "box.SetText('abc') box.AppendText('x')", "abcx", "3,0",
       "abcx"},
      // A script's text is inserted whatever the typing filters and the
      // length would let through.
      {"insert past numeric", "{numeric = true}", "box.InsertText('1a2.-+', true)", "1a2.-+", "6,0",
       "1a2.-+"},
      {"insert past ignore", "{ignore = ' '}", "box.InsertText('a b c', true)", "a b c", "5,0",
       "a b c"},
      {"insert past the length", "{multiline = false, length = 4}",
       "box.SetText('ab') box.InsertText('xyz', true)", "abxyz", "5,0", "abxyz"},
  };
  for (const Case& c : cases) {
    // The + 1 skips the row's opening brace, so "{tab = 2}" continues the shared table. For "{}"
    // just the closing brace is left after the comma, which Lua accepts.
    auto box = Make(std::string("{w = 200, h = 50, font = {'', 10}, ") + (c.description + 1));
    ASSERT_EQ(Run(c.lua), "") << c.label;
    EXPECT_EQ(Lines(*box), c.lines) << c.label;
    EXPECT_EQ(Pos(box->GetCursor()), c.cursor) << c.label;
    ASSERT_EQ(Run("text = box.GetText()"), "") << c.label;
    EXPECT_EQ(Global("text"), c.text) << c.label;
    EXPECT_EQ(Highlight(*box), std::string(c.cursor) + "-" + c.cursor) << c.label;
  }
}

TEST_F(SpriteTextEditTest, SetTextShowsTheEndOfTheText) {
  auto box = Make("{w = 200, h = 50, font = {'', 10}}");  // 5 visible lines
  std::string text;
  for (int i = 0; i < 20; ++i) text += "line " + std::to_string(i) + "\n";
  // The final line feed would count as a 21st, empty line.
  text.pop_back();
  box->SetText(text.c_str());
  EXPECT_EQ(box->GetTopLine(), 15);
  EXPECT_EQ(Pos(box->GetCursor()), "7,19");
  EXPECT_EQ(box->GetCursorPixel().y, 40.0f);
}

// Keys and typed characters, played as scripts on a box that holds a text.
TEST_F(SpriteTextEditTest, KeyboardScripts) {
  // A highlight is removed before the length is checked: "abc" with length 3 loses "ab" and then
  // has room for "z". Shift keeps the starting point fixed: from column 2, three steps right and
  // four left end at column 1 with 1,0-2,0 highlighted. Indenting shifts the highlight with the
  // text, from 0,0-1,2 to 4,0-5,2.
  struct Case {
    const char* label;
    const char* description;
    const char* text;
    const char* start;  // cursor column,line before the script
    // In the Home rows this is column 5 of "   abc": the first Home goes to 3, where the text
    // begins, the second to 0, and a third stays there.
    const char* script;
    // Shift+Tab takes up to four blanks from each line: "  a" loses its two, "b" has none to lose,
    // and the six before "c" become two, although the highlight ends at column 0 of that line.
    const char* lines;
    // Columns count bytes while "length" counts characters: after a two-byte character and "a" the
    // cursor is at 3, but the box holds two characters, so with length 2 the "b" is refused.
    const char* cursor;
    const char* highlight;  // "" = collapsed on the cursor
  } cases[] = {
      {"typing", "{}", "ab", "1,0", "t:xy", "axyb", "3,0", ""},
      {"length refuses", "{multiline = false, length = 3}", "abc", "3,0", "t:d", "abc", "3,0", ""},
      {"typing replaces the highlight", "{multiline = false, length = 3}", "abc", "0,0",
       "S+Right S+Right t:z", "zc", "1,0", ""},
      {"numeric filter", "{numeric = true}", "", "0,0", "t:5.-a+", "5.-", "3,0", ""},
      {"ignore filter", "{ignore = ' '}", "", "0,0", "t:a t: t:b", "ab", "2,0", ""},
      {"control characters and backslash refused", "{}", "", "0,0", "t:a\\\x01", "a", "1,0", ""},
      {"not editable refuses typing", "{editable = false}", "ab", "1,0", "t:x Back Del Enter", "ab",
       "1,0", ""},
      {"Enter keeps the indent", "{}", "    if x", "8,0", "Enter", "    if x|    ", "4,1", ""},
      {"Enter in a single-line box", "{multiline = false}", "ab", "1,0", "Enter", "ab", "1,0", ""},
      {"Backspace at column 0 joins", "{}", "ab\ncd", "0,1", "Back", "abcd", "2,0", ""},
      {"Delete at the end joins", "{}", "ab\ncd", "2,0", "Del", "abcd", "2,0", ""},
      {"Delete at the end of the text", "{}", "ab", "2,0", "Del", "ab", "2,0", ""},
      {"Shift+Right then Shift+Left", "{}", "abcdefg", "2,0",
       "S+Right S+Right S+Right S+Left S+Left S+Left S+Left", "abcdefg", "1,0", "1,0-2,0"},
      {"Shift+Down selects to the next line", "{}", "abc\ndef", "1,0", "S+Down", "abc|def", "1,1",
       "1,0-1,1"},
      {"Left wraps to the line above", "{}", "abc\ndef", "0,1", "Left", "abc|def", "3,0", ""},
      {"Right wraps to the next line", "{}", "abc\ndef", "3,0", "Right", "abc|def", "0,1", ""},
      {"Home goes to the text, then to 0", "{}", "   abc", "5,0", "Home", "   abc", "3,0", ""},
      {"Home twice", "{}", "   abc", "5,0", "Home Home Home", "   abc", "0,0", ""},
      {"End", "{}", "abc\nde", "0,0", "End", "abc|de", "3,0", ""},
      {"Tab in a single-line box", "{multiline = false}", "ab", "1,0", "Tab", "ab", "1,0", ""},
      {"Tab inserts spaces", "{}", "ab", "1,0", "Tab", "a    b", "5,0", ""},
      {"Tab in a box that cannot be edited", "{editable = false}", "ab", "1,0", "Tab", "ab", "1,0",
       ""},
      {"Tab over lines indents them", "{}", "a\nb\nc", "0,0", "S+Down S+Down S+Right Tab",
       "    a|    b|    c", "5,2", "4,0-5,2"},
      {"Shift+Tab unindents", "{}", "  a\nb\n      c", "0,0", "S+Down S+Down ShiftDown Tab ShiftUp",
       "a|b|  c", "0,2", "0,0-0,2"},
      {"cut over lines", "{}", "hello\nworld", "2,0", "S+Down S+Left C+x", "heorld", "2,0", ""},
      {"cut in a box that cannot be edited", "{editable = false}", "hello", "0,0", "S+Right C+x",
       "hello", "1,0", "0,0-1,0"},
      {"Shift+Insert does not paste", "{}", "ab", "2,0", "Paste", "ab", "2,0", ""},
      {"UTF-8 moves and deletes whole characters", "{}", "a\xC3\xA9z", "0,0", "Right Right Back",
       "az", "1,0", ""},
      {"Delete a whole character", "{}", "\xC3\xA9z", "0,0", "Del", "z", "0,0", ""},
      {"Latin-1 typed is stored as UTF-8", "{}", "", "0,0", "t:\xE9", "\xC3\xA9", "2,0", ""},
      {"length counts characters", "{multiline = false, length = 2}", "\xC3\xA9", "2,0", "t:ab",
       "\xC3\xA9"
       "a",
       "3,0", ""},
  };
  for (const Case& c : cases) {
    auto box = Make(std::string("{w = 300, h = 50, font = {'', 10}, ") + (c.description + 1));
    box->SetText(c.text);
    // Has to follow SetText, which moves the cursor to the end. The "column,line" string is pasted
    // in as the two arguments.
    ASSERT_EQ(Run(std::string("box.SetCursorPos(") + c.start + ")"), "") << c.label;
    // In the cut row, for example, Down reaches 2,1 and Left goes back to 1,1; the cut then
    // removes "llo", the line break and "w", leaving "heorld".
    Play(*box, c.script);
    EXPECT_EQ(Lines(*box), c.lines) << c.label;
    EXPECT_EQ(Pos(box->GetCursor()), c.cursor) << c.label;
    const std::string highlight =
        *c.highlight ? c.highlight : std::string(c.cursor) + "-" + c.cursor;
    EXPECT_EQ(Highlight(*box), highlight) << c.label;
    EXPECT_EQ(Highlight(*box), highlight) << c.label;
  }
}

// What is typed or pasted passes "numeric", "ignore" and "length".
TEST_F(SpriteTextEditTest, PastedTextPassesTheTypingFilters) {
  // Each row pastes between "a" and "b". With "numeric" the letter and the plus sign are dropped
  // and "12.-" remains; with length 4 the two characters already there leave room for "xy" but not
  // for "z". InsertText called by a script skips these filters.
  struct Case {
    const char* description;
    const char* clipboard;
    const char* lines;
  } const cases[] = {
      {"{numeric = true}", "1a2.-+", "a12.-b"},
      {"{ignore = ' '}", "x y z", "axyzb"},
      {"{multiline = false, length = 4}", "xyz", "axyb"},
  };
  for (const Case& c : cases) {
    auto box = Make(std::string("{w = 300, h = 50, font = {'', 10}, ") + (c.description + 1));
    box->SetText("ab");
    box->MoveCursor(Position{1, 0}, true);
    platform.clipboard = c.clipboard;
    Play(*box, "C+v");
    EXPECT_EQ(Lines(*box), c.lines) << c.description;
  }
}

TEST_F(SpriteTextEditTest, UpAndDownKeepThePreferredX) {
  auto box = Make("{w = 300, h = 50, font = {'', 10}}");
  // The first and third lines are the same, so one x falls on the same column in both, whatever
  // the character widths. "abcd" is too short for it and holds the cursor at its end, but the
  // wanted x survives for the next Down.
  box->SetText("abcdefghijklmn\nabcd\nabcdefghijklmn");
  box->MoveCursor(Position{0, 0}, true);
  Play(*box, "Right Right Right Right Right Right Right Right Right Right Down");
  EXPECT_EQ(Pos(box->GetCursor()), "4,1");
  Play(*box, "Down");
  EXPECT_EQ(Pos(box->GetCursor()), "10,2");
  Play(*box, "Up Up");
  EXPECT_EQ(Pos(box->GetCursor()), "10,0");
}

TEST_F(SpriteTextEditTest, ClipboardCopiesOverLinesAndPastesTrimmed) {
  auto box = Make("{w = 300, h = 50, font = {'', 10}}");
  box->SetText("hello\nworld");
  // Pairs are {column, line}. The cursor goes to the second pair, so swapping the pairs, as done
  // below, changes the cursor but not the highlight.
  ASSERT_EQ(Run("box.SetHighlightPos({2, 0}, {1, 1})"), "");
  EXPECT_EQ(Highlight(*box), "2,0-1,1");
  EXPECT_EQ(Pos(box->GetCursor()), "1,1");
  Play(*box, "C+c");
  // A copy ends each line with a line feed, the last one too, so "llo" and "w" give two.
  EXPECT_EQ(platform.clipboard, "llo\nw\n");
  EXPECT_EQ(Lines(*box), "hello|world");

  // A pair given backwards is put in order: the same text is copied.
  platform.clipboard.clear();
  ASSERT_EQ(Run("box.SetHighlightPos({1, 1}, {2, 0})"), "");
  EXPECT_EQ(Highlight(*box), "2,0-1,1");
  EXPECT_EQ(Pos(box->GetCursor()), "2,0");
  Play(*box, "C+c");
  EXPECT_EQ(platform.clipboard, "llo\nw\n");
  // ... and deleted.
  ASSERT_EQ(Run("box.ClearHighlight(true)"), "");
  EXPECT_EQ(Lines(*box), "heorld");

  platform.clipboard = " two words ";
  box->SetText("ab");
  box->MoveCursor(Position{1, 0}, true);
  Play(*box, "C+v");
  // The blanks at both ends are trimmed and the inner one stays. Nine characters pasted at column
  // 1 take the cursor to 10.
  EXPECT_EQ(Lines(*box), "atwo wordsb");
  EXPECT_EQ(Pos(box->GetCursor()), "10,0");
  // UTF-8 goes to the clipboard as it is.
  box->SetText("\xC3\xA9t\xC3\xA9");
  // Column 5 is the end of the line: its three characters take 2 + 1 + 2 bytes.
  ASSERT_EQ(Run("box.SetHighlightPos({0, 0}, {5, 0})"), "");
  Play(*box, "C+c");
  EXPECT_EQ(platform.clipboard, "\xC3\xA9t\xC3\xA9");
}

TEST_F(SpriteTextEditTest, SetCursorPosClampsFiresAndChecksItsArguments) {
  // The callback appends to this global, and joining a string to nil is an error in Lua, so it
  // must exist before the cursor moves.
  ASSERT_EQ(Run("moves = ''"), "");
  auto box = Make("{w = 300, h = 50, font = {'', 10}, "
                  "oncursormoved = function(b, col, line, x, y) moves = moves .. col .. ',' .. "
                  "line .. ';' end}");
  box->SetText("abc\nhello");
  ASSERT_EQ(Run("box.SetCursorPos(100, 100)"), "");
  EXPECT_EQ(Global("moves"), "");  // SetText left the cursor there already
  // Three calls give two events: the repeated position does not fire, and the last one is reported
  // as clamped, 5,1 and not 100,100.
  ASSERT_EQ(Run("box.SetCursorPos(1, 0) box.SetCursorPos(1, 0) box.SetCursorPos(100, 100)"), "");
  EXPECT_EQ(Global("moves"), "1,0;5,1;");
  for (const char* call : {"box.SetCursorPos('x', 1)", "box.SetCursorPos(1)"})
    EXPECT_NE(Run(call).find(VSpriteTextEdit::kSetCursorPosError), std::string::npos) << call;

  // Any number is a position, clamped to the text, also one past 32 bits;
  // a string that reads as a number is a number.
  const struct {
    const char* arguments;
    const char* cursor;
  } positions[] = {
      {"2147483648, 0", "3,0"}, {"1e10, 1e10", "5,1"}, {"1/0, 0", "3,0"},
      {"0, 1/0", "0,1"},        {"-1/0, 1", "0,1"},    {"-2147483649, 0", "0,0"},
      {"0/0, 1", "0,1"},        {"'1', 0", "1,0"},     {"' 2 ', '1'", "2,1"},
  };
  for (const auto& p : positions) {
    // No row expects 1,1, so a call that left the cursor alone would be noticed.
    box->MoveCursor(Position{1, 1}, true);
    ASSERT_EQ(Run(std::string("box.SetCursorPos(") + p.arguments + ")"), "") << p.arguments;
    EXPECT_EQ(Pos(box->GetCursor()), p.cursor) << p.arguments;
  }

  // Scrolling into view only when asked.
  std::string text;
  for (int i = 0; i < 30; ++i) text += "x\n";
  box->SetText(text.substr(0, text.size() - 1).c_str());
  box->ScrollToLine(0);
  ASSERT_EQ(Run("box.SetCursorPos(0, 20)"), "");
  EXPECT_EQ(box->GetTopLine(), 0);
  ASSERT_EQ(Run("box.SetCursorPos(0, 20, true)"), "");
  EXPECT_EQ(box->GetTopLine(), 16);
  // Paging is clamped and moves only the view.
  ASSERT_EQ(Run("box.PageDown() box.PageDown() box.PageDown() box.PageDown()"), "");
  EXPECT_EQ(box->GetTopLine(), 29);
  EXPECT_EQ(Pos(box->GetCursor()), "0,20");
  EXPECT_EQ(box->GetCursorPixel().y, -90.0f);
  // A key brings the cursor back into view: above the view, its line
  // becomes the top line.
  Play(*box, "A");
  EXPECT_EQ(box->GetTopLine(), 20);
  EXPECT_EQ(box->GetCursorPixel().y, 0.0f);
}

TEST_F(SpriteTextEditTest, BackspaceAtTheTopLineScrollsUp) {
  auto box = Make("{w = 300, h = 20, font = {'', 10}}");  // 2 visible lines
  box->SetText("a\nb\nc\nd");
  EXPECT_EQ(box->GetTopLine(), 2);
  box->MoveCursor(Position{0, 2}, true);
  Play(*box, "Back");
  EXPECT_EQ(Lines(*box), "a|bc|d");
  EXPECT_EQ(box->GetTopLine(), 1);
  EXPECT_EQ(Pos(box->GetCursor()), "1,1");
  EXPECT_EQ(box->GetCursorPixel().y, 0.0f);
}

TEST_F(SpriteTextEditTest, AutoWidthFollowsTheWidestLine) {
  auto box = Make("{w = 10, h = 20, font = {'', 10}, autowidth = true, minwidth = 200}");
  // The minimum width wins over w = 10, even before there is any text.
  EXPECT_EQ(box->GetWidth(), 200);
  box->SetText(std::string(60, 'm').c_str());
  // Beyond the minimum, the width is that of the widest line plus 10. The next check makes sure
  // that 60 characters were enough to get past the minimum.
  EXPECT_EQ(box->GetWidth(), box->GetLineWidth(0) + 10);
  EXPECT_GT(box->GetWidth(), 200);
  auto narrow = Make("{w = 10, h = 20, font = {'', 10}, autowidth = true, minwidth = 0}");
  narrow->SetText("ab");
  narrow->UpdateAutoWidth(-1);
  EXPECT_EQ(narrow->GetWidth(), 60);
}

TEST_F(SpriteTextEditTest, FocusStartsAndStopsTheBlink) {
  auto box = Make("{w = 300, h = 50, font = {'', 10}}");
  box->SetText("hello");
  // Gives the loss of focus something to collapse; the cursor is now at 3,0.
  ASSERT_EQ(Run("box.SetHighlightPos({0, 0}, {3, 0})"), "");
  input.SetFocusNode(box);
  EXPECT_TRUE(box->IsCursorActive());
  EXPECT_TRUE(box->IsCursorShown());
  // Half a blink: the bar goes off after 500 and comes back after another 500.
  Step(500);
  EXPECT_FALSE(box->IsCursorShown());
  Step(500);
  EXPECT_TRUE(box->IsCursorShown());
  input.SetFocusNode(nullptr);
  EXPECT_FALSE(box->IsCursorActive());
  EXPECT_EQ(Highlight(*box), "3,0-3,0");
  EXPECT_FALSE(box->IsUpdating(VSpriteTextEdit::kCursorUpdate));
}

// Points map to the nearest text position: rows by the line height from
// 3 pixels below the top, columns by the middle of each character.
TEST_F(SpriteTextEditTest, PointsMapToColumns) {
  auto box = Make("{w = 300, h = 50, font = {'', 10}, x = 0, y = 0}");
  box->SetText("abcdef\nxy");
  box->ScrollToLine(0);
  const TRect rect = box->GetLocalRect();
  const float left = static_cast<float>(rect.left) + 1.0f;
  const float top = static_cast<float>(rect.top) + 3.0f;
  const int32_t ab = box->MeasureTextWidth("ab");
  const int32_t abc = box->MeasureTextWidth("abc");
  ASSERT_GT(abc, ab);
  // The middle of "c" lies halfway between the widths of "ab" and "abc". Both are measured because
  // they depend on the font.
  const float middle = static_cast<float>(ab + abc) / 2.0f;
  // Offsets from the top divide by the line height of 10, so 12 is row 1. An offset of 45 lies
  // below the last line and gives the end of the text, although its x is at the left edge.
  struct Case {
    const char* label;
    float x, y;
    const char* position;
  } cases[] = {
      {"left half of c", left + middle - 1.0f, top + 2.0f, "2,0"},
      {"right half of c", left + middle + 1.0f, top + 2.0f, "3,0"},
      {"band above the first line", left + middle + 1.0f, top - 2.0f, "3,0"},
      {"left of the origin", left - 5.0f, top + 12.0f, "0,1"},
      {"right of the line's end", left + 200.0f, top + 12.0f, "2,1"},
      {"below the last line", left + 1.0f, top + 45.0f, "2,1"},
      {"above the box", left + 1.0f, top - 30.0f, "0,0"},
  };
  for (const Case& c : cases) {
    TVec2 pixel;
    EXPECT_EQ(Pos(box->PositionAtPoint(TVec2(c.x, c.y), pixel)), c.position) << c.label;
  }
  // A press places the cursor and takes the focus without "oncursormoved";
  // a drag backwards highlights to the press point and leaves the cursor at
  // the mouse.
  TVec2 press(left + static_cast<float>(abc) + 1.0f, top + 2.0f);
  box->OnMouseDown(press, 1);
  EXPECT_EQ(Pos(box->GetCursor()), "3,0");
  // The press alone does not make the cursor active; it is active once the drag and the release
  // are done.
  EXPECT_FALSE(box->IsCursorActive());
  TVec2 back(left - 5.0f, top + 2.0f);
  box->OnMouseDrag(back, 1);
  box->OnMouseUp(back, 1);
  EXPECT_EQ(Highlight(*box), "0,0-3,0");
  EXPECT_EQ(Pos(box->GetCursor()), "0,0");
  EXPECT_TRUE(box->IsCursorActive());
  // Shift held: a click extends the highlight.
  box->OnKeyDown(16, 0);
  TVec2 further(left + 200.0f, top + 12.0f);
  box->OnMouseDown(further, 1);
  box->OnMouseUp(further, 1);
  box->OnKeyUp(16);
  EXPECT_EQ(Highlight(*box), "3,0-2,1");
  EXPECT_EQ(Pos(box->GetCursor()), "2,1");
  // The wheel scrolls the view only.
  box->OnMouseScrollDown();
  EXPECT_EQ(box->GetTopLine(), 1);
  EXPECT_EQ(Pos(box->GetCursor()), "2,1");
}

TEST_F(SpriteTextEditTest, SyntaxFunctionFiltersTheVisibleMarkupOnly) {
  ASSERT_EQ(Run("seen = ''"), "");
  auto box = Make("{w = 300, h = 20, font = {'', 10}, "
                  "syntax = function(markup) seen = markup return 'fixed' end}");
  // Two lines are visible and SetText shows the end, so the function first gets "c" and "d", each
  // followed by <br>. Once scrolled to the top it gets the "<" as "\<", which keeps it from being
  // read as a tag.
  box->SetText("a<b\nc\nd");
  DrawScene();
  EXPECT_EQ(Global("seen"), "c<br>d<br>");
  // The qualified call reads the markup that is laid out. The box's own GetText reads the stored
  // lines, which the function's result leaves alone.
  EXPECT_EQ(box->ITextRenderable::GetText(), "fixed");
  EXPECT_EQ(box->GetText(), "a<b<br>c<br>d");
  box->ScrollToLine(0);
  DrawScene();
  EXPECT_EQ(Global("seen"), "a\\<b<br>c<br>");

  auto plain = Make("{w = 300, h = 20, font = {'', 10}, syntax = function(markup) end}");
  plain->SetText("x");
  DrawScene();
  EXPECT_EQ(plain->ITextRenderable::GetText(), "x<br>");
  // Bold lays the markup out again without touching the lines.
  plain->SetBold(true);
  EXPECT_EQ(Lines(*plain), "x");
  EXPECT_EQ(plain->ITextRenderable::GetText(), "x<br>");
}

}  // namespace

namespace {

// The drawing order: background, highlight (an empty line inside it shows
// a 5-pixel mark), the visible lines, then the cursor bar of the focused box.
TEST_F(SpriteTextEditTest, DrawsHighlightLinesAndCursorBar) {
  // Nodes are placed by their centres here, so a panel of 320 by 240 at 160, 120 starts at 0, 0
  // and extends under both boxes.
  auto panel = VSceneNode::CreateFromFactory(&VUISprite::Create);
  root->AddChild(panel);
  const auto panelTable =
      Table(lua.get(), "{x = 160, y = 120, w = 320, h = 240, bgcolor = {0.3, 0.45, 0.6, 1}}");
  panel->ReadDescription(*panelTable);
  panel->OnAddedToScene(*panelTable);
  auto box =
      Make("{x = 160, y = 80, w = 280, h = 70, bgcolor = {1, 1, 1, 1}, border = {{0, 0, 0, 1}, 1},"
           " font = {'', 20, {0.1, 0.1, 0.3, 1}}, highlightcolor = {0.9, 0.6, 0.1, 0.6},"
           " cursorcolor = {0.8, 0, 0, 1}}");
  // With lines of 20, a height of 70 shows three of them, so the fourth must not appear. "<world>"
  // has to come out as text and not as a tag.
  box->SetText("Hello <world>\n\nThird line\nhidden below");
  box->ScrollToLine(0);
  ASSERT_EQ(Run("box.SetHighlightPos({2, 0}, {5, 2})"), "");
  input.SetFocusNode(box);
  // Made without the focus, so it shows no cursor bar.
  auto single =
      Make("{x = 160, y = 190, w = 280, h = 30, bgcolor = {1, 1, 1, 1}, multiline = false,"
           " font = {'', 20, {0, 0, 0, 1}}}");
  single->SetText("One line");
  DrawScene();
  ExpectPicture("text_edit.png");
}

// A box whose image is an animation (nine-sliced, as a text box draws its
// image) shows the frame a script set, as every animated sprite does; so
// does a panel that nine-slices its image.
TEST_F(SpriteTextEditTest, TheBoxDrawsTheFrameAScriptSet) {
  // Frame i gets a green of 50 * (i + 1), from 50 to 250, so the five frames differ and each value
  // fits in one byte.
  const auto frameColour = [](int i) { return static_cast<uint32_t>(50 * (i + 1)) << 8; };
  AddPng("anim/sheet.png", 40, 8, [&](int x, int) { return 0xFF000000u | frameColour(x / 8); });
  std::string frames;
  for (int i = 0; i < 5; ++i)
    frames += "<frame x=\"" + std::to_string(8 * i) + "\" y=\"0\" w=\"8\" h=\"8\"/>";
  AddFile("anim/blink.xml", "<sequence name=\"blink\"><img name=\"sheet.png\"/><framelist>" +
                                frames + "</framelist></sequence>");
  auto box = Make("{x = 80, y = 120, w = 80, h = 40, anim = 'anim/blink'}");
  auto panel = VSceneNode::CreateFromFactory(&VUISprite::Create);
  root->AddChild(panel);
  const auto panelTable =
      Table(lua.get(), "{x = 240, y = 120, w = 80, h = 40, anim = 'anim/blink', dosplit9 = true}");
  panel->ReadDescription(*panelTable);
  panel->OnAddedToScene(*panelTable);
  Publish(lua.get(), "panel", *panel);
  // Scripts count frames from 1 and the sheet counts from 0, hence frame - 1. The panel gets 6 -
  // frame, which differs from the box's frame for these three values: with 4 the box shows green
  // 200 and the panel, at frame 2, green 100.
  for (const int frame : {4, 2, 5}) {
    SCOPED_TRACE(frame);
    ASSERT_EQ(Run("box.SetCurrentFrame(" + std::to_string(frame) + ") panel.SetCurrentFrame(" +
                  std::to_string(6 - frame) + ")"),
              "");
    DrawScene();
    EXPECT_EQ(Rgb(80, 120), frameColour(frame - 1));
    EXPECT_EQ(Rgb(60, 110), frameColour(frame - 1)) << "the whole box shows that one frame";
    EXPECT_EQ(Rgb(240, 120), frameColour(5 - frame));
  }
}

}  // namespace
