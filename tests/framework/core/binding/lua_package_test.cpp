/*
 * Checks how scripts load and unload packages, how names are looked up by hash, and what the
 * localizer and file packages answer. Most tests run a chunk in the fixture's Lua state, leave
 * results in globals and compare those as text. Run answers an empty string on success and the
 * error text otherwise, so a chunk must succeed before its globals mean anything.
 */
#include "framework/core/binding/lua_package.h"
#include "../hadex_fixture.h"
#include "framework/core/binding/string_hash.h"

namespace {

using PackageTest = HadexTest;

// Unloading takes the global away, and loading brings it back. Loading a package that is already
// there keeps its table, while a load after an unload makes a new one. The variable old holds the
// first platform table alive, so rawequal compares two existing tables.
TEST_F(PackageTest, LoadAndUnloadPublishPackagesAndRunFactories) {
  ASSERT_EQ(Run(L(), "first = hadex.id; package.unload('hadex'); gone = hadex\n"
                     "package.load('hadex'); again = hadex.id\n"
                     "old = platform; package.load('platform'); kept = rawequal(old, platform)\n"
                     "package.unload('platform'); package.load('platform'); fresh = not rawequal(old, platform)\n"
                     "package.load('file'); f1 = file; package.load('file'); same = rawequal(f1, file)"),
            "");
  EXPECT_EQ(Global(L(), "gone"), "nil");
  EXPECT_EQ(Global(L(), "again"), Global(L(), "first"));
  EXPECT_EQ(Global(L(), "kept"), "true");
  EXPECT_EQ(Global(L(), "fresh"), "true");
  EXPECT_EQ(Global(L(), "same"), "true");
  EXPECT_NE(Run(L(), "package.load('nothing')").find("Attempt to load non-existant package: 'nothing'"),
            std::string::npos);
  EXPECT_NE(Run(L(), "package.load({})").find("bad argument #1 to `load' (bad argument)"),
            std::string::npos);
  // Called straight from pcall, the function has no name from a Lua call site, yet the message
  // must still say `unload'.
  EXPECT_NE(Run(L(), "local ok, e = pcall(package.unload) error(e)")
                .find("bad argument #1 to `unload' (bad argument)"),
            std::string::npos);
}

TEST_F(PackageTest, RegistriesAnswerOnlyTheStoredNameOfAHash) {
  // Find two short names with one hash.
  std::map<uint32_t, std::string> seen;
  std::string a, b;
  // Tries n0, n1, n2 and so on until a hash repeats. emplace leaves an existing entry alone, so a
  // becomes the earlier name and b the later one.
  for (int i = 0; a.empty(); ++i) {
    const std::string name = "n" + std::to_string(i);
    const auto [it, fresh] = seen.emplace(StringHash(TString(name.c_str())), name);
    if (!fresh) {
      a = it->second;
      b = name;
    }
  }
  ILuaPackage::RegisterFactory(L(), a.c_str(), [](lua_State*) { return 0; });
  // HasFactory goes by the hash alone and says yes for b, though only a was registered. Loading
  // also compares the name and refuses b.
  EXPECT_TRUE(ILuaPackage::HasFactory(L(), b.c_str()));
  EXPECT_NE(Run(L(), "package.load('" + b + "')").find("Attempt to load non-existant package"), std::string::npos);
  EXPECT_EQ(Run(L(), "package.load('" + a + "')"), "");

  HashedNameTable<TString> table{TString("none")};
  EXPECT_TRUE(table.Store(a.c_str(), "first"));
  // False reports that the slot was already taken, but the new entry still replaces the old.
  // Afterwards a finds the default "none", while Contains, which looks at the hash alone, still
  // says yes.
  EXPECT_FALSE(table.Store(b.c_str(), "second"));
  EXPECT_STREQ(table.Find(a.c_str()).CStr(), "none");
  EXPECT_TRUE(table.Contains(a.c_str()));
  EXPECT_STREQ(table.Find(b.c_str()).CStr(), "second");
}

TEST_F(PackageTest, LocalizerFormatsDigitGroupsWithTheLanguageTexts) {
  strings.texts["localizer_number_tens_format"] = "%d";
  strings.texts["localizer_number_thousands_format"] = "%d,%03d";
  strings.texts["localizer_number_millions_format"] = "%d,%03d,%03d";
  strings.texts["localizer_number_billions_format"] = "%d,%03d,%03d,%03d";
  strings.texts["localizer_currency_tens_format"] = "$%s";  // a text asking for a string gets the integer
  // A global that already exists is left alone by the load, so kept is 5; only after it is cleared
  // does the package appear. 1000 splits into 1 and 000 for "%d,%03d", a negative number is
  // written without groups, and 12.9 loses its fraction.
  ASSERT_EQ(Run(L(), "localizer = 5; package.load('localizer'); kept = localizer; localizer = nil\n"
                     "package.load('localizer')\n"
                     "a = localizer.Number(999); b = localizer.Number(1000); c = localizer.Number(1234567)\n"
                     "d = localizer.Number(2000000001); e = localizer.Number(-1234567); f = localizer.Number(12.9)\n"
                     "g = localizer.Currency(7)"),
            "");
  EXPECT_EQ(Global(L(), "kept"), "5");
  EXPECT_EQ(Global(L(), "a"), "999");
  EXPECT_EQ(Global(L(), "b"), "1,000");
  EXPECT_EQ(Global(L(), "c"), "1,234,567");
  EXPECT_EQ(Global(L(), "d"), "2,000,000,001");
  EXPECT_EQ(Global(L(), "e"), "-1234567");
  EXPECT_EQ(Global(L(), "f"), "12");
  EXPECT_EQ(Global(L(), "g"), "$7");
}

TEST_F(PackageTest, FilePackageReadsThroughTheFileLayer) {
  // The explicit length is needed to carry the zero byte and what follows it into the file. The
  // script's text ends before that byte.
  Put("assets/notes.txt", std::string("line one\r\nline two\0hidden", 26));
  ASSERT_EQ(Run(L(), "package.load('file')\n"
                     "text = file.ReadTextFile('notes.txt'); none = file.ReadTextFile('absent.txt')\n"
                     "yes = file.Exists('notes.txt'); no = file.Exists('absent.txt')\n"
                     "list = file.GetFiles(''); count = table.getn(list)"),
            "");
  EXPECT_EQ(Global(L(), "text"), "line one\r\nline two");
  EXPECT_EQ(Global(L(), "none"), "");
  EXPECT_EQ(Global(L(), "yes") + Global(L(), "no"), "truefalse");

  // The game's file.GetFiles lists sub-folders unless told not to.
  Put("assets/levels/a.lua", "");
  Put("assets/levels/deep/c.lua", "");
  const struct {
    const char* call;
    const char* expected;
  } cases[] = {
      {"file.GetFiles('levels')", "levels/a.lua levels/deep/c.lua"},
      {"file.GetFiles('levels', 1)", "levels/a.lua levels/deep/c.lua"},
      {"file.GetFiles('levels', false)", "levels/a.lua"},
      {"file.GetFiles(nil)", ""},
  };
  // table.concat raises an error for anything but a table, so even the nil folder must yield an
  // empty list. Only an explicit false leaves out the sub-folder.
  for (const auto& c : cases) {
    ASSERT_EQ(Run(L(), std::string("gList = table.concat(") + c.call + ", ' ')"), "") << c.call;
    EXPECT_EQ(Global(L(), "gList"), c.expected) << c.call;
  }
}

}  // namespace
