/*
 * Checks how a text label turns its settings into markup, layout, a rendered texture and draw
 * parameters. A test builds labels on the scene context of the widget fixture, mostly by reading a
 * Lua description table, and then compares the text's own getters with what reached its sprite.
 * Rendering to a texture is deferred, so those tests run the task list by hand before they look at
 * pixels. Further tests cover shrinking text to its box, calls made from Lua, and measuring a
 * description without a label object.
 */
#include "framework/widgets/text/text_renderable.h"

#include <gtest/gtest.h>

#include <string>

#include "../widget_fixture.h"
#include "core/render/sprites/text_sprite.h"
#include "core/render/texture/texture.h"
#include "framework/core/binding/lua_binding.h"
#include "framework/core/binding/lua_table.h"
#include "framework/widgets/text/text_measure.h"

namespace {

// A mix-in that counts its change notifications.
class CountingText : public ITextRenderable {
 public:
  using ITextRenderable::ITextRenderable;
  void OnTextChanged() override { ++changes; }
  int changes = 0;
};

class TextRenderableTest : public WidgetTest {
 protected:
  // A description table made from Lua table text.
  std::shared_ptr<VLuaTable> Table(const std::string& text) {
    // A bare table constructor is not a Lua chunk, so '{w = 120}' is loaded as 'return {w = 120}'
    // and the call leaves its one result on the stack for FromStack.
    const std::string chunk = "return " + text;
    EXPECT_EQ(luaL_loadbuffer(lua.get(), chunk.data(), chunk.size(), "table"), 0);
    lua_call(lua.get(), 0, 1);
    return VLuaTable::FromStack(lua.get());
  }
  // Gives the text with its markup as the sprite holds it, whereas GetText on the label gives the
  // text without the tags.
  std::string SpriteText(ITextRenderable& text) { return text.GetTextSprite()->GetText().CStr(); }

  LuaWorld lua;
};

TEST_F(TextRenderableTest, DescriptionsBecomeMarkupAndSpriteSettings) {
  struct Case {
    const char* description;
    const char* spriteText;
    const char* outlineText;
  };
  // A '#' marks literal text; other labels are looked up, and one without an entry comes out as
  // its own key. Outline channels are clamped to 0..1, scaled by 255 and cut to whole numbers: 0.5
  // gives 127.5 and so 7F, 2 gives FF, -1 gives 00. An outline of size 0 yields no outline text.
  const Case cases[] = {
      {"{label = '#hi'}", "hi", ""},
      {"{bold = true, label = '#hi'}", "<b>hi</b>", ""},
      {"{bold = true, italic = true, label = '#hi'}", "<i><b>hi</b></i>", ""},
      {"{outline = {{1, 0.5, 0, 1}, 2}, label = '#hi'}", "hi", "<outline color='FF7F00' size='2'>hi</outline>"},
      {"{outline = {{1, 0.5, 0, 1}, 0}, label = '#hi'}", "hi", ""},
      {"{outline = {{2, -1, 0.2, 1}, 1}, label = '#hi'}", "hi", "<outline color='FF0033' size='1'>hi</outline>"},
      {"{label = 'greeting'}", "Hello", ""},
      {"{label = 'unknown_label'}", "unknown_label", ""},
  };
  strings.texts["greeting"] = "Hello";
  for (const Case& c : cases) {
    // A new label for each row keeps bold or outline settings of one description from leaking into
    // the next.
    ITextRenderable text(scene);
    text.ReadTextDescription(*Table(c.description));
    EXPECT_EQ(SpriteText(text), c.spriteText) << c.description;
    EXPECT_EQ(std::string(text.GetOutlineText().CStr()), c.outlineText) << c.description;
  }

  ITextRenderable text(scene);
  // The empty shadow table still sets a shadow: black at alpha 0.5 with no offset.
  text.ReadTextDescription(*Table(
      "{font = {'nosuchfont', 24, {1, 0, 0, 1}}, padding = 3, flags = 2, w = 120, h = 30, shadow = {}, snap = false}"));
  EXPECT_EQ(std::string(text.GetFont().CStr()), "nosuchfont");
  EXPECT_EQ(text.GetLineHeight(), 24);
  EXPECT_EQ(text.GetLinePadding(), 3);
  EXPECT_EQ(text.GetColor(), TColorF(1, 0, 0, 1));
  EXPECT_EQ(text.GetTextSprite()->GetFlags(), 2u);
  EXPECT_EQ(text.GetTextSprite()->GetWidth(), 120u);
  EXPECT_EQ(text.GetTextHeight(), 30);
  EXPECT_EQ(text.GetShadowColor(), TColorF(0, 0, 0, 0.5f));
  EXPECT_EQ(text.GetShadowOffset().x, 0.0f);
  // A font that does not exist still lays the text out.
  text.SetText("Some words");
  EXPECT_GT(text.GetBoundsWidth(), 0);
}

TEST_F(TextRenderableTest, SettersActOnlyOnChangesAndRebuildTheMarkup) {
  CountingText text(scene);
  EXPECT_EQ(text.GetTextWidth(), 50);
  EXPECT_EQ(text.GetTextHeight(), 50);
  EXPECT_EQ(text.GetTextSprite()->GetFlags(), 5u);
  text.SetText("word");
  EXPECT_EQ(text.changes, 1);
  // These three calls repeat values already in force, flags 5 and size 50 by 50 being the defaults
  // checked above, so the count must stay at 1.
  text.SetText("word");
  text.SetFlags(5);
  text.SetTextSize(50, 50);
  EXPECT_EQ(text.changes, 1);

  text.SetBold(true);
  EXPECT_EQ(SpriteText(text), "<b>word</b>");
  // The raw text goes to the sprite alone, without the bold tags; the label's own text stays
  // "word".
  text.RawSetText("raw");
  EXPECT_EQ(SpriteText(text), "raw");
  EXPECT_EQ(std::string(text.GetText().CStr()), "word");

  strings.texts["title"] = "First";
  text.SetLabel("title");
  EXPECT_EQ(std::string(text.GetText().CStr()), "First");
  strings.texts["title"] = "Second";
  text.ResetLabel();
  EXPECT_EQ(std::string(text.GetText().CStr()), "Second");
  // SetText ignores an equal text, but ResetLabel notifies even when the lookup gives the same
  // string. The test asks only for an increase, not for an exact number of notifications.
  const int before = text.changes;
  text.ResetLabel();  // the same text is applied again
  EXPECT_GT(text.changes, before);

  // Literal text is not remembered as a label, so the ResetLabel that follows has nothing to look
  // up and must leave the text as it is.
  text.SetLabel("#literal");
  EXPECT_TRUE(text.GetLabel().IsEmpty());
  text.ResetLabel();
  EXPECT_EQ(std::string(text.GetText().CStr()), "literal");
  text.SetLabel("");
  EXPECT_TRUE(text.GetText().IsEmpty());
}

TEST_F(TextRenderableTest, SettingsMadeBeforeTheSpriteExistReachIt) {
  ITextRenderable text;  // no engine services yet
  text.SetFlags(2);
  text.SetTextSize(80, 20);
  text.SetColor(TColorF(0, 1, 0, 1));
  text.SetBold(true);
  text.SetText("late");
  EXPECT_EQ(text.GetTextSprite(), nullptr);
  EXPECT_EQ(text.GetBoundsWidth(), 0);

  // Its context is empty while the setters run and is filled in afterwards, which imitates a label
  // configured before it joins a scene.
  class LateText : public ITextRenderable {
   public:
    std::shared_ptr<VSceneContext> GetTextContext() const override { return context; }
    std::shared_ptr<VSceneContext> context;
  } late;
  late.SetFlags(2);
  late.SetTextSize(80, 20);
  late.SetText("late");
  // No setter runs after this, so the GetTextSprite call below has to create the sprite and hand
  // it the stored flags, width and text.
  late.context = scene;
  ASSERT_NE(late.GetTextSprite(), nullptr);
  EXPECT_EQ(late.GetTextSprite()->GetFlags(), 2u);
  EXPECT_EQ(late.GetTextSprite()->GetWidth(), 80u);
  EXPECT_EQ(SpriteText(late), "late");
}

TEST_F(TextRenderableTest, FitLowersTheLineHeightUntilTheTextFits) {
  ITextRenderable text(scene);
  text.ReadTextDescription(*Table("{fit = true, font = {'', 40}, w = 60, h = 200, label = '#Quite a long line'}"));
  // The configured height is still reported after fitting; the smaller height in use shows only in
  // the sprite's layout.
  EXPECT_EQ(text.GetLineHeight(), 40);
  // Fitting keeps 2 pixels spare in both directions, so a box 60 wide admits bounds of at most 58.
  EXPECT_LE(text.GetBoundsWidth() + 2, 60);
  EXPECT_LE(text.GetBoundsHeight() + 2, 200);
  const int32_t fitted = text.GetBoundsHeight();

  ITextRenderable unfitted(scene);
  unfitted.ReadTextDescription(*Table("{font = {'', 40}, w = 60, h = 200, label = '#Quite a long line'}"));
  EXPECT_GT(unfitted.GetBoundsHeight(), fitted);

  // A new text starts again from the configured height.
  text.SetTextSize(1000, 1000);
  text.SetText("Short");
  // The reference is the same text in the same box at height 40 without fitting. Had the search
  // begun at the height left by the long text, "Short" would come out smaller than this.
  EXPECT_EQ(text.GetBoundsHeight(), [&] {
    ITextRenderable plain(scene);
    plain.ReadTextDescription(*Table("{font = {'', 40}, w = 1000, h = 1000, label = '#Short'}"));
    return plain.GetBoundsHeight();
  }());

  // Checked first so that the message found afterwards can only come from the empty box.
  EXPECT_FALSE(Logged(ITextRenderable::kAutoFitZeroMessage));
  text.SetTextSize(0, 0);
  EXPECT_TRUE(Logged(ITextRenderable::kAutoFitZeroMessage));
}

// The fitted height is the largest at or below the configured one at which
// the text fits, found as quickly for a script's absurd size as for a
// normal one.
TEST_F(TextRenderableTest, FitFindsTheLargestHeightThatFitsFromAnySize) {
  // Reads the size from the layout because GetLineHeight would return the configured height.
  auto fitted = [&](const std::string& keys) {
    ITextRenderable text(scene);
    text.ReadTextDescription(*Table("{fit = true, label = '#Quite a long line', " + keys + "}"));
    return text.GetTextSprite()->Layout().GetFontSize();
  };
  // The answer must not depend on where the search starts: 40 and 300 both end at 36 in the same
  // box. The two extreme rows take their expected value from a modest start. Stepping down by one
  // from 1e9 would need almost a billion layouts, and 2147483647 is the int32_t maximum, where
  // adding even 1 would overflow.
  const struct {
    const char* name;
    std::string keys;
    int32_t expected;
  } cases[] = {
      {"fits as configured", "font = {'', 12}, w = 1000, h = 1000", 12},
      {"a few steps down", "font = {'', 40}, w = 60, h = 200", 36},
      {"many steps down", "font = {'', 300}, w = 60, h = 200", 36},
      {"from a huge size", "font = {'', 1e9}, w = 60, h = 200", fitted("font = {'', 40}, w = 60, h = 200")},
      {"from the largest size", "font = {'', 2147483647}, w = 300, h = 30",
       fitted("font = {'', 60}, w = 300, h = 30")},
  };
  for (const auto& c : cases) EXPECT_EQ(fitted(c.keys), c.expected) << c.name;
  EXPECT_FALSE(Logged(ITextRenderable::kAutoFitZeroMessage));
  // Nothing fits a box without room: the search ends at 0 and says so.
  EXPECT_EQ(fitted("font = {'', 1e9}, w = 0, h = 0"), 0);
  EXPECT_TRUE(Logged(ITextRenderable::kAutoFitZeroMessage));
}

TEST_F(TextRenderableTest, RenderToTextureRendersOncePerPassAndAfterAReset) {
  ITextRenderable text(scene);
  text.ReadTextDescription(*Table("{font = {'', 20, {1, 1, 1, 1}}, w = 200, h = 60, label = '#Ink'}"));
  text.SetRenderToTexture(true);
  text.SetText("Ink!");
  text.SetColor(TColorF(1, 1, 0, 1));
  // The changes above only queue work; the texture does not exist until the task list runs.
  EXPECT_TRUE(text.IsRenderPending());
  EXPECT_EQ(text.GetRenderTexture(), nullptr);
  RunTasks();
  EXPECT_FALSE(text.IsRenderPending());
  ASSERT_NE(text.GetRenderTexture(), nullptr);
  TTexture& texture = *text.GetRenderTexture();
  // The texture is 2 pixels larger than the text bounds each way, and the anchor is its middle:
  // bounds 38 wide give a texture 40 wide and an anchor x of 20.
  EXPECT_EQ(texture.GetWidth(), text.GetBoundsWidth() + 2);
  EXPECT_EQ(texture.GetHeight(), text.GetBoundsHeight() + 2);
  EXPECT_FLOAT_EQ(text.GetTextureAnchor().x, static_cast<float>(texture.GetWidth()) * 0.5f);
  EXPECT_GT(InkedPixels(texture), 0);

  // A display reset: the texture is drawn again from the restore list.
  texture.Fill();
  EXPECT_EQ(InkedPixels(texture), 0);
  // The label has not changed since the wipe, so the ink can only return through the restore list,
  // and into the same texture object.
  RunRestoreTasks();
  EXPECT_GT(InkedPixels(texture), 0);

  // A longer text needs a new texture.
  text.SetText("Much more ink");
  RunTasks();
  ASSERT_NE(text.GetRenderTexture(), nullptr);
  EXPECT_EQ(text.GetRenderTexture()->GetWidth(), text.GetBoundsWidth() + 2);

  // Switched off: the texture goes and the restore task leaves at its next run.
  text.SetText("queued");
  text.SetRenderToTexture(false);
  EXPECT_EQ(text.GetRenderTexture(), nullptr);
  RunTasks();
  EXPECT_EQ(text.GetRenderTexture(), nullptr);
  RunRestoreTasks();
  EXPECT_TRUE(restoreTasks.IsEmpty());
}

TEST_F(TextRenderableTest, AQueuedRenderOutlivingItsTextDoesNothing) {
  {
    ITextRenderable text(scene);
    text.SetRenderToTexture(true);
    EXPECT_TRUE(text.IsRenderPending());
  }
  // The label died at the end of the block with its render still queued, so the task must notice
  // that, touch nothing and leave the list.
  RunTasks();
  EXPECT_TRUE(tasks.IsEmpty());
  // The task list may also go first.
  auto text = std::make_unique<ITextRenderable>(scene);
  text->SetRenderToTexture(true);
  tasks.Clear();
  text.reset();
}

TEST(TextDrawRecordTest, TheDrawRecordCarriesTheWholeDrawingState) {
  VDrawSpec state({30, 40}, {2, 2}, 0.0f);
  state.tint = {0.5f, 0.25f, 1.0f, 0.75f};
  state.blend = 2;
  state.SetFlip(true, false);
  state.SetCenter({6, 7, 0});
  state.SetSourceRect(TRect(1, 2, 30, 40));
  const TSpriteDrawParams params = ITextRenderable::ToSpriteDrawParams(state);
  // Translation sits in the third row of the matrix. With a rotation of 0, the first diagonal
  // element is simply the x scale.
  EXPECT_EQ(params.matrix.m[2][0], 30.0f);
  EXPECT_EQ(params.matrix.m[0][0], 2.0f);
  EXPECT_EQ(params.alpha, 0.75f);
  EXPECT_EQ(params.blendMode, 2);
  // Comparing the whole flag word also proves that no vertical flip or other bit slipped in.
  EXPECT_EQ(params.flags, uint32_t{TSpriteDrawParams::kFlipX | TSpriteDrawParams::kCentre |
                                   TSpriteDrawParams::kSourceRect});
  EXPECT_EQ(params.centre, TVec2(6, 7));
  EXPECT_EQ(params.source, TRect(1, 2, 30, 40));
  // Without them set, neither the centre nor the rectangle is given.
  state.ClearCenter();
  state.ClearSourceRect();
  EXPECT_EQ(ITextRenderable::ToSpriteDrawParams(state).flags, uint32_t{TSpriteDrawParams::kFlipX});
}

TEST_F(TextRenderableTest, LuaMethodsCarryTheirObject) {
  CountingText text(scene);
  lua_State* L = lua.get();
  lua_newtable(L);
  VLuaMethodTable methods(L, lua_gettop(L), 0);
  text.RegisterLuaMethods(methods);
  lua_setglobal(L, "t");
  // The methods are called with a dot, so no self is passed and each must find its object by
  // itself. Odd arguments are deliberate: NaN becomes line height 0, and SetColor without
  // arguments gives opaque black.
  EXPECT_EQ(RunLua(L,
                               "t.SetText('Hello') t.SetLineHeight(0/0) t.SetOutline() t.SetColor() "
                               "t.SetFlags(1) t.SetStartLine(0.5) t.SnapToPixels(false) "
                               "w, h = t.GetTextWidth(), t.GetTextHeight() text = t.GetText() "
                               "lines = t.GetLineCount() bw = t.GetBoundsWidth()"),
            "");
  EXPECT_EQ(LuaGlobal(L, "w"), "50");
  EXPECT_EQ(LuaGlobal(L, "text"), "Hello");
  EXPECT_EQ(text.GetLineHeight(), 0);
  EXPECT_EQ(text.GetColor(), TColorF(0, 0, 0, 1));
  EXPECT_EQ(text.GetFlags(), 1);
  // Drops the method table and forces a collection while the label is still alive, since the label
  // is a local and goes before the Lua state does.
  lua_pushnil(L);
  lua_setglobal(L, "t");
  lua_setgcthreshold(L, 0);
}

TEST_F(TextRenderableTest, TextSizeMeasuresADescriptionWithoutANode) {
  lua_State* L = lua.get();
  VTextMeasure::RegisterLuaGlobal(L, [this] { return scene; });
  EXPECT_EQ(RunLua(L,
                               "sw, sh = GetTextSize({font = {'', 10}, label = '#Measure me'}) "
                               "bw, bh = GetTextSize({font = {'', 30}, label = '#Measure me'}) "
                               "ew, eh = GetTextSize({label = ''})"),
            "");
  // Converted to numbers because as strings "9" would sort after "10".
  EXPECT_LT(std::stod(LuaGlobal(L, "sw")), std::stod(LuaGlobal(L, "bw")));
  EXPECT_LT(std::stod(LuaGlobal(L, "sh")), std::stod(LuaGlobal(L, "bh")));
  EXPECT_EQ(LuaGlobal(L, "ew"), "0");
  // A wrong argument type raises a Lua error, which RunLua returns as text; a substring search
  // allows for a position put in front of the message.
  EXPECT_NE(RunLua(L, "GetTextSize('text')").find("Invalid parameters to GetTextSize(). Expected 'table'"),
            std::string::npos);
}

}  // namespace
