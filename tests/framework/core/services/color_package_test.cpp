/*
 * Checks the colour conversions first as plain C++ functions, at points that can be worked out by
 * hand, and then through the Lua table "color" and the global constructors that OpenColorPackage
 * adds to a state. The script tests leave their results in globals, which the C++ side compares as
 * text. The last test uses a whole game state to load and unload the package and to pass a colour
 * through the value store.
 */
#include "framework/core/services/color_package.h"

#include "../framework_fixture.h"
#include "../state_fixture.h"
#include "framework/core/binding/lua_composite_values.h"
#include "framework/core/services/color_conversion.h"

TEST(ColorConversion, ConversionsAtKnownPoints) {
  // Hue is a fraction of a full turn, so 0 is red, and full saturation at lightness 0.5 gives it
  // pure. Alpha is handed through as given.
  TColorRGBA c = RGBFromHSL(0, 1, 0.5f, 0);
  EXPECT_NEAR(c.r, 1, 1e-6f);
  EXPECT_NEAR(c.g, 0, 1e-6f);
  EXPECT_NEAR(c.b, 0, 1e-6f);
  EXPECT_EQ(c.a, 0);
  // A twelfth of a turn is 30 degrees, halfway from red to yellow, hence green at 0.5.
  c = RGBFromHSL(1.0f / 12, 1, 0.5f, 1);
  EXPECT_FLOAT_EQ(c.g, 0.5f);
  EXPECT_FLOAT_EQ(c.a, 1);
  // White has no hue of its own; both hue and saturation are expected as 0.
  const TColorTriple white = HSLFromRGB({1, 1, 1, 1});
  EXPECT_FLOAT_EQ(white.x, 0);
  EXPECT_FLOAT_EQ(white.y, 0);
  EXPECT_FLOAT_EQ(white.z, 1);
  // A hue below 0 gives all zeros, even for the alpha passed as 1, while a hue of exactly 1 wraps
  // round to red.
  c = RGBFromHSV(-0.1f, 1, 1, 1);
  EXPECT_EQ(c.r + c.g + c.b + c.a, 0);
  c = RGBFromHSV(1, 1, 1, 1);
  EXPECT_FLOAT_EQ(c.r, 1);
  EXPECT_FLOAT_EQ(c.g, 0);
  // HSV and HSL round trips of an orange.
  const TColorTriple hsv = HSVFromRGB({1, 0.5f, 0, 1});
  c = RGBFromHSV(hsv.x, hsv.y, hsv.z, 1);
  EXPECT_NEAR(c.g, 0.5f, 1e-5f);
  const TColorTriple hsl = HSLFromRGB({0.2f, 0.4f, 0.9f, 1});
  c = RGBFromHSL(hsl.x, hsl.y, hsl.z, 1);
  EXPECT_NEAR(c.r, 0.2f, 1e-5f);
  EXPECT_NEAR(c.b, 0.9f, 1e-5f);
}

TEST(ColorConversion, HexTextLimitsEachByte) {
  EXPECT_EQ(RGBToHex(255, 128, 0), "FF8000");
  // 300 is limited to FF, -1 comes out as FF too and not as 00, and 15.9 loses its fraction and
  // gives 0F. Not-a-number and 1e300 also end as FF.
  EXPECT_EQ(RGBToHex(300, -1, 15.9), "FFFF0F");
  EXPECT_EQ(RGBToHex(0.0 / 0.0, 1e300, 0), "FFFF00");
}

class ColorPackageTest : public FrameworkTest {};

TEST_F(ColorPackageTest, ScriptsSeeTheTableAndTheConstructors) {
  LuaWorld world;
  lua_State* L = world.get();
  OpenColorPackage(L);
  // Without a fourth argument RGBFromHSL leaves alpha at 0, whereas Color and FColor fill in 1.
  // Color scales from 0-255 down to 0-1, FColor takes 0-1 directly, and their arrays have no named
  // fields, so k.r is nil.
  EXPECT_EQ(Run(L, R"(
    local c = color.RGBFromHSL(0, 1, 0.5)
    r, g, b, a = c.r, c.g, c.b, c.a
    local h = color.HSLFromRGB({r = 1, g = 1, b = 1})
    hsl = h.x .. "," .. h.y .. "," .. h.z
    hex = color.RGBToHex(255, 128, 0)
    local k = Color(255, 0, 0)
    ctor = k[1] .. "," .. k[2] .. "," .. k[3] .. "," .. k[4] .. "," .. tostring(k.r)
    local f = FColor(1, 0, 0)
    fctor = f[1] .. "," .. f[4]
  )"), "");
  EXPECT_EQ(Global(L, "r"), "1");
  EXPECT_EQ(Global(L, "a"), "0");
  EXPECT_EQ(Global(L, "hsl"), "0,0,1");
  EXPECT_EQ(Global(L, "hex"), "FF8000");
  EXPECT_EQ(Global(L, "ctor"), "1,0,0,1,nil");
  EXPECT_EQ(Global(L, "fctor"), "1,1");
}

// Colours made by the package are read by the engine's colour readers, which
// take entries 1-4, and the package reads the arrays Color and FColor make.
TEST_F(ColorPackageTest, ResultsAndArgumentsAreColourArrays) {
  LuaWorld world;
  lua_State* L = world.get();
  OpenColorPackage(L);
  ASSERT_EQ(Run(L, "c = color.RGBFromHSL(0, 1, 0.5, 1)"), "");
  lua_getglobal(L, "c");
  const TLuaColor c = LuaPopColor(L, {});
  EXPECT_FLOAT_EQ(c.r, 1);
  EXPECT_FLOAT_EQ(c.g, 0);
  EXPECT_FLOAT_EQ(c.a, 1);
  ASSERT_EQ(Run(L, R"(
    local h = color.HSLFromRGB(Color(255, 0, 0))
    hsl = h[1] .. "," .. h[2] .. "," .. h[3] .. "," .. h.z
    local v = color.HSVFromRGB(FColor(0, 0, 0.5))
    hsv = v.x .. "," .. v.y .. "," .. v.z
  )"),
            "");
  EXPECT_EQ(Global(L, "hsl"), "0,1,0.5,0.5");
  // Blue lies at two thirds of a turn; the odd digits are that fraction in single precision,
  // printed by Lua as a double.
  EXPECT_EQ(Global(L, "hsv"), "0.66666668653488,1,0.5");
}

using ColorPackageGameTest = StateTest;

TEST_F(ColorPackageGameTest, LoadsAgainAfterUnloadAndFeedsValues) {
  // Comparing with rawequal shows that the second load makes a new table and does not bring back
  // the first.
  ASSERT_EQ(Run(L(), "package.load('color'); first = color\n"
                     "package.unload('color'); gone = color\n"
                     "package.load('color'); again = color ~= nil and not rawequal(first, color)"),
            "");
  EXPECT_EQ(Global(L(), "gone"), "nil");
  EXPECT_EQ(Global(L(), "again"), "true");
  EXPECT_EQ(Eval("(function() value.SetColor('tint', color.RGBFromHSL(0, 1, 0.5, 1)) "
                 "local c = value.GetColor('tint') return c[1] .. ',' .. c[2] .. ',' .. c[4] end)()"),
            "1,0,1");
}
