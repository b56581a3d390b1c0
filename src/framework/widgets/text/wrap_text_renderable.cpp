// The twenty text methods that a text widget adds to its Lua method table.
// They carry their object, so scripts call them with a dot; none checks its
// arguments: a missing or wrong one reads as "", 0 or false, and a missing
// colour as opaque black. Setters return nothing, getters one number or text.
#include "framework/core/binding/lua_binding.h"
#include "framework/core/binding/lua_composite_values.h"
#include "framework/widgets/text/text_renderable.h"

namespace {

// Pushes a copy of the argument for LuaPopColor to take, so the arguments stay at their own
// indexes. SetOutline relies on this: it reads the colour and the size in one argument list, whose
// evaluation order C++ leaves open, so a shifted stack could make index 2 name another value.
TColorF ReadColour(lua_State* L, int index) {
  lua_pushvalue(L, index);
  const TLuaColor c = LuaPopColor(L, TLuaColor{0.0f, 0.0f, 0.0f, 1.0f});
  return {c.r, c.g, c.b, c.a};
}

}  // namespace

namespace {

// For the script reference.
constexpr VLuaDoc kTextDocs[] = {
    {"SetText", "(text: string) -> nothing",
     "Shows the text (its own markup kept) in the widget's font, size, colour and style."},
    {"RawSetText", "(text: string) -> nothing",
     "Hands the text to the text sprite as it is, without the widget's font and style markup."},
    {"SetLabel", "(label: string) -> nothing",
     "Shows the string table's text for the label, looked up again on a language change; "
     "\"#text\" shows text literally."},
    {"SetColor", "(colour: colour) -> nothing",
     "Sets the text's colour (opaque black for a non-table)."},
    {"SetOutline", "(colour: colour, size: integer) -> nothing",
     "Outlines the letters in the colour, size pixels wide."},
    {"SetFont", "(font: string) -> nothing",
     "Sets the font by its file (\"fonts/x.mvec\"); one that cannot be read gives "
     "fonts/default.mvec, \"__DEFAULT\" the built-in font."},
    {"SetLineHeight", "(height: integer) -> nothing",
     "Sets the height of a line of text, in pixels."},
    {"SetLinePadding", "(padding: integer) -> nothing",
     "Sets the extra space between lines, in pixels."},
    {"SetItalics", "(on: boolean) -> nothing", "Sets the text in italics."},
    {"SetBold", "(on: boolean) -> nothing", "Sets the text in bold."},
    {"SetFlags", "(flags: integer) -> nothing",
     "Sets the alignment in the box: 1 centre across, 2 right, 4 centre down, 8 bottom (5 centres "
     "both ways; 0 top left)."},
    {"GetText", "() -> string",
     "The text as it was set (its own markup kept), without the widget's font and style markup."},
    {"GetTextWidth", "() -> integer",
     "The width of the text's box (not of the text: GetBoundsWidth)."},
    {"GetTextHeight", "() -> integer",
     "The height of the text's box (not of the text: GetBoundsHeight)."},
    {"GetBoundsWidth", "() -> integer", "The width of the laid-out text itself."},
    {"GetBoundsHeight", "() -> integer", "The height of the laid-out text itself."},
    {"SetRenderToTexture", "(on: boolean) -> nothing",
     "Draws the text from an image made once after each change."},
    {"SnapToPixels", "(on: boolean) -> nothing", "Draws the text at whole pixels."},
    {"SetStartLine", "(line: number) -> nothing",
     "Shows the text from that line on (for scrolling)."},
    {"GetLineCount", "() -> integer", "How many lines the laid-out text has."},
};

}  // namespace

// Every entry holds a bare pointer to this object, so the table's functions must not be called
// once the object is gone. The virtual ones (SetText, SetLineHeight, SetFlags, GetText) are bound
// through base member pointers, which still dispatch to a widget's override. Widgets call this
// from their own RegisterLuaMethods, after the sprite's methods and before the ones they add.
void ITextRenderable::RegisterLuaMethods(VLuaMethodTable& methods) {
  // Kept in a named local so that it lives until the last registration below; an unnamed result
  // would be destroyed at the end of this statement.
  const auto docs = methods.Document(kTextDocs);
  methods.Bind("SetText", this, &ITextRenderable::SetText);
  // After SetText("a") and RawSetText("b") the sprite holds "b", while the base GetText still
  // answers "a".
  methods.Bind("RawSetText", this, &ITextRenderable::RawSetText);
  methods.Bind("SetLabel", this, &ITextRenderable::SetLabel);
  // The colour comes as a table, so this entry takes the Lua state and reads it through
  // ReadColour. The returned 0 is the number of results handed to Lua.
  methods.AddRaw("SetColor", [this](lua_State* L) {
    SetColor(ReadColour(L, 1));
    return 0;
  });
  methods.AddRaw("SetOutline", [this](lua_State* L) {
    SetOutline(ReadColour(L, 1), lua_binding::ReadInt(L, 2));
    return 0;
  });
  methods.Bind("SetFont", this, &ITextRenderable::SetFont);
  methods.Bind("SetLineHeight", this, &ITextRenderable::SetLineHeight);
  methods.Bind("SetLinePadding", this, &ITextRenderable::SetLinePadding);
  methods.Bind("SetItalics", this, &ITextRenderable::SetItalics);
  methods.Bind("SetBold", this, &ITextRenderable::SetBold);
  // The bits add up: 9 is 1 + 8, centred across at the bottom. 3 and 12 each set both bits of one
  // axis, which TextAlign rules out.
  methods.Bind("SetFlags", this, &ITextRenderable::SetFlags);
  methods.Bind("GetText", this, &ITextRenderable::GetText);
  // Answers the stored box size, 50 until one is set, so a longer text does not change it.
  methods.Bind("GetTextWidth", this, &ITextRenderable::GetTextWidth);
  methods.Bind("GetTextHeight", this, &ITextRenderable::GetTextHeight);
  methods.Bind("GetBoundsWidth", this, &ITextRenderable::GetBoundsWidth);
  methods.Bind("GetBoundsHeight", this, &ITextRenderable::GetBoundsHeight);
  methods.Bind("SetRenderToTexture", this, &ITextRenderable::SetRenderToTexture);
  methods.Bind("SnapToPixels", this, &ITextRenderable::SnapToPixels);
  // lua_tonumber gives 0 for what is no number, which starts at the first line; a fraction is
  // kept, so 2.5 arrives as 2.5.
  methods.AddRaw("SetStartLine", [this](lua_State* L) {
    SetStartLine(static_cast<float>(lua_tonumber(L, 1)));
    return 0;
  });
  methods.Bind("GetLineCount", this, &ITextRenderable::GetLineCount);
}
