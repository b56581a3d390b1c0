#include "framework/core/values/value_manager.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <iterator>
#include <string>

#include "../state_fixture.h"
#include "core/platform/files/asset_lookup.h"
#include "core/platform/log/content_error.h"
#include "framework/core/values/value_kinds.h"
#include "support/decimal_comma_locale.h"
#include "support/descriptor_limit.h"

namespace {

// A values file in the form games use: one table of declarations handed to
// MakeValues, with a group inside.
constexpr const char* kValuesFile = R"(
MakeValues{
  NumberValue{ name = "speed", value = 5, min = 0, max = 10 },
  NumberValue{ value = 1 },
  StringValue{ name = "title", value = "Hello" },
  BoolValue{ name = "music", value = true },
  ColorValue{ name = "tint", value = { 1, 0.5, 0.25, 1 } },
  ValueGroup{ name = "game",
    NumberValue{ name = "levelsbeat", value = 3, saved = true },
    NumberValue{ name = "actualmoney", value = -12, currency = true, negcolor = { 1, 0, 0, 1 } },
    NumberValue{ name = "score", value = 40, label = "score_label" },
    TableValue{ name = "inventory", saved = true, value = { keys = 2, lamp = true }, exclude = { "lamp" } },
  },
}
)";

class ValueStoreTest : public StateTest {
 protected:
  void SetUp() override {
    StateTest::SetUp();
    strings.texts["localizer_number_tens_format"] = "%d";
    strings.texts["localizer_currency_tens_format"] = "$%d";
  }
  void Declare() {
    Put("assets/scripts/game/values.lua", kValuesFile);
    Values().LoadValueFile("scripts/game/values.lua");
  }
  void MakeUser(const char* name) { State().CreateNewUser(name); }
};

// A number value reads back after a restart as the very number saved: its
// text has the fewest digits that read back as it, whatever the process's
// locale; what earlier saves hold reads as it always did.
class SavedNumberTest : public ValueStoreTest {
 protected:
  void ExpectEveryNumberToComeBack() {
    // Read through a double, the texts of the largest float and of
    // 7.038531e-26f would round to another (an infinity, a neighbour).
    const float numbers[] = {1e-7f,         12.5f,    -0.0f,          0.1f,
                             0.75f,         -2.5e-3f, 16777216.0f,    -123456.0f,
                             3.4028235e38f, 1e-45f,   1.1754942e-38f, 7.038531e-26f};
    const struct {
      const char* stored;
      float read;
    } earlier[] = {
        {"12.500000", 12.5f}, {"-0.750000", -0.75f}, {"0.000000", 0.0f},
        {"12,500000", 12.5f},  // written where a script had set a decimal comma
        {"7", 7.0f},          {"abc", 0.0f},
    };
    MakeUser("ann");
    for (size_t i = 0; i < std::size(numbers); ++i)
      Values().SetNumber(TString::Format("n%zu", i), numbers[i], true);
    TPrefs* prefs = State().GetPrefs();
    EXPECT_STREQ(prefs->GetPref("VALUE_n0", "", 0).CStr(), "1e-07");
    EXPECT_STREQ(prefs->GetPref("VALUE_n1", "", 0).CStr(), "1.25e+01");
    EXPECT_STREQ(prefs->GetPref("VALUE_n2", "", 0).CStr(), "-0");
    // The value's line of Lua text has a "." too.
    const std::string line = Values().FindValue("n1")->ToText().CStr();
    EXPECT_TRUE(line.ends_with(" = VNumberValue( 12.5000 )")) << line;
    for (size_t i = 0; i < std::size(earlier); ++i)
      prefs->SetPref(TString::Format("VALUE_e%zu", i), earlier[i].stored, 0, false);
    prefs->Save();

    Restart();
    const auto load = [this](const TString& name) {
      const std::shared_ptr<VValue> value = Values().FindValue(name, VNumberValue::Create, true);
      value->Load();
      return value->GetNumber(false);
    };
    for (size_t i = 0; i < std::size(numbers); ++i)
      EXPECT_EQ(std::bit_cast<uint32_t>(load(TString::Format("n%zu", i))),
                std::bit_cast<uint32_t>(numbers[i]))
          << numbers[i];
    for (size_t i = 0; i < std::size(earlier); ++i)
      EXPECT_EQ(load(TString::Format("e%zu", i)), earlier[i].read) << earlier[i].stored;
    // A number never stored loads its default as it is.
    const auto unsaved = MakeFloatBlock("VALUE_unsaved", 0.75f, false);
    State().AddBlock(unsaved);
    unsaved->Load();
    EXPECT_EQ(unsaved->GetValue(), 0.75f);
  }
};

}  // namespace

TEST_F(SavedNumberTest, ComesBackAsSaved) { ExpectEveryNumberToComeBack(); }

TEST_F(SavedNumberTest, ComesBackAsSavedWhereNumbersHaveADecimalComma) {
  const test_support::DecimalCommaLocale comma;
  if (comma.Name() == nullptr) GTEST_SKIP() << comma.kMissing;
  ExpectEveryNumberToComeBack();
}

TEST_F(ValueStoreTest, ValuesFileDeclaresReadsClampsAndDisplays) {
  strings.texts["score_label"] = "Score:";
  Declare();
  struct Case {
    const char* expression;
    const char* expected;
  };
  const Case cases[] = {
      {"value.GetInt('speed')", "5"},
      {"value.SetNumber('speed', 20)", "nil"},
      {"value.GetReal('speed')", "10"},             // clamp defaults to on
      {"value.GetReal('speed', 0, false)", "20"},   // held unclamped
      {"value.GetString('title')", "Hello"},
      {"value.GetBool('music')", "true"},
      {"value.GetColor('tint').g", "0.5"},
      {"value.GetColor('missing').a", "1"},
      {"value.GetInt('missing', 7)", "7"},
      {"value.GetTable('missing')", "nil"},
      {"value.GetInt('game.levelsbeat')", "3"},
      {"value.GetString('game.actualmoney')", "<font color='FF0000'>$-12</font>"},
      {"value.GetString('game.score')", "Score:|40||||"},
      {"value.GetTable('game.inventory').keys", "2"},
      {"table.getn(value.GetValuesInGroup('game'))", "4"},
      {"value.GetValuesInGroup('game.', 0)[1] ~= nil", "true"},
      {"table.getn(value.GetValuesInGroup('', -1))", "9"},
      {"value.GetGroupsInGroup('')[1]", "game"},
  };
  for (const Case& c : cases) EXPECT_EQ(Eval(c.expression), c.expected) << c.expression;

  // The undeclared name got a generated one; the value's block key is its path.
  EXPECT_EQ(Eval("string.find(table.concat(value.GetValuesInGroup('', 0), ' '), 'value_%d+') ~= nil"), "true");
  EXPECT_EQ(std::string(Values().FindValue("game.levelsbeat")->BlockName().CStr()), "VALUE_game.levelsbeat");
}

// A values file that does not load, or fails as it runs, is named on
// standard error by its file and line and leaves the script runner's own
// line in the log, whether the game or a script ("value.LoadValueFile")
// runs it.
TEST_F(ValueStoreTest, AFailingValuesFileLeavesTheRunscriptLine) {
  const struct {
    const char* file;
    const char* text;
    const char* logged;
    const char* said;  // standard error begins with it
  } cases[] = {
      {"bad_syntax.lua", "MakeValues{ NumberValue{ name = 'a' }", "Runscript Error: [string \"bad_syntax.lua\"]:1:",
       "bad_syntax.lua:1: "},
      {"bad_run.lua", "MakeValues{}\nerror('no values here')", "Runscript Error: [string \"bad_run.lua\"]:2: no values here",
       "bad_run.lua:2: no values here; the saved values are kept as they are\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    Put(std::string("assets/") + c.file, c.text);
    const size_t before = LogText().size();
    testing::internal::CaptureStderr();
    Values().LoadValueFile(c.file);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(said.rfind(c.said, 0), 0u) << said;
    EXPECT_NE(LogText().find(c.logged, before), std::string::npos) << LogText().substr(before);
  }
  const size_t before = LogText().size();
  testing::internal::CaptureStderr();
  EXPECT_EQ(Run(L(), "value.LoadValueFile('absent_values.lua')"), "");
  testing::internal::GetCapturedStderr();
  EXPECT_NE(LogText().find("Runscript Error: Failed to open script file: absent_values.lua", before),
            std::string::npos);
}

// A value file that cannot be opened (a folder in its place, too many open
// files) or fails (a slip in a game update) leaves its declarations
// missing, and a setter then makes the value afresh from its kind's
// default: in such a run a value made afresh never takes the place of one
// the player has stored, while a value never stored is saved as ever. The
// file is named once on standard error, with the system's reason or the
// script's, and the words say that the saved values are kept. A run whose
// value files ran keeps the rule that a value made afresh is saved.
TEST_F(ValueStoreTest, AValueFileThatFailsNeverCostsTheStoredValues) {
  constexpr const char* kFile = "scripts/game/values.lua";
  constexpr const char* kGood =
      "MakeValues{ ValueGroup{ name = 'demo', NumberValue{ name = 'runs', value = 0, saved = true } } }";
  const struct {
    const char* what;
    const char* text;  // null: the good file stays
    bool folder;       // a folder in the file's place
    bool shortOfDescriptors;
    bool runsValues;   // false: no value file runs at all
    const char* said;  // standard error holds it (empty: says nothing)
    const char* stored;
  } cases[] = {
      {"a folder in its place", nullptr, true, false, true,
       "scripts/game/values.lua: the value file cannot be opened (Is a directory); the saved values "
       "are kept as they are\n",
       "3"},
      {"too many open files", nullptr, false, true, true,
       "scripts/game/values.lua: the value file cannot be opened (Too many open files); the saved "
       "values are kept as they are\n",
       "3"},
      {"fails as it runs", "MakeValues{}\nerror('a slip in the update')", false, false, true,
       "scripts/game/values.lua:2: a slip in the update; the saved values are kept as they are\n", "3"},
      {"does not compile", "MakeValues{ NumberValue{ name = 'runs' }", false, false, true,
       "scripts/game/values.lua:1: ", "3"},
      {"no value file runs", nullptr, false, false, false, "", "1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ForgetContentErrors();  // each case is a run of its own
    std::filesystem::remove_all(mRoot + "/user");
    std::filesystem::remove_all(mRoot + "/assets");
    Restart();
    MakeUser("player");
    Put(std::string("assets/") + kFile, kGood);
    Values().LoadValueFile(kFile);
    ASSERT_EQ(Run(L(), "value.SetNumber('demo.runs', 3, true)"), "");

    Restart();
    if (c.folder) {
      std::filesystem::remove(mRoot + "/assets/" + kFile);
      std::filesystem::create_directories(mRoot + "/assets/" + kFile);
      ClearAssetIndex();
      BuildAssetIndex();
    } else if (c.text != nullptr) {
      Put(std::string("assets/") + kFile, c.text);
    }
    testing::internal::CaptureStderr();
    if (c.shortOfDescriptors) {
      // The folder of the file cannot be listed: the file is not found.
      ClearAssetIndex();
      test_support::DescriptorLimit limit(2);
      IndexAssetFolder("assets", "");
    }
    if (c.runsValues) Values().LoadValueFile(kFile);
    ASSERT_EQ(Run(L(), "gRuns = value.AddToValue('demo.runs', 1, true); value.SetNumber('demo.fresh', 5, true)"),
              "");
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(Global(L(), "gRuns"), "1");  // made afresh
    if (*c.said == '\0') {
      EXPECT_EQ(said, "");
    } else {
      const size_t at = said.find(c.said);
      EXPECT_NE(at, std::string::npos) << said;
      EXPECT_EQ(said.find(kFile, at + 1), std::string::npos) << said;  // once
      EXPECT_NE(said.find("the saved values are kept as they are"), std::string::npos) << said;
    }

    Restart();
    std::filesystem::remove_all(mRoot + "/assets/" + kFile);
    Put(std::string("assets/") + kFile, kGood);
    Values().LoadValueFile(kFile);
    EXPECT_EQ(Eval("value.GetInt('demo.runs')"), c.stored);
    // Never stored before: saved as ever.
    EXPECT_EQ(std::string(State().GetPrefs()->GetPref("VALUE_demo.fresh", "", 0).CStr()), "5");
  }
}

// A value file that failed and then runs whole (as the reload at a change
// of player runs it) has declared its values again: from then on a value
// made afresh is saved as ever. A value made while the file had failed
// stays unsaved for as long as it lives.
TEST_F(ValueStoreTest, AValueFileThatRunsWholeAgainLetsNewValuesBeSaved) {
  constexpr const char* kFile = "scripts/game/values.lua";
  constexpr const char* kGood =
      "MakeValues{ ValueGroup{ name = 'demo', NumberValue{ name = 'runs', value = 0, saved = true } } }";
  const struct {
    const char* what;
    bool clearFirst;  // the reload at a change of player drops every value first
    const char* kept;
  } cases[] = {
      {"run again by a script", false, "3"},
      {"the reload at a change of player", true, "5"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ForgetContentErrors();
    std::filesystem::remove_all(mRoot + "/user");
    Restart();
    MakeUser("player");
    Put(std::string("assets/") + kFile, kGood);
    Values().LoadValueFile(kFile);
    ASSERT_EQ(Run(L(), "value.SetNumber('demo.kept', 3, true); value.SetNumber('demo.fresh', 3, true)"), "");

    Restart();
    Put(std::string("assets/") + kFile, "error('a slip in the update')");
    testing::internal::CaptureStderr();
    Values().LoadValueFile(kFile);
    testing::internal::GetCapturedStderr();
    ASSERT_EQ(Run(L(), "value.SetNumber('demo.kept', 4, true)"), "");  // made while it failed
    Put(std::string("assets/") + kFile, kGood);
    if (c.clearFirst) Values().ClearValues();
    Values().LoadValueFile(kFile);
    ASSERT_EQ(Run(L(), "value.SetNumber('demo.kept', 5, true); value.SetNumber('demo.fresh', 6, true)"), "");
    TPrefs* prefs = State().GetPrefs();
    EXPECT_EQ(std::string(prefs->GetPref("VALUE_demo.fresh", "", 0).CStr()), "6");
    EXPECT_EQ(std::string(prefs->GetPref("VALUE_demo.kept", "", 0).CStr()), c.kept);
  }
}

// A plain script run with "RunScript" that cannot be opened or fails is
// named as a script: no word of value files or of saved values, and the
// values' saving stays as it was.
TEST_F(ValueStoreTest, APlainScriptThatFailsIsNamedAsAScript) {
  constexpr const char* kScript = "scripts/editor/editor_key.lua";
  const struct {
    const char* what;
    const char* text;  // null: a folder in its place
    const char* said;
  } cases[] = {
      {"a folder in its place", nullptr,
       "scripts/editor/editor_key.lua: the script cannot be opened (Is a directory)\n"},
      {"fails as it runs", "local n = 1\nerror('a slip')", "scripts/editor/editor_key.lua:2: a slip\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ForgetContentErrors();
    std::filesystem::remove_all(mRoot + "/user");
    std::filesystem::remove_all(mRoot + "/assets");
    Restart();
    MakeUser("player");
    ASSERT_EQ(Run(L(), "value.SetNumber('fresh', 3, true)"), "");
    Restart();
    if (c.text != nullptr) {
      Put(std::string("assets/") + kScript, c.text);
    } else {
      std::filesystem::create_directories(mRoot + "/assets/" + kScript);
      ClearAssetIndex();
      BuildAssetIndex();
    }
    testing::internal::CaptureStderr();
    ASSERT_EQ(Run(L(), std::string("value.RunScript('") + kScript + "')"), "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.said);
    ASSERT_EQ(Run(L(), "value.SetNumber('fresh', 6, true)"), "");
    EXPECT_EQ(std::string(State().GetPrefs()->GetPref("VALUE_fresh", "", 0).CStr()), "6");
  }
}

TEST_F(ValueStoreTest, ConversionsDefaultsAndArgumentErrors) {
  struct Case {
    const char* expression;
    const char* expected;
  };
  const Case cases[] = {
      {"(function() value.SetNumber('a', 2.7) return value.GetInt('a') end)()", "2"},
      {"(function() value.SetNumber('a', -2.5) return value.GetInt('a') end)()", "-3"},
      {"(function() value.SetNumber('a', -1) return value.GetUint('a') end)()", "4294967295"},
      {"(function() value.SetNumber('n', 0/0) return value.GetInt('n') end)()", "0"},
      {"(function() value.SetNumber('h', 1e300) return value.GetInt('h') end)()", "2147483647"},
      {"value.AddToValue('counter', 2) + value.AddToValue('counter', 3)", "7"},
      {"value.GetReal('grp.new')", "0"},
      {"value.GetString('a', 'fallback')", "-1"},  // a number shows its display text
  };
  for (const Case& c : cases) EXPECT_EQ(Eval(c.expression), c.expected) << c.expression;
  EXPECT_EQ(Eval("value.SetNumber()").find("Not enough arguments to SetNumber") != std::string::npos, true);
  EXPECT_NE(Eval("value.SetNumber('x')").find("Not enough arguments to SetNumber"), std::string::npos);
  EXPECT_NE(Eval("value.GetInt()").find("Not enough arguments to GetInt"), std::string::npos);
  // A setter on a value of another kind leaves it alone.
  EXPECT_EQ(Eval("(function() value.SetString('a', 'text') return value.GetReal('a', 0, false) end)()"), "-1");
  // Reading through missing groups leaves them behind, empty.
  EXPECT_EQ(Eval("value.GetGroupsInGroup('grp')[1]"), "nil");
  EXPECT_EQ(Eval("value.GetGroupsInGroup('')[1]"), "grp");
}

// A text longer than the engine's strings hold (the bound lowered to 4096
// bytes here) handed to any method of the package is the calling script's
// error, naming the method, as it is for every call of the engine: the
// call does not answer nil as if it had done its work. The value keeps what
// it held; a text at the bound is kept.
TEST_F(ValueStoreTest, ATextLongerThanTheEnginesStringsIsTheCallingScriptsError) {
  struct Bound {
    Bound() { TString::SetMaxLengthForTest(4096); }
    ~Bound() { TString::SetMaxLengthForTest(0); }
  } bound;
  ASSERT_EQ(Run(L(), "value.SetString('k', 'held') long = string.rep('a', 4097)"), "");
  const char* const calls[] = {"GetInt",   "GetUint",  "GetReal",   "GetString", "GetBool",
                               "GetColor", "GetTable", "SetNumber", "SetString", "SetBool",
                               "SetColor", "SetTable", "AddToValue"};
  for (const char* call : calls) {
    const std::string name = call;
    EXPECT_EQ(
        Eval("(function() local ok, why = pcall(value." + name + ", long, 1) return why end)()"),
        name + ": a text of 4097 bytes is longer than the engine's strings hold (4096 bytes at "
               "most)")
        << call;
  }
  EXPECT_NE(Eval("(function() local ok, why = pcall(function() value.SetString('k', long) end) "
                 "return why end)()")
                .find(":1: SetString: a text of 4097 bytes"),
            std::string::npos);
  EXPECT_EQ(Eval("value.GetString('k')"), "held");
  // A text at the bound is kept whole.
  EXPECT_EQ(Eval("(function() value.SetString('k', string.rep('b', 4096)) "
                 "return string.len(value.GetString('k')) end)()"),
            "4096");
}

TEST_F(ValueStoreTest, SavedValuesComeBackForTheirUserAfterARestart) {
  MakeUser("ann");
  Declare();
  ASSERT_EQ(Run(L(), "value.SetNumber('game.levelsbeat', 9, true)"), "");
  ASSERT_EQ(Run(L(), "value.GetTable('game.inventory').keys = 5; value.GetTable('game.inventory').lamp = false;"
                     "value.SaveValue('game.inventory')"),
            "");
  ASSERT_EQ(Run(L(), "value.SetNumber('speed', 8, true)"), "");  // not marked saved

  Restart();
  Declare();
  EXPECT_EQ(Eval("value.GetInt('game.levelsbeat')"), "9");
  EXPECT_EQ(Eval("value.GetTable('game.inventory').keys"), "5");
  EXPECT_EQ(Eval("value.GetTable('game.inventory').lamp"), "true");  // excluded from the save
  EXPECT_EQ(Eval("value.GetInt('speed')"), "5");                      // declared, not loaded
  Values().LoadGroup("", true);
  EXPECT_EQ(Eval("value.GetInt('speed')"), "5");  // LoadGroup skips values not marked saved
  Values().LoadValue("speed");
  EXPECT_EQ(Eval("value.GetInt('speed')"), "8");

  // A second user starts from the declarations; the first keeps hers.
  MakeUser("bob");
  Values().ClearValues();
  Declare();
  EXPECT_EQ(Eval("value.GetInt('game.levelsbeat')"), "3");
  State().SetCurrentUser(0);
  Values().ClearValues();
  Declare();
  EXPECT_EQ(Eval("value.GetInt('game.levelsbeat')"), "9");
}

// A table value holding a long string (2 MB, with a quote, a backslash and
// a line break to escape) saves, with SetTable and SaveAllValues, and comes
// back whole after a restart: written in one pass over the text.
TEST_F(ValueStoreTest, ATableValueHoldingALongStringSavesAndComesBackWhole) {
  const auto declare = [this] {
    Put("assets/scripts/game/store.lua",
        "MakeValues{ ValueGroup{ name = 'store', TableValue{ name = 'big', saved = true, value = {} } } }");
    Values().LoadValueFile("scripts/game/store.lua");
  };
  MakeUser("ann");
  declare();
  const std::string repeat = "'a\"\\\\\\n' .. string.rep('z', 2 * 1024 * 1024) .. 'b'";
  ASSERT_EQ(Run(L(), "value.SetTable('store.big', { s = " + repeat + ", n = 1 }, true)\n"
                     "value.SaveAllValues()"),
            "");
  Restart();
  declare();
  EXPECT_EQ(Eval("string.len(value.GetTable('store.big').s or '')"), std::to_string(2 * 1024 * 1024 + 5));
  EXPECT_EQ(Eval("value.GetTable('store.big').s == " + repeat), "true");
}

// A saved table value comes back as it was saved: every key (a number key
// outside the sequence from 1 keeps its place) and every number with its
// digits. One saved before in the older compact form loads as it did.
TEST_F(ValueStoreTest, ATableValueComesBackWithEveryKeyAndNumber) {
  const auto declare = [this] {
    Put("assets/scripts/game/store.lua",
        "MakeValues{ ValueGroup{ name = 'game',\n"
        "  TableValue{ name = 'progress', saved = true,\n"
        "    value = { describe = function() return 'described' end } } } }");
    Values().LoadValueFile("scripts/game/store.lua");
  };
  MakeUser("ann");
  declare();
  // The declared function has no stored text: it is left out, said once,
  // and the declaration's comes back (not an empty string).
  testing::internal::CaptureStderr();
  ASSERT_EQ(Run(L(), "value.SetTable('game.progress', { stars = { [1] = 3, [2] = 2, [5] = 1 }, "
                     "speed = 0.005, best = 83.125, since = 1700000001, answer = 'true', "
                     "off = 'false', describe = value.GetTable('game.progress').describe }, true)\n"
                     "value.SaveValue('game.progress')"),
            "");
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("\"VALUE_game.progress\" is stored without what no saved text keeps: "
                      "\"describe\", a function"),
            std::string::npos)
      << said;
  EXPECT_EQ(said.find("VALUE_game.progress"), said.rfind("VALUE_game.progress")) << said;
  Restart();
  declare();
  const auto progress = [this](const std::string& expression) {
    return Eval("(function() local p = value.GetTable('game.progress') return " + expression +
                " end)()");
  };
  EXPECT_EQ(progress("p.stars[1] .. p.stars[2] .. tostring(p.stars[3]) .. p.stars[5]"), "32nil1");
  EXPECT_EQ(progress("p.speed == 0.005 and p.best == 83.125 and p.since == 1700000001"), "true");
  EXPECT_EQ(progress("type(p.answer) .. p.answer .. type(p.off) .. p.off .. p.describe()"),
            "stringtruestringfalsedescribed");

  State().GetPrefs()->SetPref("VALUE_game.progress", "{stars={3,2,1,},speed=0,best=83.12,}", 0,
                              true);
  Restart();
  declare();
  EXPECT_EQ(progress("p.stars[3] .. ' ' .. p.best .. ' ' .. p.speed"), "1 83.120002746582 0");

  // A string with a quote and an equals sign, saved unescaped by an older
  // writer, leaves no whole table: nothing is read, which is said.
  State().GetPrefs()->SetPref("VALUE_game.progress", "{stars={3},name=\"a\"=b\",}", 0, true);
  testing::internal::CaptureStderr();
  Restart();
  declare();
  const std::string unread = testing::internal::GetCapturedStderr();
  EXPECT_NE(unread.find("The saved table \"VALUE_game.progress\" cannot be read"),
            std::string::npos)
      << unread;
  EXPECT_EQ(progress("tostring(p.stars) .. ' ' .. p.describe()"), "nil described");
}

// A table value nested however deep saves and comes back whole. One whose
// text is too long to store (a table held twice at every level, which
// doubles its text with each level) is refused at once, said on standard
// error, and what was stored before stays.
TEST_F(ValueStoreTest, TableValuesSaveHoweverDeepAndKeepTheStoredOneWhenTooLong) {
  const auto declare = [this] {
    Put("assets/scripts/game/store.lua",
        "MakeValues{ ValueGroup{ name = 'store', TableValue{ name = 't', saved = true, value = {} } } }");
    Values().LoadValueFile("scripts/game/store.lua");
  };
  const std::string depth =
      "local t, n = value.GetTable('store.t'), 0\n"
      "while type(t) == 'table' do n = n + 1; last = t.v; t = t.next end\n"
      "return n .. ' ' .. tostring(last)";
  MakeUser("ann");
  declare();
  ASSERT_EQ(Run(L(), "local deep = {v = 1}; local t = deep\n"
                     "for i = 2, 5000 do t.next = {v = i}; t = t.next end\n"
                     "value.SetTable('store.t', deep, true)"),
            "");
  Restart();
  declare();
  EXPECT_EQ(Eval("(function() " + depth + " end)()"), "5000 5000");

  testing::internal::CaptureStderr();
  ASSERT_EQ(Run(L(), "local t = {leaf = 1} for i = 1, 40 do t = {t, t} end\n"
                     "value.SetTable('store.t', t, true)"),
            "");
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("\"VALUE_store.t\" is not stored: its value is too long"), std::string::npos) << said;
  Restart();
  declare();
  EXPECT_EQ(Eval("(function() " + depth + " end)()"), "5000 5000") << "what was stored stays";
}

// An engine text ends at its first zero byte: a text holding one (the
// eight bytes string.pack("ii", 7, 300) makes) is refused wherever a script
// hands it over to be kept: value.SetString, a StringValue's declaration or
// value function, a setter's or a declaration's name (which would set or
// declare another value), the state's player names and language. What was
// kept stays, in the run and after a restart; each refusal is named once,
// at the script's line, with the key and the byte's place (a declaration
// at the line that runs it). A text with every other byte is kept whole.
TEST_F(ValueStoreTest, ATextHoldingAZeroByteIsRefusedAndWhatWasKeptStays) {
  MakeUser("ann");
  ForgetContentErrors();
  // The first line makes the eight bytes string.pack("ii", 7, 300) makes.
  Put("assets/scripts/zero.lua",
      "local packed = '\\7\\0\\0\\0\\44\\1\\0\\0'\n"
      "MakeValues{ StringValue{ name = 'slot', saved = true },\n"
      "  StringValue{ name = 'declared', value = packed },\n"
      "  StringValue{ name = 'computed', value = function() return packed end } }\n"
      "value.SetString('slot', 'kept', true)\n"
      "for i = 1, 2 do value.SetString('slot', packed, true) end\n"
      "value.SetString('slot', 'a\\0b\\0c', true)\n"
      "value.SetNumber('slot\\0x', 5)\n"
      "value.SetString('open', 'was')\n"
      "value.SetString('open', 'is\\0', false)\n"
      "state.SetUserName('ann\\0ie', 0)\n"
      "state.CreateNewUser('\\0')\n"
      "state.SetLanguage('fr\\0', false)\n"
      "local every = {} for b = 1, 255 do every[b] = string.char(b) end\n"
      "value.SetString('every', table.concat(every), true)\n"
      "MakeValues{ StringValue{ name = 'slot\\0', value = 'other' },\n"
      "  ValueGroup{ name = '\\0', StringValue{ name = 'inner' } } }\n");
  testing::internal::CaptureStderr();
  Values().LoadValueFile("scripts/zero.lua");
  EXPECT_EQ(Eval("value.GetString('computed')"), "");
  EXPECT_EQ(Eval("value.GetString('computed')"), "");
  const std::string said = testing::internal::GetCapturedStderr();
  const auto refused = [](int line, const char* call, const char* what, int at, int of,
                          const char* kept) {
    return "scripts/zero.lua:" + std::to_string(line) + ": " + call + ": " + what +
           " is refused: its byte " + std::to_string(at) + " of " + std::to_string(of) +
           " is a zero byte, where the engine's texts end, so it could not be kept whole; " +
           kept + "\n";
  };
  EXPECT_EQ(said,
            refused(2, "StringValue", "the text of \"declared\"", 2, 8,
                    "\"declared\" is declared with the empty text") +
                refused(6, "value.SetString", "the text for \"slot\"", 2, 8,
                        "\"slot\" keeps the text it held") +
                refused(7, "value.SetString", "the text for \"slot\"", 2, 5,
                        "\"slot\" keeps the text it held") +
                refused(8, "value.SetNumber", "the name \"slot\"", 5, 6, "no value is set") +
                refused(10, "value.SetString", "the text for \"open\"", 3, 3,
                        "\"open\" keeps the text it held") +
                refused(11, "state.SetUserName", "the name for player 0", 4, 6,
                        "the player keeps the name it had") +
                refused(12, "state.CreateNewUser", "the player's name", 1, 1, "no player is made") +
                refused(13, "state.SetLanguage", "the language code", 3, 3,
                        "the language stays as it was") +
                refused(16, "StringValue", "the name \"slot\"", 5, 5, "nothing is declared") +
                refused(16, "ValueGroup", "the name \"\"", 1, 1, "nothing is declared") +
                refused(4, "StringValue", "the text the value function of \"computed\" answered",
                        2, 8, "\"computed\" keeps the text it held"));
  EXPECT_EQ(Eval("value.GetString('slot')"), "kept");
  EXPECT_EQ(Eval("value.GetString('inner', 'none')"), "none");
  EXPECT_EQ(Eval("value.GetString('open')"), "was");
  EXPECT_EQ(Eval("value.GetString('declared')"), "");
  EXPECT_EQ(Eval("state.GetUserName(0) .. ' ' .. state.GetNumUsers() .. ' ' .. state.GetLanguage()"),
            "ann 1 en");

  Restart();
  ASSERT_EQ(Run(L(), "MakeValues{ StringValue{ name = 'slot', saved = true }, "
                     "StringValue{ name = 'every', saved = true } }"),
            "");
  EXPECT_EQ(Eval("value.GetString('slot')"), "kept");
  EXPECT_EQ(Eval("(function() local every = {} for b = 1, 255 do every[b] = string.char(b) end "
                 "return value.GetString('every') == table.concat(every) end)()"),
            "true");
  EXPECT_EQ(Eval("state.GetUserName(0)"), "ann");
}

TEST_F(ValueStoreTest, ValuesMadeWithoutAUserOrStateNeitherLoadNorSave) {
  Declare();  // no user yet: per-user blocks stay unresolved
  ASSERT_EQ(Run(L(), "value.SetNumber('game.levelsbeat', 6, true)"), "");
  EXPECT_EQ(Eval("value.GetInt('game.levelsbeat')"), "6");
  EXPECT_EQ(State().GetPrefs()->GetUserCount(), 0);

  VNumberValue loose("loose", 4, true);  // no store, no state
  loose.SetNumber(5, true);
  loose.Load();
  EXPECT_EQ(loose.GetNumber(false), 5);
}

TEST_F(ValueStoreTest, ComputedValuesAnswerTheHeldValueBeforeTheirRefresh) {
  ASSERT_EQ(Run(L(), "gN = 7; MakeValues{ NumberValue{ name = 'f', value = function() return gN end, max = 5 },"
                     "StringValue{ name = 's', value = function() return {} end } }"),
            "");
  EXPECT_EQ(Eval("value.GetReal('f', 0, false)"), "0");
  EXPECT_EQ(Eval("value.GetReal('f', 0, false)"), "7");
  EXPECT_EQ(Eval("value.GetReal('f')"), "5");
  EXPECT_EQ(Eval("value.GetString('s')"), "");  // a result of the wrong type keeps the held text
  EXPECT_EQ(std::string(Values().FindValue("f")->ToText().CStr()), "\"f\" = VNumberValue( 5.0000 )");
}

TEST_F(ValueStoreTest, HostileDeclarationsAndTextsAreContained) {
  struct Case {
    const char* script;
  };
  const Case cases[] = {
      {"local t = { name = 'loop' }; t[1] = ValueGroup(t); MakeValues{ t }"},  // a group containing itself
      {"MakeValues{ function() error('boom') end, NumberValue{ name = 'after' } }"},
      {"value.Lua_CreateValue('NoSuchValue', { name = 'x' })"},
      {"value.Lua_CreateValue('NumberValue', 5)"},
      {"MakeValues{ NumberValue{ name = {}, value = 'x', min = {}, negcolor = 3 } }"},
      {"MakeValues{ ValueGroup{ NumberValue{ name = 'orphan' } } }"},  // a group without a name
      {"value.SetNumber(string.rep('a.', 5000) .. 'b', 1)"},
      {"MakeValues{ StringValue{ name = 'quote', value = '\\\"); os = nil; --' } }"},
  };
  for (const Case& c : cases) Run(L(), c.script);
  EXPECT_EQ(Eval("value.GetReal('after', -1)"), "0");
  EXPECT_EQ(Eval("value.GetReal('orphan', -1)"), "-1");
  EXPECT_EQ(Eval("value.GetReal('NumberValue', -1)"), "-1");
  EXPECT_EQ(Eval("value.GetString('quote')"), "\"); os = nil; --");
  EXPECT_EQ(std::string(Values().FindValue("quote")->ToText().CStr()),
            "\"quote\" = VStringValue( \"\\\"); os = nil; --\" )");
}

TEST_F(ValueStoreTest, ConsoleCommandsSetAndSave) {
  MakeUser("ann");
  TString reply;
  EXPECT_TRUE(Values().HandleCommand("setcolor", {"c", "1", "0.5", "0.25", "1", "1"}, reply));
  EXPECT_FALSE(Values().HandleCommand("setcolor", {"c", "1", "0.5", "0.25"}, reply));
  EXPECT_TRUE(Values().HandleCommand("setnumber", {"n", "4.5"}, reply));
  EXPECT_TRUE(reply.IsEmpty());
  // The colour was saved packed (truncated bytes) and loads back so.
  EXPECT_EQ(std::string(State().GetPrefs()->GetPref("VALUE_c", "", 0).CStr()), "-32961");
  EXPECT_EQ(Eval("value.GetReal('n')"), "4.5");
  EXPECT_FALSE(Values().HandleCommand("clear", {}, reply));
  EXPECT_EQ(Eval("value.GetReal('n', -1)"), "-1");
}

TEST(ValueGroups, PathsCreateGroupsAsTheRulesSay) {
  const auto root = VValueGroup::Create("", '.', "");
  const auto item = std::make_shared<VNumberValue>("x", 1, false);
  root->AddItem("a.b.x", item);
  EXPECT_EQ(std::string(root->GetGroup("a.b")->GetPath().CStr()), "a.b");
  EXPECT_EQ(root->GetItem("a.b.x"), item);
  EXPECT_EQ(root->GetItem("c.x"), nullptr);
  EXPECT_NE(root->FindChild("c"), nullptr);     // left behind by the read
  EXPECT_EQ(root->GetGroup("d.e"), nullptr);    // a missing head creates nothing
  EXPECT_EQ(root->FindChild("d"), nullptr);
  EXPECT_EQ(root->GetGroup(""), root);

  root->AddItem("a", item);  // an item of the same name as a group
  const auto held = root->GetGroup("a");
  root->RemoveGroup("a");
  EXPECT_EQ(root->FindChild("a"), nullptr);
  EXPECT_EQ(root->GetItem("a"), item);
  EXPECT_EQ(held->GetItem("b.x"), item);  // a held group stays usable
  EXPECT_EQ(std::string(held->GetPath().CStr()), "a");

  std::vector<std::shared_ptr<VValue>> collected;
  root->AddItem("c.y", std::make_shared<VNumberValue>("y", 2, false));
  root->CollectItems(collected, 0);
  EXPECT_EQ(collected.size(), 1u);
  collected.clear();
  root->CollectItems(collected, -1);
  EXPECT_EQ(collected.size(), 2u);
  EXPECT_EQ(collected.front(), item);  // own items first
}

// A path has as many components as its author gives it: 66 or 5,000 are
// made, read back, listed and dropped (the walks and the destruction go
// without recursion). A path whose groups, each keeping its whole path,
// would take more than a path may make is refused and said.
TEST_F(ValueStoreTest, LongPathsAreMadeAndOnesTooCostlyAreRefusedWithWords) {
  EXPECT_EQ(
      Run(L(), "local p = {}; for i = 1, 66 do p[i] = 'g' .. i end; long = table.concat(p, '.')\n"
               "value.SetNumber(long, 7); deep = string.rep('d.', 5000) .. 'v'; "
               "value.SetNumber(deep, 9)"),
      "");
  EXPECT_EQ(Eval("value.GetReal(long, -1)"), "7");
  EXPECT_EQ(Eval("value.GetReal(deep, -1)"), "9");
  EXPECT_EQ(Values().GetValuesInGroup("d", -1).size(), 1u);
  EXPECT_EQ(Values().GetValuesInGroup("g1", -1).size(), 1u);
  testing::internal::CaptureStderr();
  EXPECT_EQ(Run(L(), "value.SetNumber(string.rep('h.', 20000) .. 'v', 1)"), "");
  EXPECT_EQ(Eval("value.GetReal(string.rep('h.', 20000) .. 'v', -1)"), "-1");
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(said.rfind("the path \"h.h.h.", 0), 0u) << said;
  EXPECT_NE(
      said.find(
          "(20001 components, 40001 bytes) is not made: its groups would take more than 64 MiB, "
          "each keeping its whole path\n"),
      std::string::npos)
      << said;
  EXPECT_EQ(Values().FindValue("h"), nullptr);
  for (const TString& group : Values().GetGroupsInGroup(""))
    EXPECT_NE(std::string(group.CStr()), "h") << "no group of the refused path";
}

TEST_F(ValueStoreTest, TheSampleGameCountsItsRunsPerPlayer) {
  for (const char* file : {"scripts/values_demo.lua", "scripts/game/values_demo.lua"}) {
    std::ifstream in(std::string(ENGINE_SAMPLE_ASSETS) + "/" + file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    ASSERT_FALSE(text.str().empty()) << file;
    Put(std::string("assets/") + file, text.str());
  }
  for (const char* expected : {"1", "2", "3"}) {
    ASSERT_EQ(Run(L(), "value.RunScript('scripts/values_demo.lua')"), "");
    EXPECT_EQ(Global(L(), "gValuesDemoRuns"), expected);
    Restart();
  }
  EXPECT_EQ(State().GetCurrentUserName(), "player");
}
