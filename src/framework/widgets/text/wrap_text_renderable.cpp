// The twenty text methods that a text widget adds to its Lua method table.
// They carry their object, so scripts call them with a dot; none checks its
// arguments: a missing or wrong one reads as "", 0 or false, and a missing
// colour as opaque black. Setters return nothing, getters one number or text.
#include "framework/core/binding/lua_binding.h"
#include "framework/core/binding/lua_composite_values.h"
#include "framework/widgets/text/text_renderable.h"

namespace {

TColorF ReadColour(lua_State* L, int index) {
  lua_pushvalue(L, index);
  const TLuaColor c = LuaPopColor(L, TLuaColor{0.0f, 0.0f, 0.0f, 1.0f});
  return {c.r, c.g, c.b, c.a};
}

}  // namespace

void ITextRenderable::RegisterLuaMethods(VLuaMethodTable& methods) {
  methods.Bind("SetText", this, &ITextRenderable::SetText);
  methods.Bind("RawSetText", this, &ITextRenderable::RawSetText);
  methods.Bind("SetLabel", this, &ITextRenderable::SetLabel);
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
  methods.Bind("SetFlags", this, &ITextRenderable::SetFlags);
  methods.Bind("GetText", this, &ITextRenderable::GetText);
  methods.Bind("GetTextWidth", this, &ITextRenderable::GetTextWidth);
  methods.Bind("GetTextHeight", this, &ITextRenderable::GetTextHeight);
  methods.Bind("GetBoundsWidth", this, &ITextRenderable::GetBoundsWidth);
  methods.Bind("GetBoundsHeight", this, &ITextRenderable::GetBoundsHeight);
  methods.Bind("SetRenderToTexture", this, &ITextRenderable::SetRenderToTexture);
  methods.Bind("SnapToPixels", this, &ITextRenderable::SnapToPixels);
  methods.AddRaw("SetStartLine", [this](lua_State* L) {
    SetStartLine(static_cast<float>(lua_tonumber(L, 1)));
    return 0;
  });
  methods.Bind("GetLineCount", this, &ITextRenderable::GetLineCount);
}
