/*
 * Drives a settings store through its ways of being written: single SetConfig calls, command line
 * switches and a settings file. Each test starts with its own store, writes to it, and compares
 * the resulting entries, the recorded platform effects or the text on standard error. Some keys do
 * more than store a value: they call the installed effects, turn on the old line wrapping or
 * decide the cheat mode anew. The file tests change the process's working directory, because the
 * settings path is relative to it, and must put it back before they end.
 */
#include "core/platform/settings/settings_store.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "core/platform/settings/cheat_code.h"
#include "core/platform/log/content_error.h"
#include "core/platform/settings/file/settings_file.h"
#include "core/platform/xml/xml_parser.h"
#include "support/temp_folder.h"

namespace {

// Records the effects the store asks for.
class RecordingEffects : public ISettingsEffects {
 public:
  // Calls are kept as text in the order they arrive, so one comparison checks the effects, their
  // arguments and their sequence together.
  void SetVSync(bool on) override { calls.push_back(on ? "vsync on" : "vsync off"); }
  void SetViewportScale(float scale) override {
    // std::to_string prints a float with six decimals, so a scale of 1.5 is recorded as
    // "viewportscale 1.500000".
    calls.push_back("viewportscale " + std::to_string(scale));
  }
  std::vector<std::string> calls;
};

// Holds a new store for each test, so no setting carries over from one test to the next.
class SettingsStoreTest : public testing::Test {
 protected:
  SettingsStoreTest() {
    // A fixed identity makes cheat codes predictable: a code made for THISCOMPUTER0001 fits this
    // store, and one made for another name does not.
    store.SetComputerIdSource([] { return TString("THISCOMPUTER0001"); });
  }
  // Copies the entries into standard strings, which compare by content and print readably when a
  // test fails. The expected lists are in key order, not in the order of writing:
  // "vsync=1&hittestchildren=0" is expected as hittestchildren, then vsync.
  std::vector<std::pair<std::string, std::string>> Entries() const {
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& [key, value] : store.GetEntries()) out.emplace_back(key.CStr(), value.CStr());
    return out;
  }
  using Entries_t = std::vector<std::pair<std::string, std::string>>;

  TSettingsStore store;
};

// The fallback is handed back but not stored. A lookup that inserted its key would make HasConfig
// true and would add an entry to every later comparison of the whole store.
TEST_F(SettingsStoreTest, GetConfigFallsBackWithoutInserting) {
  EXPECT_STREQ(store.GetConfig("missing", "fallback").CStr(), "fallback");
  EXPECT_STREQ(store.GetConfig("missing").CStr(), "");
  EXPECT_FALSE(store.HasConfig("missing"));
  EXPECT_TRUE(store.GetEntries().empty());
  store.SetConfig("gamename", "Qev");
  store.SetConfig("gamename", "Other");
  EXPECT_STREQ(store.GetConfig("gamename", "x").CStr(), "Other");
  EXPECT_TRUE(store.HasConfig("gamename"));
  store.Clear();
  EXPECT_FALSE(store.HasConfig("gamename"));
}

// What counts is the integer at the start of the text, and any value but zero is on. Thus "12abc"
// reads as 12 and is on, " 1" skips its blank, and "true" has no digits, reads as 0 and is off.
TEST_F(SettingsStoreTest, IsEnabledReadsTheValueAsAnInteger) {
  struct Case {
    const char* value;
    bool on;
  };
  for (const Case& c : std::vector<Case>{{"1", true},
                                         {"2", true},
                                         {"-1", true},
                                         {"12abc", true},
                                         {" 1", true},
                                         {"0", false},
                                         {"", false},
                                         {"yes", false},
                                         {"true", false}}) {
    store.SetConfig("flag", c.value);
    EXPECT_EQ(store.IsEnabled("flag"), c.on) << '"' << c.value << '"';
  }
  EXPECT_FALSE(store.IsEnabled("absent"));
}

// Writing the key is the switch, whatever the value: even "0" turns it on. The state is held apart
// from the entries, so Clear removes the setting but leaves the wrapping on.
TEST_F(SettingsStoreTest, LegacyLineWrapIsSwitchedOnByAnyWrite) {
  EXPECT_FALSE(store.GetLegacyLineWrap());
  store.SetConfig("legacylinewrap", "0");
  EXPECT_TRUE(store.GetLegacyLineWrap());
  store.Clear();
  EXPECT_TRUE(store.GetLegacyLineWrap());
}

// Effects are called at the moment of a write. The value written before SetEffects is not replayed
// on installation, and the one written after SetEffects(nullptr) reaches nobody, so four calls are
// recorded out of seven writes.
TEST_F(SettingsStoreTest, EffectsReachTheInstalledPlatformOnly) {
  store.SetConfig("vsync", "1");  // nothing installed yet
  RecordingEffects effects;
  store.SetEffects(&effects);
  store.SetConfig("vsync", "1");
  store.SetConfig("vsync", "0");
  store.SetConfig("viewportscale", "1.5");
  // An empty scale is passed on as the number 0, while the stored text stays empty; the conversion
  // serves the effect and does not change the entry.
  store.SetConfig("viewportscale", "");
  store.SetConfig("other", "1");
  // The store keeps a pointer to an object local to this test, so it is taken out before that
  // object goes away.
  store.SetEffects(nullptr);
  store.SetConfig("vsync", "1");
  EXPECT_EQ(effects.calls, (std::vector<std::string>{"vsync on", "vsync off", "viewportscale 1.500000",
                                                     "viewportscale 0.000000"}));
  EXPECT_STREQ(store.GetConfig("viewportscale").CStr(), "");
}

// The mode is worked out again when either the code or the key is written, so the two may arrive
// in any order. The steps go through both orders, then a wrong code, an empty one, a lower-case
// one and a changed key.
TEST_F(SettingsStoreTest, CheatModeFollowsOnlyAValidCheatCode) {
  const TString code = MakeCheatCode("THISCOMPUTER0001", "secret-key12");
  // Without an encryption key nothing is decided.
  store.SetConfig("cheatcode", code);
  // Undecided is not the same as refused: there is no entry at all yet, where a refused code
  // leaves "0".
  EXPECT_FALSE(store.HasConfig("cheatmode"));
  // Writing the key checks the code already stored, so the mode turns on without the code being
  // written again.
  store.SetConfig("encryptionkey", "secret-key12");
  EXPECT_STREQ(store.GetConfig("cheatmode").CStr(), "1");

  store.SetConfig("cheatcode", MakeCheatCode("OTHERCOMPUTER002", "secret-key12"));
  EXPECT_STREQ(store.GetConfig("cheatmode").CStr(), "0");
  store.SetConfig("cheatcode", "");  // empty: left as it was
  EXPECT_STREQ(store.GetConfig("cheatmode").CStr(), "0");
  // The mode is "0" before this write, so the "1" after it can come only from accepting the
  // lower-case code. Case is therefore ignored, although codes are made in capitals.
  TString lower = code;
  lower.MakeLower();
  store.SetConfig("cheatcode", lower);
  EXPECT_STREQ(store.GetConfig("cheatmode").CStr(), "1");
  // The stored code was made with the former key, so changing the key alone is enough to turn the
  // mode off.
  store.SetConfig("encryptionkey", "another-key!");
  EXPECT_STREQ(store.GetConfig("cheatmode").CStr(), "0");
}

// A direct write of "1" is stored as "0" unless a valid code is present. With a valid code the
// user may switch the mode off and on again.
TEST_F(SettingsStoreTest, WritingCheatModeDirectlyCannotTurnItOn) {
  store.SetConfig("cheatmode", "1");
  EXPECT_STREQ(store.GetConfig("cheatmode").CStr(), "0");
  store.SetConfig("encryptionkey", "k");
  store.SetConfig("cheatcode", MakeCheatCode("THISCOMPUTER0001", "k"));
  store.SetConfig("cheatmode", "0");
  EXPECT_FALSE(store.IsEnabled("cheatmode"));
  store.SetConfig("cheatmode", "1");
  EXPECT_TRUE(store.IsEnabled("cheatmode"));
  // A computer identity written as a setting does not make a code valid.
  store.SetConfig("computerid", "OTHERCOMPUTER002");
  store.SetConfig("cheatcode", MakeCheatCode("OTHERCOMPUTER002", "k"));
  EXPECT_FALSE(store.IsEnabled("cheatmode"));
}

// Pairs are split at '&', and each at its first '=', so "b=x=y" gives b the value "x=y" and "a="
// gives a an empty one. A piece without '=' sets nothing. Blanks are the delicate part: one right
// after "options=" leaves nothing to read, and one inside a value can belong to it, as in "a=1
// 2&b=3".
TEST_F(SettingsStoreTest, OptionsOnTheCommandLine) {
  struct Case {
    const char* commandLine;
    Entries_t written;
  };
  // The rows go from plain lists through blanks and quotes to where the switch may stand. The last
  // ones put "options=" inside the "-wd=" folder's text, where it must be passed over while a
  // later, real one is still found.
  for (const Case& c : std::vector<Case>{
           {"game options=a=1&b=2 -x", {{"a", "1"}, {"b", "2"}}},
           {"options=vsync=1&hittestchildren=0", {{"hittestchildren", "0"}, {"vsync", "1"}}},
           {"options= vsync=1", {}},
           {"options=", {}},
           {"no switch a=1", {}},
           {"options=k=v w=2", {{"k", "v"}, {"w", "2"}}},  // reading goes on after the blank
           {"options=k=v -w", {{"k", "v"}}},
           {"options=a=1 2&b=3", {{"a", "1 2"}, {"b", "3"}}},
           {"options=a=&b=x=y", {{"a", ""}, {"b", "x=y"}}},
           {"options=a=1& b=2", {{"a", "1"}}},
           {"options=a=1&noequals", {{"a", "1"}}},
           // In quotes, blanks belong to the values and the quote ends the list.
           {"options=\"title=My Game&vsync=1\" -x=2", {{"title", "My Game"}, {"vsync", "1"}}},
           {"options=\"a= 1 &b\" c=2", {{"a", " 1 "}}},
           {"options=\"k=v\"&w=2", {{"k", "v"}}},
           {"options=\"a=1 2", {{"a", "1 2"}}},
           // Found anywhere in the text, but not in the "-wd=" folder's.
           {"-options=probe=1", {{"probe", "1"}}},
           {"/options=probe=1&b=2", {{"b", "2"}, {"probe", "1"}}},
           {"-wd=/games/options=a=1 -x", {}},
           {"-wd=\"/my options=a=1\" options=b=2", {{"b", "2"}}},
           {"-wd=/games/options=a=1 -options=c=3", {{"c", "3"}}},
       }) {
    // Emptying the store first means that a row shows just what its own command line wrote, with
    // nothing left from the row before.
    store.Clear();
    store.ApplyOptions(c.commandLine);
    EXPECT_EQ(Entries(), c.written) << c.commandLine;
  }
}

// The value of a switch may follow '=' or a blank: "--cheat=ABCD" and "--cheat XYZ" both work.
// "--cheat" at the very end of the text writes nothing, while "--cheat " with a blank after it
// writes an empty code.
TEST_F(SettingsStoreTest, OtherCommandLineSwitches) {
  struct Case {
    const char* commandLine;
    Entries_t written;
  };
  // Every row goes through all five functions. A row therefore also shows that the other four
  // ignore its text, since an entry written by the wrong one would appear in the comparison.
  auto applyAll = [this](const char* commandLine) {
    store.ApplyCheatSwitch(commandLine);
    store.ApplyUrlSwitch(commandLine);
    store.ApplyStringTestSwitch(commandLine);
    store.ApplyWindowSwitch(commandLine);
    store.ApplyActiveXTestSwitch(commandLine);
  };
  for (const Case& c : std::vector<Case>{
           {"game --cheat=ABCD more", {{"cheatcode", "ABCD"}}},
           {"game --cheat XYZ", {{"cheatcode", "XYZ"}}},
           {"game --cheat", {}},
           {"game --cheat ", {{"cheatcode", ""}}},
           {"-url=http://example.com/x?y=1 next", {{"downloadurl", "http://example.com/x?y=1"}}},
           // a quoted address is cut at its blank too, without the quote that opened it
           {"-url=\"http://x.example/a b\" next", {{"downloadurl", "http://x.example/a"}}},
           {"-url=\"http://x.example/a\" next", {{"downloadurl", "\"http://x.example/a\""}}},
           {"--stringtest", {{"stringtest", "1"}}},
           {"-wnd=1a2b", {{"activex", "1"}}},
           {"--axtest", {{"activex", "1"}}},
           {"--CHEAT=A -URL=b", {}},  // switches are case-sensitive
           // anywhere but inside the "-wd=" folder's text
           {"-wd=/games-wnd=1/game", {}},
           {"-wd=\"/my -url=x --axtest\" --stringtest", {{"stringtest", "1"}}},
           {"-wd=/games--cheat=AB --cheat=CD", {{"cheatcode", "CD"}}},
           {"x--stringtest", {{"stringtest", "1"}}},
       }) {
    store.Clear();
    applyAll(c.commandLine);
    EXPECT_EQ(Entries(), c.written) << c.commandLine;
  }
}

// Each child element becomes one setting, as if written by SetConfig: the file replaces the "Qev"
// set beforehand, and its vsync reaches the effects. A missing file and one without a settings
// element both return false, but just the second is reported.
TEST_F(SettingsStoreTest, SettingsFileWritesEachChildInOrder) {
  const std::filesystem::path previous = std::filesystem::current_path();
  // The settings path is looked up from the working directory, so the test moves to the folder
  // that holds its data.
  std::filesystem::current_path(ENGINE_SOURCE_DIR "/tests/core/platform/settings/data");
  RecordingEffects effects;
  store.SetEffects(&effects);
  store.SetConfig("gamename", "Qev");
  testing::internal::CaptureStderr();
  EXPECT_TRUE(LoadSettingsFile(store));
  EXPECT_FALSE(LoadSettingsFile(store, "::assets/missing.xml"));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");  // a missing file is no error
  // Reading the captured text ended the first capture, so a new one is started; this keeps the
  // silence about the missing file apart from the message about the other.
  testing::internal::CaptureStderr();
  EXPECT_FALSE(LoadSettingsFile(store, "::assets/no_settings.xml"));
  // One line says why the file is not read, to the terminal as well.
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "assets/no_settings.xml: the settings file holds no <settings> element and is "
            "ignored\n");
  // Restored before the last comparisons, since the working directory belongs to the whole process
  // and later tests would otherwise run in this folder.
  std::filesystem::current_path(previous);
  EXPECT_EQ(Entries(), (Entries_t{{"gamename", "FromFile"},
                                  {"hittestchildren", "1"},
                                  {"locale", "fr"},
                                  {"vsync", "1"}}));
  EXPECT_EQ(effects.calls, (std::vector<std::string>{"vsync on"}));
}

// A settings file is read as the reader reads it: a bare value, an end tag
// of another name, a value without a name, Latin-1 text and a document
// type declaration are taken as their authors meant them, each said once as
// a warning with its place; so is damage (a control byte, a CDATA section),
// and every setting the reader finds is set. End-of-file bytes after the
// settings are nobody's fault.
TEST_F(SettingsStoreTest, SettingsFilesAreReadAsTheReaderReadsThem) {
  // Each case pairs a file's text with the settings expected from it and the exact message, whose
  // place is line:column, both counted from 1. In the first case "<settings>" fills columns 1 to
  // 10 and "<vsync on=" columns 11 to 20, so the unquoted value is reported at 1:21.
  const struct {
    const char* label;
    // A std::string rather than a plain literal, because one text holds a NUL: its length is given
    // as 41, 40 characters of markup and the NUL, where a C string would end before it.
    std::string text;
    Entries_t read;
    const char* said;  // standard error
  } cases[] = {
      {"a bare value",
       "<settings><vsync on=1>1</vsync><locale>fr</locale></settings>",
       {{"locale", "fr"}, {"vsync", "1"}},
       "assets/settings.xml:1:21: warning: the value of the attribute 'on' is not quoted; it is "
       "read as written\n"},
      {"an end tag in capitals",
       "<settings><vsync>1</VSYNC><locale>fr</locale></settings>",
       {{"locale", "fr"}, {"vsync", "1"}},
       "assets/settings.xml:1:19: warning: </VSYNC> closes <vsync>\n"},
      {"a value without a name",
       "<settings><vsync on>1</vsync><locale>fr</locale></settings>",
       {{"locale", "fr"}, {"vsync", "1"}},
       "assets/settings.xml:1:18: warning: the attribute 'on' of <vsync> has no value; it is left "
       "out\n"},
      {"Latin-1 text",
       "<settings>\n<locale>fr</locale><title>Caf\xE9</title>\n</settings>",
       {{"locale", "fr"}, {"title", "Caf\xE9"}},
       "assets/settings.xml:2:30: warning: a byte that is not UTF-8 text (0xE9); it is read as "
       "written\n"},
      {"a document type and comments",
       "<?xml version=\"1.0\"?>\n<!DOCTYPE settings [ <!ELEMENT settings ANY> ]>\n"
       "<settings><!-- the language --><locale>fr</locale></settings>\n",
       {{"locale", "fr"}},
       ""},
      {"a CDATA section",
       "<settings><vsync>1</vsync><locale><![CDATA[fr]]></locale></settings>",
       {{"locale", ""}, {"vsync", "1"}},
       "assets/settings.xml:1:35: warning: a CDATA section, which the game's reader reads as an "
       "element, not as text\n"},
      {"a control byte in a value",
       "<settings><title>a\x01"
       "b</title><locale>fr</locale><vsync>1</vsync></settings>",
       {{"locale", "fr"},
        {"title", "a\x01"
                  "b"},
        {"vsync", "1"}},
       "assets/settings.xml:1:19: warning: a control character (byte 0x01); it is read as "
       "written\n"},
      {"a NUL after the settings",
       std::string("<settings><locale>fr</locale></settings>\0", 41),
       {{"locale", "fr"}},
       ""},
      {"a DOS end-of-file byte after the settings",
       "<settings><locale>fr</locale></settings>\r\n\x1A",
       {{"locale", "fr"}},
       ""},
      {"single quotes",
       "<settings><vsync on='1'>1</vsync><locale>fr</locale></settings>",
       {{"locale", "fr"}, {"vsync", "1"}},
       "assets/settings.xml:1:21: warning: the value of the attribute 'on' begins with a single "
       "quote, which is read as part of it (only double quotes enclose a value)\n"},
      {"a form feed",
       "<settings><vsync>1</vsync>\f<locale>fr</locale></settings>",
       {{"locale", "fr"}, {"vsync", "1"}},
       "assets/settings.xml:1:27: warning: a form feed (byte 0x0C) is read as a blank\n"},
      // Each kind of form is named once, whatever came before it.
      {"character references",
       "<settings><title>&#8364;&#x41;&#0;&#x42;</title><locale>fr</locale></settings>",
       {{"locale", "fr"},
        {"title", "\xE2\x82\xAC"
                  "AB"}},
       "assets/settings.xml:1:18: warning: the character reference '&#8364;' is read as its "
       "character in UTF-8\n"
       "assets/settings.xml:1:25: warning: the character reference '&#x41;' is read as the byte "
       "0x41\n"
       "assets/settings.xml:1:31: warning: the character reference '&#0;' names no character; it "
       "is left out\n"},
      {"Latin-1 text declared",
       "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<settings><title>Caf\xE9</title>"
       "<locale>fr</locale></settings>",
       {{"locale", "fr"}, {"title", "Caf\xC3\xA9"}},
       ""},
      {"UTF-8 text declared ISO-8859-1",
       "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<settings><title>Caf\xC3\xA9 &#x41;"
       "</title><locale>fr</locale></settings>",
       {{"locale", "fr"}, {"title", "Caf\xC3\xA9 A"}},
       "assets/settings.xml:1:1: warning: the document is declared ISO-8859-1, but its text is "
       "UTF-8: it is read as UTF-8 (the declaration should say UTF-8, or be left out)\n"
       "assets/settings.xml:2:23: warning: the character reference '&#x41;' is read as the byte "
       "0x41\n"},
      {"no </settings>",
       "<settings><vsync>1</vsync><locale>fr</locale>\n",
       {{"locale", "fr"}, {"vsync", "1"}},
       "assets/settings.xml:2:1: warning: the file ends before <settings> is closed; it is read as "
       "closed there\n"},
      {"a comment that ends at its '>'",
       "<settings><!-- tuning ><vsync>1</vsync><locale>fr</locale></settings>",
       {{"locale", "fr"}, {"vsync", "1"}},
       "assets/settings.xml:1:23: warning: this '>' ends the comment (<!--) before it, without "
       "\"--\" before it; what follows is read as content\n"},
      {"processing instructions ending in a word's '?'",
       "<settings>\n<?editor?>\n<?editor keep?>\n<locale>fr</locale><vsync>1</vsync></settings>",
       {{"locale", "fr"}, {"vsync", "1"}},
       ""},
      // The comment ends at its first '>', and the end tag of the markup it
      // holds ends the settings: the place is named, with what is lost.
      {"a commented-out setting holding markup",
       "<?xml version=\"1.0\"?>\n<settings>\n  <vsync>1</vsync>\n  <?editor keep?>\n"
       "  <!-- <title>Old</title> -->\n  <locale>fr</locale>\n  "
       "<hittestchildren>1</hittestchildren>\n"
       "</settings>\n",
       {{"vsync", "1"}},
       "assets/settings.xml:5:18: </title> ends <settings> here: the 2 settings after it (locale, "
       "hittestchildren) are not set; the comment before it ends at the '>' at 5:14, so that the "
       "markup it holds is read as settings\n"},
      {"an end tag after the settings",
       "<settings><locale>fr</locale></settings></settings>\n<!-- end -->",
       {{"locale", "fr"}},
       "assets/settings.xml:1:41: warning: </settings> closes no element, and the reader stops "
       "there: what follows the document's element is not read\n"},
  };
  test_support::TempFolder folder("settings-file");
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(folder.Path());
  for (const auto& c : cases) {
    // Adds the case's label to any failure inside the loop, since all cases share the same lines
    // of code.
    SCOPED_TRACE(c.label);
    folder.Write("assets/settings.xml", c.text);
    ForgetContentErrors();  // each case is another file under the same name
    store.Clear();
    testing::internal::CaptureStderr();
    // True in every case, the damaged texts included: a warning does not make the load fail, and
    // neither does losing the settings after a stray end tag.
    EXPECT_TRUE(LoadSettingsFile(store));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.said);
    EXPECT_EQ(Entries(), c.read);
  }
  // Elements nested deeper than the reader goes end the reading there: the
  // settings read before it are set.
  std::string deep = "<settings><locale>fr</locale>";
  // The settings element is the first open one, so the last of these kMaxXmlDepth elements is one
  // too many. The first opens at column 30, after 29 characters, and each takes 3 columns; with a
  // limit of 4, the fourth would stand at 30 + 3 * 3 = 39.
  for (size_t i = 0; i < kMaxXmlDepth; ++i) deep += "<a>";
  folder.Write("assets/settings.xml", deep + "<vsync>1</vsync></settings>");
  store.Clear();
  testing::internal::CaptureStderr();
  EXPECT_TRUE(LoadSettingsFile(store));
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "assets/settings.xml:1:" + std::to_string(30 + 3 * (kMaxXmlDepth - 1)) +
                ": warning: <a> opens inside " + std::to_string(kMaxXmlDepth) +
                " open elements, deeper than the reader goes: it stops here\n");
  // The outermost <a> is a child of the settings element and is set, with no text. Those inside it
  // are not settings of their own, and vsync comes after the point where reading stopped.
  EXPECT_EQ(Entries(), (Entries_t{{"a", ""}, {"locale", "fr"}}));
  // The working directory leaves the temporary folder before the folder object is destroyed.
  std::filesystem::current_path(previous);
}

// A settings file far larger than a game's (a long comment, many keys) is
// read: what bounds it is what reading costs, up to 16 MiB; one larger is
// refused unread, said once, and the game runs on its defaults.
TEST_F(SettingsStoreTest, LargeSettingsFilesAreReadUpToWhatReadingCosts) {
  test_support::TempFolder folder("settings-large");
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(folder.Path());
  // A comment of 1.5 MiB makes the file large without adding a setting, so the outcome depends on
  // its size alone.
  const std::string comment = "<!-- " + std::string(1536 * 1024, 'x') + " -->\n";
  folder.Write("assets/settings.xml",
               "<settings>\n" + comment + "<locale>fr</locale>\n</settings>\n");
  testing::internal::CaptureStderr();
  EXPECT_TRUE(LoadSettingsFile(store));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(Entries(), (Entries_t{{"locale", "fr"}}));

  store.Clear();
  // The next text is a different file under the path already loaded, as in the cases of the test
  // above.
  ForgetContentErrors();
  // 16u << 20 is 16777216, the limit itself. The filler alone reaches it, and the markup around it
  // takes the file over.
  folder.Write("assets/settings.xml", "<settings>\n<!-- " + std::string(16u << 20, 'x') +
                                          " -->\n"
                                          "<locale>fr</locale>\n</settings>\n");
  testing::internal::CaptureStderr();
  // False here means that nothing was set: the locale in the file must not show up among the
  // entries.
  EXPECT_FALSE(LoadSettingsFile(store));
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "assets/settings.xml: the settings file is larger than 16777216 bytes and is not read; "
            "the game runs on its defaults\n");
  EXPECT_TRUE(Entries().empty());
  std::filesystem::current_path(previous);
}

}  // namespace
