#include "framework/core/binding/lua_table_text.h"

#include <string>

#include "../framework_fixture.h"
#include "support/decimal_comma_locale.h"

namespace {

class LuaTableTextTest : public FrameworkTest {
 protected:
  lua_State* L() const { return mWorld.get(); }

  // Runs the Lua text, which leaves global t; writes t and pops it.
  std::string WriteGlobal(const std::string& setup, bool pretty = false, bool noFilter = false,
                          int precision = 2) {
    EXPECT_EQ(Run(L(), setup), "");
    lua_getglobal(L(), "t");
    const int top = lua_gettop(L());
    std::string text = LuaValueToText(L(), "t", pretty, noFilter, 0, precision).CStr();
    EXPECT_EQ(lua_gettop(L()), top);
    lua_settop(L(), 0);
    return text;
  }

  // Runs the Lua text, which leaves global t; answers t's stored form.
  std::string StoreGlobal(const std::string& setup) {
    EXPECT_EQ(Run(L(), setup), "");
    lua_getglobal(L(), "t");
    const int top = lua_gettop(L());
    TString text;
    EXPECT_TRUE(LuaValueToStoredText(L(), 1 << 20, &text));
    EXPECT_EQ(lua_gettop(L()), top);
    lua_settop(L(), 0);
    return text.CStr();
  }

  // Reads text into global r; answers whether it was read.
  bool ReadToGlobal(const std::string& text) {
    const int top = lua_gettop(L());
    if (!LuaTextToTable(L(), text.c_str(), text.size())) {
      EXPECT_EQ(lua_gettop(L()), top);
      return false;
    }
    EXPECT_EQ(lua_gettop(L()), top + 1);
    lua_setglobal(L(), "r");
    return true;
  }

  std::string Eval(const std::string& expression) {
    EXPECT_EQ(Run(L(), "out = tostring(" + expression + ")"), "");
    return Global(L(), "out");
  }

  LuaWorld mWorld;
};

}  // namespace

TEST_F(LuaTableTextTest, CompactAndPrettyShapes) {
  const std::string setup = R"(t = {1, 2.5}; t.b = {c = true})";
  EXPECT_EQ(WriteGlobal(setup), "t={1,2.50,b={c=true,},}");
  EXPECT_EQ(WriteGlobal(setup, true), "t = {\n\t1,\n\t2.50,\n\tb = {\n\t\tc=true,\n\t},\n}");
  EXPECT_EQ(WriteGlobal("t = {3, 0.1, -4, 'x'}"), "t={3,0.10,-4,\"x\",}");
  EXPECT_EQ(WriteGlobal("t = {a = 'x', __vlua_metrics = {__vlua_prec = 0}}"), "t={a=\"x\",}");
}

TEST_F(LuaTableTextTest, FunctionAndCallForms) {
  EXPECT_EQ(WriteGlobal("t = {1, __vlua_metrics = {__vlua_func = 'F'}}"), "F{1,};");
  EXPECT_EQ(WriteGlobal("t = {1, '#y', 'x', k = 2, __vlua_metrics = {__vlua_func = 'F', "
                        "__vlua_stdcall = true}}"),
            "F(1,\"y\",x);");
}

TEST_F(LuaTableTextTest, ExcludeListsAndNoFilter) {
  const std::string base = "t = {5, a = 'x', b = 1, __vlua_metrics = {__vlua_exclude = {'a'}";
  EXPECT_EQ(WriteGlobal(base + "}}").find("a="), std::string::npos);
  EXPECT_NE(WriteGlobal(base + "}}").find("5,"), std::string::npos);
  EXPECT_NE(WriteGlobal(base + "}}", false, true).find("a=\"x\""), std::string::npos);
  const std::string inverse = WriteGlobal(base + ", __vlua_inverse = true}}");
  EXPECT_NE(inverse.find("a=\"x\""), std::string::npos);
  EXPECT_EQ(inverse.find("b="), std::string::npos);
}

// An exclude list is read once however many tables share it, and a key is
// looked up in it at once: a long list shared by a long list of tables, or
// a long list over a wide table, is written in time linear in the two, not
// in their product, which would hold the game for hours.
TEST_F(LuaTableTextTest, LongExcludeListsCostNoMoreThanTheirLength) {
  const struct {
    const char* label;
    const char* setup;
    const char* kept;
    size_t times;
  } cases[] = {
      {"a list shared by 50,000 tables",
       "local ex = {} for i = 1, 50000 do ex[i] = 'x' .. i end\n"
       "local m = {__vlua_exclude = ex}\n"
       "t = {} for i = 1, 50000 do t[i] = {x7 = 1, y = 2, __vlua_metrics = m} end",
       "{y=2,}", 50000},
      {"a list of 200,000 keys over as many pairs",
       "local ex = {} for i = 1, 200000 do ex[i] = 'x' .. i end\n"
       "t = {__vlua_metrics = {__vlua_exclude = ex}} for i = 1, 200000 do t['x' .. i] = i end\n"
       "t.y = 2",
       "y=2,", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string text = WriteGlobal(std::string("ex = nil ") + c.setup);
    EXPECT_EQ(text.find("x7="), std::string::npos);
    size_t kept = 0;
    for (size_t at = text.find(c.kept); at != std::string::npos; at = text.find(c.kept, at + 1)) ++kept;
    EXPECT_EQ(kept, c.times);
  }
}

TEST_F(LuaTableTextTest, ReaderBuildsTablesWithoutRunningLua) {
  ASSERT_TRUE(ReadToGlobal(R"({1,2,{3},x=4,y="s",z=true,w="true",k=abc})"));
  EXPECT_EQ(Eval("r[1] + r[2] + r[3][1] + r.x"), "10");
  EXPECT_EQ(Eval("r.y"), "s");
  EXPECT_EQ(Eval("r.z and r.w"), "true");
  EXPECT_EQ(Eval("r.k"), "nil");
  // A number key outside the sequence from 1 keeps its place: the stored
  // form writes it with its key.
  ASSERT_TRUE(ReadToGlobal(StoreGlobal("t = {[5] = 'v'}")));
  EXPECT_EQ(Eval("r[5]"), "v");
  EXPECT_EQ(Eval("r[1]"), "nil");
}

// The stored form keeps every key and every number: read back, or run as
// Lua, it is the table it was (a saved table value comes back as saved).
// Whatever the bookkeeping asks of the shown form (decimals, a function or
// call around it, long strings) does not apply; its exclude list does.
TEST_F(LuaTableTextTest, TheStoredFormReadsBackAsTheTableItWas) {
  ASSERT_EQ(Run(L(), R"(
    function same(a, b)
      if type(a) ~= type(b) then return false end
      if type(a) ~= 'table' then return a == b or (a ~= a and b ~= b) end
      for k, v in pairs(a) do if k ~= '__vlua_metrics' and not same(v, b[k]) then return false end end
      for k, v in pairs(b) do if a[k] == nil then return false end end
      return true
    end)"),
            "");
  const struct {
    const char* label;
    const char* table;
  } cases[] = {
      {"keys outside the sequence and fractions",
       "{stars = {[1] = 3, [2] = 2, [5] = 1}, speed = 0.005, best = 83.125}"},
      {"a sequence with holes, a table at a number key, true and false keys",
       "{'a', 'b', nil, 'd', [7] = {x = 1, [2] = {y = 2}}, [0] = 0, [-3] = -3, [2.5] = 'half', "
       "[true] = {1}, [false] = 'no'}"},
      {"numbers past single precision",
       "{t = 1700000001, big = 9007199254740992, bigger = 1e300, tiny = 5e-324, third = 1/3, "
       "[1099511627777] = 'k', up = 1/0, down = -1/0, zero = -0.0}"},
      {"the shown form's bookkeeping does not apply",
       "{1.25, 'x', __vlua_metrics = {__vlua_prec = 0, __vlua_func = 'F', __vlua_stdcall = true, "
       "__vlua_lstr = true}}"},
      {"strings stay literals", "{q = 'say \"hi\"', [1] = 'end }', [3] = 'a\\0b'}"},
      {"strings that read like booleans and keys the language keeps",
       "{yes = 'true', no = 'false', t = true, ['end'] = 'true', ['true'] = 1, ['continue'] = 2}"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string text = StoreGlobal(std::string("t = ") + c.table);
    ASSERT_TRUE(ReadToGlobal(text)) << text;
    EXPECT_EQ(Eval("same(t, r)"), "true") << text;
    ASSERT_EQ(Run(L(), "back = " + text), "") << text;
    EXPECT_EQ(Eval("same(t, back)"), "true") << text;
  }
  EXPECT_EQ(
      StoreGlobal("t = {5, a = 'x', b = 1, __vlua_metrics = {__vlua_exclude = {'a'}}}").find("a="),
      std::string::npos);
  EXPECT_EQ(StoreGlobal("t = {[1] = 3, [2] = 2, [5] = 1}"), "{3,2,[5]=1,}");
  // What no text keeps is left out (never an empty string in its place,
  // nor every table key as one key ""), counted, and the first named; so
  // is a table inside itself.
  ASSERT_EQ(Run(L(), "t = {n = 1, f = print, [{}] = 2, [print] = 3, sub = {co = "
                     "coroutine.create(function() end)}}; t.sub.up = t"),
            "");
  lua_getglobal(L(), "t");
  TString text;
  StoredTextLeftOut leftOut;
  ASSERT_TRUE(LuaValueToStoredText(L(), 1 << 20, &text, &leftOut));
  lua_settop(L(), 0);
  EXPECT_EQ(leftOut.count, 5u);
  EXPECT_FALSE(leftOut.first.empty());
  ASSERT_TRUE(ReadToGlobal(text.CStr())) << text.CStr();
  EXPECT_EQ(Eval("r.n .. type(r.sub) .. tostring(r.f) .. tostring(r[''])"), "1tablenilnil");
  // The shown form keeps its decimals.
  EXPECT_EQ(WriteGlobal("t = {speed = 0.005}"), "t={speed=0.00,}");
}

// Both forms are read back, as Lua and by the reader, as the numbers they
// were, also after a script has set a locale whose decimal point is a comma.
TEST_F(LuaTableTextTest, BothFormsReadBackWhereTheLocaleHasADecimalComma) {
  const test_support::DecimalCommaLocale comma;
  if (comma.Name() == nullptr) GTEST_SKIP() << comma.kMissing;
  const std::string shown = WriteGlobal("t = {1, 2.5, {-0.75}}");
  EXPECT_EQ(shown, "t={1,2.50,{-0.75,},}");
  ASSERT_EQ(Run(L(), shown), "");
  EXPECT_EQ(Eval("t[2] .. ' ' .. t[3][1]"), "2.5 -0.75");
  ASSERT_TRUE(ReadToGlobal(shown.substr(2)));
  EXPECT_EQ(Eval("r[2] .. ' ' .. r[3][1]"), "2.5 -0.75");
  const std::string stored = StoreGlobal("t = {0.1, 2.5e-3}");
  ASSERT_TRUE(ReadToGlobal(stored)) << stored;
  EXPECT_EQ(Eval("r[1] == 0.1 and r[2] == 2.5e-3"), "true") << stored;
}

// Text in the compact form saved before the stored form reads as it always
// did: values without keys by their place, fractions at single precision.
TEST_F(LuaTableTextTest, TextSavedInTheShownFormReadsAsItAlwaysDid) {
  ASSERT_TRUE(ReadToGlobal("{stars={3,2,1,},speed=0,best=83.12,big=100000002004087734272,}"));
  EXPECT_EQ(Eval("r.stars[3] .. ' ' .. tostring(r.stars[5])"), "1 nil");
  EXPECT_EQ(Eval("r.speed"), "0");
  EXPECT_EQ(Eval("r.best"), "83.120002746582");
  EXPECT_EQ(Eval("r.big == 1e20"), "false");
  EXPECT_EQ(Eval("r.big"), "1.0000000200409e+20");
}

TEST_F(LuaTableTextTest, MalformedTextIsRejected) {
  for (const char* text : {"{1,2", "{\"k\"=1}", "{a={1}", "{1,2,{3}"}) {
    EXPECT_FALSE(ReadToGlobal(text)) << text;
  }
  // Numbers that are not plain decimals are dropped, not read; a decimal
  // past the range is an infinity, as Lua reads it.
  ASSERT_TRUE(ReadToGlobal("{a=-inf,b=0x10,c=nan,d=-1e999,e=-2.5,[x]=1,[1e999]={2}}"));
  EXPECT_EQ(Eval("r.a"), "nil");
  EXPECT_EQ(Eval("r.c"), "nil");
  EXPECT_EQ(Eval("r.d == -1/0"), "true");
  EXPECT_EQ(Eval("r.e"), "-2.5");
  EXPECT_EQ(Eval("r.x"), "nil");
  EXPECT_EQ(Eval("r[1/0][1]"), "2");
}

TEST_F(LuaTableTextTest, StringsAndKeysRoundTripAndNeverRunAsCode) {
  const std::string setup = R"(
    t = {q = 'say "hi"\\', nl = 'a\nb', code = '"} marker = nil --',
         ['odd key'] = 1, ['x"]=1,y=["'] = 'v', nul = 'a\0b', [1] = '\1\0012', ['end'] = 2}
  )";
  const std::string text = WriteGlobal(setup);
  // Run as Lua, the text rebuilds the same table and runs nothing else.
  ASSERT_EQ(Run(L(), "marker = 1 local " + text + " back = t"), "");
  EXPECT_EQ(Eval("back.q"), "say \"hi\"\\");
  EXPECT_EQ(Eval("back.code == '\"} marker = nil --' and marker == 1"), "true");
  EXPECT_EQ(Eval("back['x\"]=1,y=[\"']"), "v");
  EXPECT_EQ(Eval("back.nul == 'a\\0b'"), "true");
  EXPECT_EQ(Eval("back['end']"), "2");
  // Read back without Lua, the strings are the same too.
  ASSERT_TRUE(ReadToGlobal(text));
  EXPECT_EQ(Eval("r.q"), "say \"hi\"\\");
  EXPECT_EQ(Eval("r.nl == 'a\\nb'"), "true");
  EXPECT_EQ(Eval("r.code == '\"} marker = nil --'"), "true");
  EXPECT_EQ(Eval("r['odd key']"), "1");
  EXPECT_EQ(Eval("r['x\"]=1,y=[\"']"), "v");
  EXPECT_EQ(Eval("r.nul == 'a\\0b'"), "true");
  EXPECT_EQ(Eval("r[1] == '\\1\\0012'"), "true");
}

TEST_F(LuaTableTextTest, CyclesHugeAndNotANumberValuesStayBounded) {
  const std::string text =
      WriteGlobal("t = {a = 1, big = 1e20, nan = 0/0, inf = 1/0}; t.self = t; t.c = {up = t}",
                  false, false, 1000000);
  EXPECT_EQ(text.find("self"), std::string::npos);
  EXPECT_NE(text.find("c={}"), std::string::npos);
  EXPECT_NE(text.find("nan=0"), std::string::npos);
  EXPECT_NE(text.find("big=100000002004087734272"), std::string::npos);
  ASSERT_TRUE(ReadToGlobal(text));
  EXPECT_EQ(Eval("r.a"), "1");
}

// Tables nested however deep are written and read back whole: neither the
// writer nor the reader goes deeper on the native stack for a deeper table.
TEST_F(LuaTableTextTest, TablesNestedHoweverDeepAreWrittenAndReadWhole) {
  for (const int levels : {201, 5000, 200000}) {
    SCOPED_TRACE(levels);
    const std::string count = std::to_string(levels);
    const std::string text = WriteGlobal("t = {v = 1}; local l = t\n"
                                         "for i = 2, " + count + " do l.next = {v = i}; l = l.next end");
    ASSERT_TRUE(ReadToGlobal(text));
    EXPECT_EQ(Eval("(function() local n, t = 0, r; while t do n = n + 1; last = t.v; t = t.next end; "
                   "return n .. ' ' .. last end)()"),
              count + " " + count);
  }
  ASSERT_TRUE(ReadToGlobal(std::string(10000, '{') + std::string(10000, '}')));
  EXPECT_EQ(Eval("(function() local n, t = 0, r; while t do n = n + 1; t = t[1] end; return n end)()"),
            "10000");
  EXPECT_FALSE(ReadToGlobal(std::string(10000, '{') + std::string(9999, '}')));
}

// A table held at several places is written whole at each, so the text of
// one held twice at every level doubles with each level: the writer gives
// up on a text longer than its bound instead of writing without end.
TEST_F(LuaTableTextTest, TheWriterGivesUpOnATextLongerThanItsBound) {
  ASSERT_EQ(Run(L(), "t = {leaf = 1} for i = 1, 40 do t = {t, t} end\n"
                     "small = {leaf = 1} for i = 1, 3 do small = {small, small} end"),
            "");
  const struct {
    const char* global;
    size_t bound;
    bool whole;
  } cases[] = {{"t", 1 << 20, false},
               {"small", 1 << 20, true},
               {"small", 60, false},
               {"small", 200, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.global) + " within " + std::to_string(c.bound));
    lua_getglobal(L(), c.global);
    TString text("left over");
    EXPECT_EQ(LuaValueToBoundedText(L(), "", false, false, 0, 2, c.bound, &text), c.whole);
    EXPECT_EQ(lua_gettop(L()), 1);
    lua_settop(L(), 0);
    if (c.whole) {
      EXPECT_STREQ(text.CStr(), "{{{{leaf=1,},{leaf=1,},},{{leaf=1,},{leaf=1,},},},{{{leaf=1,},{leaf=1,},},{{leaf=1,},{leaf=1,},},},}");
    } else {
      EXPECT_TRUE(text.IsEmpty());
    }
  }
  lua_getglobal(L(), "t");
  EXPECT_TRUE(LuaValueToText(L(), "t", false, false, 0, 2).IsEmpty());
  lua_settop(L(), 0);
  EXPECT_NE(LogText().find("A table's text is not made: it is too long"), std::string::npos);
}

TEST_F(LuaTableTextTest, DisplayTextOfOnePair) {
  lua_pushstring(L(), "k");
  lua_pushstring(L(), "v]]");
  bool numberKey = true;
  EXPECT_STREQ(LuaValueToDisplayText(L(), 2, true, &numberKey).CStr(), "k=\"v]]\"");
  EXPECT_FALSE(numberKey);
  lua_settop(L(), 0);
  lua_pushnumber(L(), 1);
  lua_pushstring(L(), "plain");
  EXPECT_STREQ(LuaValueToDisplayText(L(), 2, true, &numberKey).CStr(), "[[plain]]");
  EXPECT_TRUE(numberKey);
  lua_settop(L(), 0);
}
