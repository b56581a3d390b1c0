// The Lua methods of text boxes, after the UI sprite's and the text
// methods: scrolling ("PageUp", "PageDown", "LineUp", "LineDown"), the
// cursor and highlight ("SetCursorPos", "SetHighlightPos", "ClearHighlight"),
// the text ("HasText", "InsertText", "AppendText", and "GetText" again with
// the box's own entry) and the view ("GetTopLine", "GetNumLines"). They
// call the virtual operations.
#include "framework/core/binding/lua_binding.h"
#include "framework/core/binding/lua_composite_values.h"
#include "framework/widgets/text/sprite_text_edit.h"

namespace {

// A {column, line} table argument; anything else is (0, 0).
VSpriteTextEdit::Position PositionArgument(lua_State* L, int index) {
  lua_pushvalue(L, index);
  const TLuaPoint point = LuaPopPoint(L, TLuaPoint{});
  return VSpriteTextEdit::Position{static_cast<int32_t>(point.x), static_cast<int32_t>(point.y)};
}

}  // namespace

namespace {

// For the script reference.
constexpr VLuaDoc kTextEditDocs[] = {
    {"PageUp", "() -> nothing", "Scrolls up by the lines the box shows."},
    {"PageDown", "() -> nothing", "Scrolls down by the lines the box shows."},
    {"LineUp", "() -> nothing", "Scrolls up one line."},
    {"LineDown", "() -> nothing", "Scrolls down one line."},
    {"SetCursorPos", "(column: integer, line: integer, [scroll: boolean]) -> nothing",
     "Moves the cursor (from 0; kept within the text), scrolling it into view with scroll; refuses "
     "a column or line that is no number."},
    {"SetHighlightPos", "(from: {column, line}, to: {column, line}) -> nothing",
     "Highlights the text between the two places."},
    {"ClearHighlight", "([delete: boolean]) -> nothing",
     "Drops the highlight, deleting the highlighted text with delete."},
    {"HasText", "() -> boolean", "Whether the box holds any text."},
    {"InsertText", "(text: string, [moveCursor: boolean]) -> nothing",
     "Inserts the text at the cursor (in place of a highlight), moving the cursor past it with "
     "moveCursor."},
    {"AppendText", "(text: string) -> nothing", "Adds the text at the end."},
    {"GetText", "() -> string",
     "The box's text: its lines joined with \"<br>\" (none after the last; text set with \"\\n\" "
     "comes back with \"<br>\"), a typed \"<\" as it is, without the widget's font and style "
     "markup."},
    {"GetTopLine", "() -> integer", "The first line shown, from 0."},
    {"GetNumLines", "() -> integer", "How many lines the text has."},
};

}  // namespace

void VSpriteTextEdit::RegisterLuaMethods(VLuaMethodTable& methods) {
  VUISprite::RegisterLuaMethods(methods);
  ITextRenderable::RegisterLuaMethods(methods);
  const auto docs = methods.Document(kTextEditDocs);
  methods.AddRaw("PageUp", [this](lua_State*) {
    PageUp();
    return 0;
  });
  methods.AddRaw("PageDown", [this](lua_State*) {
    PageDown();
    return 0;
  });
  methods.AddRaw("LineUp", [this](lua_State*) {
    LineUp();
    return 0;
  });
  methods.AddRaw("LineDown", [this](lua_State*) {
    LineDown();
    return 0;
  });
  methods.AddRaw("SetCursorPos", [this](lua_State* L) { return SetCursorPos(L); });
  methods.AddRaw("SetHighlightPos", [this](lua_State* L) {
    SetHighlightPos(PositionArgument(L, 1), PositionArgument(L, 2));
    return 0;
  });
  methods.AddRaw("ClearHighlight", [this](lua_State* L) {
    ClearHighlight(lua_toboolean(L, 1) != 0);
    return 0;
  });
  methods.AddRaw("HasText", [this](lua_State* L) {
    lua_pushboolean(L, HasText() ? 1 : 0);
    return 1;
  });
  methods.AddRaw("InsertText", [this](lua_State* L) {
    InsertText(lua_binding::ReadText(L, 1), lua_toboolean(L, 2) != 0);
    return 0;
  });
  methods.AddRaw("AppendText", [this](lua_State* L) {
    AppendText(lua_binding::ReadText(L, 1));
    return 0;
  });
  // The text methods' GetText again, for the box's own entry in the script
  // reference (the same override answers).
  methods.Bind("GetText", this, &VSpriteTextEdit::GetText);
  methods.AddRaw("GetTopLine", [this](lua_State* L) {
    lua_pushnumber(L, mTopLine);
    return 1;
  });
  methods.AddRaw("GetNumLines", [this](lua_State* L) {
    lua_pushnumber(L, GetNumLines());
    return 1;
  });
}
