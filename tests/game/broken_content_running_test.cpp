// The sample game with one of its files broken, played on the memory
// backends: the first error is named once, on standard error and in the log,
// with its file and line, what can be kept is kept, and the player is never
// left on a screen without a way on.
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "core/app/platform_impl.h"
#include "core/render/text/string_table.h"
#include "core/platform/log/content_error.h"
#include "lua/lauxlib.h"
#include "pack_writer.h"
#include "running_game_fixture.h"

namespace {

namespace fs = std::filesystem;
using host::window::MessageId;

class BrokenContentTest : public RunningGameTest {
 protected:
  BrokenContentTest() : RunningGameTest("broken-content") {}

  // A copy of the sample with one file (below "assets/") replaced; answers
  // the game's folder.
  std::string BreakSample(const std::string& path, const std::string& text) {
    const fs::path game = fs::path(mData / "game");
    fs::remove_all(game);
    fs::copy(fs::path(ENGINE_SOURCE_DIR) / "sample", game, fs::copy_options::recursive);
    std::ofstream(game / "assets" / path, std::ios::binary | std::ios::trunc) << text;
    return game.string();
  }

  static std::string SampleFile(const std::string& path) {
    std::stringstream text;
    text << std::ifstream(fs::path(ENGINE_SOURCE_DIR) / "sample" / "assets" / path,
                          std::ios::binary)
                .rdbuf();
    return text.str();
  }

  // Plays the broken copy: `step` is called each frame with the platform's
  // milliseconds since the start and answers whether to go on; the run ends
  // when it stops or after a minute. Fills `printed` (the sample's notes)
  // and `errors` (standard error).
  void Play(const std::string& game, const std::function<bool(TPlatform&, uint32_t ms)>& step) {
    testing::internal::CaptureStderr();
    printed = RunSample(
        [&](TPlatform& platform) {
          const uint32_t start = platform.GetTime();
          platform.AddTask(std::make_unique<TickScript>([&platform, start, step](int) {
            const uint32_t ms = platform.GetTime() - start;
            if (ms < 60000 && step(platform, ms)) return true;
            platform.Exit(0);
            return false;
          }));
        },
        [](TPlatform&) {}, "splashtime=0", game);
    errors = testing::internal::GetCapturedStderr();
  }

  // Plays the broken copy, clicking (x, y) `times` times, `gapMs` apart,
  // while the title's menu shows; `beforeClick`, when given, runs before
  // each look with the clicks made so far. Answers the clicks made.
  int ClickOnTheTitle(const std::string& game, int times, int x, int y, uint32_t gapMs,
                      const std::function<void(int clicks)>& beforeClick = {}) {
    int clicks = 0;
    uint32_t due = 0;
    Play(game, [&](TPlatform& platform, uint32_t ms) {
      if (!TitleMenuShown(platform.Impl()) || ms < due) return true;
      if (beforeClick) beforeClick(clicks);
      if (clicks == times) return false;
      PostClick(platform.Impl(), x, y);
      ++clicks;
      due = ms + gapMs;
      return true;
    });
    return clicks;
  }

  // A step that ends the run `ms` after the log first shows `line`.
  std::function<bool(TPlatform&, uint32_t)> UntilLogged(const std::string& line,
                                                        uint32_t ms = 1500) {
    auto seen = std::make_shared<uint32_t>(0);
    return [this, line, ms, seen](TPlatform&, uint32_t now) {
      if (*seen == 0 && Log().find(line) != std::string::npos) *seen = now + 1;
      return *seen == 0 || now < *seen + ms;
    };
  }

  // The value of a Lua expression in the game's main state, as text ("" when
  // it cannot be had).
  static std::string LuaValue(const std::string& expression) {
    lua_State* L = MainState();
    if (L == nullptr) return "";
    const int top = lua_gettop(L);
    const std::string chunk = "return tostring(" + expression + ")";
    std::string value;
    if (luaL_loadbuffer(L, chunk.data(), chunk.size(), "=test") == 0 &&
        lua_pcall(L, 0, 1, 0) == 0 && lua_isstring(L, -1))
      value = lua_tostring(L, -1);
    lua_settop(L, top);
    return value;
  }

  std::string printed;
  std::string errors;
};

// A title scene that does not compile: the error is named with its line, the
// empty title layer goes, and the main loop goes on (to the screen that says
// so, whose way on is the garden).
TEST_F(BrokenContentTest, ATitleSceneThatDoesNotCompileIsReportedAndTheGameGoesOn) {
  const std::string game = BreakSample("scenes/title.lua", "MakeScene{\n  x = = 1,\n}\n");
  Play(game, UntilLogged("closes again"));
  EXPECT_EQ(CountOf(errors, "scenes/title.lua:2:"), 1u) << errors;
  EXPECT_NE(Log().find("scenes/title.lua:2: unexpected symbol"), std::string::npos) << Log();
  EXPECT_NE(printed.find("sample: title closed: nil\n"), std::string::npos) << printed;
}

// A scene file that makes no scene (here an empty one) cannot open: no
// invisible layer is left to take every click; it is said on screen as a
// broken one is, with the file and the reason, and named once on standard
// error; a key takes the player on to a screen that answers. The title is
// the first screen; the garden opens from the title's "Garden", the board
// with M over the title.
TEST_F(BrokenContentTest, AnEmptySceneFileIsSaidOnScreenAndTheGameGoesOn) {
  const struct {
    const char* path;
    std::function<void(TPlatformImpl&)> open;  // on the title's menu; none: at the start
    const char* what;
    const char* next;  // the layer on top once the player goes on
  } cases[] = {
      {"scenes/title.lua", nullptr, "The title cannot be shown", "garden"},
      {"scenes/garden.lua", [](TPlatformImpl& impl) { PostClick(impl, 400, 355); },
       "The garden cannot be shown", "title"},
      {"scenes/match3.lua", [](TPlatformImpl& impl) { PostKey(impl, 'M'); },
       "The match-three board cannot be shown", "title"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    ForgetContentErrors();
    const std::string game = BreakSample(c.path, "");
    bool opened = c.open == nullptr;
    std::string seen;  // "<what> | <reason>" of the screen met
    bool wentOn = false;
    Play(game, [&](TPlatform& platform, uint32_t) {
      TPlatformImpl& impl = platform.Impl();
      if (!opened) {
        if (TitleMenuShown(impl)) {
          c.open(impl);
          opened = true;
        }
        return true;
      }
      const std::string top = LuaValue("sample.TopLayer()");
      if (seen.empty()) {
        if (top.rfind("cannot_open_", 0) != 0) return true;
        SaveTestFrame(impl, std::string("empty-") + fs::path(c.path).stem().string() + ".png");
        seen = LuaValue("scene.GetNode('', 'what').GetText()") + " | " +
               LuaValue("scene.GetNode('', 'why').GetText()");
        PostKey(impl, 0x0D);
        return true;
      }
      wentOn = top == c.next && (top != "title" || TitleMenuShown(impl));
      return !wentOn;
    });
    const std::string reason =
        std::string(c.path) + ": the file makes no scene (it declares no window to show)";
    EXPECT_EQ(seen, std::string(c.what) + " | " + reason);
    EXPECT_TRUE(wentOn) << printed;
    EXPECT_EQ(CountOf(errors, reason), 1u) << errors;
  }
}

// A string table cut in the middle of a row keeps the rows before it (the
// window's title comes from the first), leaves the cut row out and says
// where it was cut.
TEST_F(BrokenContentTest, AStringTableCutInARowKeepsTheRowsBeforeIt) {
  const std::string whole = SampleFile("strings.xml");
  const std::size_t cut = whole.find("localizer_number_thousands_format</Data></Cell><Cell><Da");
  ASSERT_NE(cut, std::string::npos);
  const std::string game = BreakSample("strings.xml", whole.substr(0, cut + 56));
  std::string title;
  Play(game, [&](TPlatform& platform, uint32_t ms) {
    auto& impl = platform.Impl();
    title = impl.Windows().GetTitle(impl.MainWindow());
    return ms < 3000 || !TitleMenuShown(impl);
  });
  EXPECT_EQ(title, "Qev: Sample Game");
  EXPECT_EQ(CountOf(errors, "strings.xml:10:"), 1u) << errors;
  EXPECT_NE(errors.find("the file ends inside a tag or a text: it is cut short"), std::string::npos)
      << errors;
}

// Markup in the text of the string table's second row cuts that text at its
// "<": every row is kept, and the place is named once.
TEST_F(BrokenContentTest, AStringTableWithADamagedRowKeepsEveryOtherRow) {
  std::string strings = SampleFile("strings.xml");
  const std::size_t text = strings.find("Leave the game?");
  ASSERT_NE(text, std::string::npos);
  strings.replace(text, 15, "Line one<br>Line two");
  const std::string game = BreakSample("strings.xml", strings);
  std::string title;
  std::vector<std::string> kept;
  Play(game, [&](TPlatform& platform, uint32_t ms) {
    auto& impl = platform.Impl();
    title = impl.Windows().GetTitle(impl.MainWindow());
    kept.clear();
    for (const char* label : {"quit_question", "localizer_number_tens_format",
                              "localizer_number_billions_format"})
      if (platform.GetStringTable()->Find(label) != nullptr) kept.push_back(label);
    return ms < 3000 || !TitleMenuShown(impl);
  });
  EXPECT_EQ(title, "Qev: Sample Game");
  EXPECT_EQ(kept, (std::vector<std::string>{"quit_question", "localizer_number_tens_format",
                                            "localizer_number_billions_format"}));
  EXPECT_EQ(CountOf(errors, "strings.xml:8:"), 1u) << errors;
  EXPECT_NE(errors.find("the text of 'quit_question' ends at a '<' that begins no end tag"),
            std::string::npos)
      << errors;
}

// A string table of garbage is named once with its first fault; the labels
// the game asks for every frame are each logged missing once.
TEST_F(BrokenContentTest, AStringTableOfGarbageIsNamedOnceAndMissingLabelsLoggedOnce) {
  const std::string game = BreakSample("strings.xml", "\x89 this is no string table \x01\x02\n");
  Play(game, [&](TPlatform& platform, uint32_t ms) {
    return ms < 4000 || !TitleMenuShown(platform.Impl());
  });
  EXPECT_EQ(CountOf(errors, "strings.xml: the string table holds no strings"), 1u) << errors;
  const std::string log = Log();
  EXPECT_GE(CountOf(log, "Missing string for label"), 1u) << log;
  for (std::size_t at = log.find("Missing string for label '"); at != std::string::npos;
       at = log.find("Missing string for label '", at + 1)) {
    const std::string line = log.substr(at, log.find('\n', at) - at);
    EXPECT_EQ(CountOf(log, line), 1u) << line;
  }
}

// A string table or asset list that yields nothing at all cannot be what
// its author meant: an empty "strings.xml" (the game's texts show as
// "#####"), an empty table of the language a script picks, a folder in the
// place of another language's table, or a named pipe (the texts come from
// the table the game falls back to), an empty asset list and a folder in an asset list's
// place are each named once, on standard error and in the log, as damaged
// ones are; the game goes on.
TEST_F(BrokenContentTest, ContentFilesThatYieldNothingAreNamedOnce) {
  const fs::path assets = fs::path(BreakSample("strings.xml", "")) / "assets";
  fs::create_directories(assets / "strings" / "fr");
  std::ofstream(assets / "strings" / "fr" / "strings.xml");
  fs::create_directories(assets / "strings" / "de" / "strings.xml");
  fs::create_directories(assets / "strings" / "es");
  ASSERT_EQ(mkfifo((assets / "strings" / "es" / "strings.xml").c_str(), 0600), 0);
  std::ofstream(assets / "xml" / "assets.xml");
  fs::create_directories(assets / "xml" / "levels.xml");
  bool asked = false;
  Play(assets.parent_path().string(), [&](TPlatform&, uint32_t ms) {
    if (ms < 1000) return true;
    if (!asked) {
      for (const char* call :
           {"state.SetLanguage('fr', true)", "state.SetLanguage('de', true)",
            "state.SetLanguage('fr', true)", "state.SetLanguage('es', true)",
            "state.SetLanguage('es', true)", "asset.LoadFile('xml/assets.xml')",
            "asset.LoadFile('xml/levels.xml')", "asset.LoadFile('xml/assets.xml')"})
        LuaValue(call);
      asked = true;
    }
    return ms < 1500;
  });
  const std::string lines[] = {
      "strings.xml: the string table is empty: it holds no strings\n",
      "strings/fr/strings.xml: the string table is empty: it holds no strings\n",
      "strings/de/strings.xml: the string table is a folder, not a file, and is not read: the "
      "texts come from \"strings.xml\"\n",
      "strings/es/strings.xml: the string table is a named pipe, not a file, and is not read: the "
      "texts come from \"strings.xml\"\n",
      "xml/assets.xml: the asset list is empty: it names no asset\n",
      "xml/levels.xml: the asset list is a folder, not a file, and is not read\n",
  };
  // Whole lines: one file's name ends with another's.
  for (const std::string& line : lines) {
    EXPECT_EQ(CountOf("\n" + errors, "\n" + line), 1u) << line << errors;
    EXPECT_EQ(CountOf(Log(), ": " + line.substr(0, line.size() - 1) + "\r\n"), 1u) << line;
  }
  EXPECT_EQ(CountOf(errors, "\n"), std::size(lines)) << errors;
}

// A particle script that does not compile: the garden opens without its
// fireflies, and the compiler's reason is named with the script's line.
TEST_F(BrokenContentTest, AParticleScriptThatDoesNotCompileIsNamedWithItsReason) {
  const std::string game = BreakSample("fx/fireflies.lua", "local a = 1\nInit { = }\n");
  bool clicked = false;
  const auto logged = UntilLogged("fx/fireflies.lua:2:", 500);
  Play(game, [&](TPlatform& platform, uint32_t ms) {
    if (!clicked && TitleMenuShown(platform.Impl())) {
      PostClick(platform.Impl(), 400, 355);  // "Garden"
      clicked = true;
    }
    const bool goOn = logged(platform, ms);
    if (!goOn) SaveTestFrame(platform.Impl(), "broken-fireflies.png");
    return goOn;
  });
  EXPECT_EQ(CountOf(errors, "fx/fireflies.lua:2:"), 1u) << errors;
  EXPECT_EQ(errors.find("cannot be loaded"), std::string::npos) << errors;
}

// A question whose scene fails answers its caller with nothing (nil), its
// layer goes, and the game takes the next key; the error is named once
// with its line.
TEST_F(BrokenContentTest, AQuestionWhoseSceneFailsAnswersNilAndLetsTheGameGoOn) {
  const std::string game = BreakSample("scenes/quit_question.lua", "local panel\n\npanel.x = 1\n");
  int escapes = 0;
  uint32_t due = 0;
  Play(game, [&](TPlatform& platform, uint32_t ms) {
    auto& impl = platform.Impl();
    // The first key once the title has shown for a moment, as a player's.
    if (due == 0 && TitleMenuShown(impl)) due = ms + 300;
    if (due == 0 || ms < due) return true;
    if (escapes > 0) SaveTestFrame(impl, "broken-dialog-" + std::to_string(escapes) + ".png");
    if (escapes == 2) return false;
    impl.Windows().PostInput({impl.MainWindow(), MessageId::kKeyDown, 0x1B, 0});
    impl.Windows().PostInput({impl.MainWindow(), MessageId::kKeyUp, 0x1B, 0});
    ++escapes;
    due = ms + 2500;
    return true;
  });
  EXPECT_EQ(CountOf(printed, "sample: key 27\n"), 2u) << printed;
  EXPECT_EQ(CountOf(printed, "sample: quit dialog: nil\n"), 2u) << printed;
  EXPECT_EQ(CountOf(errors, "scenes/quit_question.lua:3:"), 1u) << errors;
  EXPECT_EQ(CountOf(errors, "\n"), 1u) << errors;  // one line
  EXPECT_NE(Log().find("scenes/quit_question.lua:3:"), std::string::npos) << Log();
}

// A button whose command fails on every click: the error is named once,
// with its line, in the log as on standard error, and the title stays.
TEST_F(BrokenContentTest, AButtonCommandThatFailsIsNamedOnce) {
  std::string title = SampleFile("scenes/title.lua");
  const std::string options = "if sample then sample.note(\"menu options\") end";
  const std::size_t at = title.find(options);
  ASSERT_NE(at, std::string::npos);
  title.replace(at, options.size(), "local broken = nil; broken.field = 1");
  const int line = 1 + static_cast<int>(std::count(title.begin(), title.begin() + static_cast<std::ptrdiff_t>(at), '\n'));
  const std::string place = "scenes/title.lua:" + std::to_string(line) + ": attempt to index";
  const std::string game = BreakSample("scenes/title.lua", title);
  EXPECT_EQ(ClickOnTheTitle(game, 3, 400, 415, 1000), 3);  // "Options"
  EXPECT_EQ(CountOf(errors, place), 1u) << errors;
  EXPECT_EQ(CountOf(Log(), place), 1u) << Log();
}

// A damaged sound is named once with why, however often it plays, and is
// not said to be missing: its file is there.
TEST_F(BrokenContentTest, ADamagedSoundIsNamedOnceAndNotCalledMissing) {
  const std::string game = BreakSample("sounds/click.ogg", std::string("OggS\0\x02 no stream here", 22));
  // Nothing is at (760, 20): only the click's sound.
  EXPECT_EQ(ClickOnTheTitle(game, 3, 760, 20, 500), 3);
  EXPECT_EQ(CountOf(errors, "sounds/click.ogg: OGG file could not be opened: "), 1u) << errors;
  EXPECT_EQ(CountOf(Log(), "sounds/click.ogg: OGG file could not be opened: "), 1u) << Log();
  EXPECT_EQ(Log().find("Asset Missing (sounds/click"), std::string::npos) << Log();
  EXPECT_EQ(Log().find("No valid sound file found"), std::string::npos) << Log();
}

// A hidden object whose state key is misspelt is named at its declaration,
// once for each object, as the room opens: also one a helper function
// answers, as the guide's room builds its objects, at the line that calls
// the helper. The level then has nothing to find, which is said as well.
TEST_F(BrokenContentTest, AMisspeltObjectTypeNamesTheObjectsDeclaration) {
  std::string room = SampleFile("scenes/hog_room.lua");
  const std::string key = "object_type = hoggame.OBJECT_STATE.kHidden,";
  ASSERT_NE(room.find(key), std::string::npos);
  room.replace(room.find(key), key.size(), "object_typ = hoggame.OBJECT_STATE.kHidden,");
  const std::string container = "local container = ";
  ASSERT_NE(room.find(container), std::string::npos);
  room.insert(room.find(container),
              "local function Object(name, x, y)\n"
              "  return HOGObject{ name = name, image = \"images/hog/\" .. room.objects[1].name .. "
              "\".png\",\n"
              "                    x = x, y = y, objectType = hoggame.OBJECT_STATE.kHidden }\n"
              "end\n"
              "table.insert(declarations, Object(\"extra\", 40, 40))\n");
  const auto lineOf = [&room](const std::string& text) {
    const size_t at = room.find(text);
    EXPECT_NE(at, std::string::npos) << text;
    return std::count(room.begin(), room.begin() + static_cast<std::ptrdiff_t>(at), '\n') + 1;
  };
  // The line of the declaration function's call, and of the helper's.
  const auto line = lineOf("table.insert(declarations, HOGObject{");
  const auto helped = lineOf("table.insert(declarations, Object(");
  bool pressed = false;
  Play(BreakSample("scenes/hog_room.lua", room), [&](TPlatform& platform, uint32_t) {
    if (!pressed && TitleMenuShown(platform.Impl())) {
      PostKey(platform.Impl(), 'H', 'h');
      pressed = true;
    }
    return !(pressed && HogRoomReady(platform.Impl()));
  });
  const std::string place =
      "scenes/hog_room.lua:" + std::to_string(line) + ": warning: the HOGObject \"";
  EXPECT_GE(CountOf(errors, place), 5u) << errors;
  EXPECT_EQ(CountOf(errors, "\" has the key \"object_typ\", which no hidden object reads "
                            "(\"object_type\" is meant?): it stays an ordinary object, none to "
                            "find\n"),
            CountOf(errors, place))
      << errors;
  EXPECT_EQ(CountOf(errors, "scenes/hog_room.lua:" + std::to_string(helped) +
                                ": warning: the HOGObject \"extra\" has the key \"objectType\", "
                                "which no hidden object reads"),
            1u)
      << errors;
  EXPECT_EQ(CountOf(errors, "the hidden-object level has no object to find"), 1u) << errors;
}

// A pack cut short while the game runs (the game updated under it, its
// drive taken away): a sound read from it afterwards names the pack as cut,
// once, with the sound, and the game goes on. The cut falls inside the
// sound, whose rest lies on the next page, where reading the pack's mapping
// would fault.
TEST_F(BrokenContentTest, ASoundFromAPackCutWhileTheGameRunsIsNamedAsCut) {
  const std::string game = BreakSample("sounds/click.ogg", "");
  fs::remove(fs::path(game) / "assets" / "sounds/click.ogg");
  const std::string click = SampleFile("sounds/click.ogg");
  const auto packed = [&](std::size_t padding) {
    packmaker::PackWriter writer;
    writer.AddData("padding.bin", std::string(padding, 'p'));
    writer.AddData("sounds/click.ogg", click);
    std::string bytes;
    EXPECT_TRUE(writer.Build(bytes));
    return bytes;
  };
  // The sound begins 100 bytes before a page ends.
  const std::size_t head = packed(0).find(click);
  const std::string pack = packed(8192 - 100 - head);
  const std::size_t soundAt = pack.find(click);
  ASSERT_EQ(soundAt, 8192u - 100);
  const fs::path path = fs::path(game) / "assets" / "sounds.lvp";
  std::ofstream(path, std::ios::binary) << pack;

  // The pack is cut inside the sound's first page before the first click
  // at (760, 20), where nothing is: only the click's sound.
  EXPECT_EQ(ClickOnTheTitle(game, 2, 760, 20, 500,
                            [&](int clicks) {
                              if (clicks == 0) fs::resize_file(path, soundAt + 40);
                            }),
            2);
  const std::string named =
      "assets/sounds.lvp: the pack is cut short: it holds " + std::to_string(soundAt + 40) +
      " bytes of the " + std::to_string(pack.size()) +
      " it held when the game started, and sounds/click.ogg, the first entry read past its "
      "end, cannot be read whole, nor can any entry past byte " +
      std::to_string(soundAt + 40) + "\n";
  EXPECT_EQ(errors, named);
  EXPECT_EQ(CountOf(Log(), named.substr(0, named.size() - 1)), 1u) << Log();
}

// A pack cut short while the game runs, before the match-three board is
// opened from it: the pack is named once as cut, with the entry that first
// met the cut; the level it held is not read as a level without elements,
// nor the screen's script run cut.
TEST_F(BrokenContentTest, APackCutWhileTheGameRunsIsNamedOnceWithTheEntryThatMetTheCut) {
  const struct {
    const char* what;
    std::vector<std::string> files;  // packed, the first one cut
    const char* named;               // the pack's line begins so
  } cases[] = {
      {"levels",
       {"levels/match3.xml", "boards/match3.txt"},
       "assets/content.lvp: the pack is cut short: it holds "},
      {"the screen's script",
       {"scenes/match3.lua"},
       "assets/content.lvp: the pack is cut short: it holds "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ForgetContentErrors();
    const std::string game = BreakSample("padding.bin", "");
    packmaker::PackWriter writer;
    writer.AddData("padding.bin", std::string(20000, 'p'));
    for (const std::string& file : c.files) {
      writer.AddData(file, SampleFile(file));
      fs::remove(fs::path(game) / "assets" / file);
    }
    std::string pack;
    ASSERT_TRUE(writer.Build(pack));
    const std::size_t cutAt = pack.find(SampleFile(c.files.front())) + 10;
    const fs::path path = fs::path(game) / "assets" / "content.lvp";
    std::ofstream(path, std::ios::binary) << pack;
    bool pressed = false;
    Play(game, [&](TPlatform& platform, uint32_t ms) {
      if (!pressed) {
        if (!TitleMenuShown(platform.Impl())) return ms < 20000;
        fs::resize_file(path, cutAt);
        PostKey(platform.Impl(), 'M');
        pressed = true;
        return true;
      }
      return Log().find("the pack is cut short") == std::string::npos || ms < 2000;
    });
    const std::string line = std::string(c.named) + std::to_string(cutAt) + " bytes of the " +
                             std::to_string(pack.size()) + " it held when the game started, and " +
                             c.files.front() +
                             ", the first entry read past its end, cannot be read whole, " +
                             "nor can any entry past byte " + std::to_string(cutAt) + "\n";
    EXPECT_EQ(errors.rfind(line, 0), 0u) << errors;
    EXPECT_EQ(CountOf(errors, "the pack is cut short"), 1u) << errors;
    EXPECT_EQ(CountOf(Log(), "the pack is cut short"), 1u) << Log();
    EXPECT_EQ(CountOf(errors, "holds no element"), 0u) << errors;
    EXPECT_EQ(CountOf(errors, "expected"), 0u) << errors;  // no script read cut
  }
}

// An image that every button of the title uses, cut or missing, is named
// once, with why, however many sprites ask for it.
TEST_F(BrokenContentTest, ABrokenImageIsNamedOnceForAllItsSprites) {
  const std::string whole = SampleFile("images/ui_button.png");
  const struct {
    const char* what;
    bool missing;
    const char* named;
  } cases[] = {
      {"cut", false, "images/ui_button.png: the PNG file ends before its image does"},
      {"missing", true, "images/ui_button.png: the image file is not there"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ForgetContentErrors();
    const std::string game = BreakSample("images/ui_button.png", whole.substr(0, whole.size() / 2));
    if (c.missing) fs::remove(fs::path(game) / "assets/images/ui_button.png");
    Play(game, [&](TPlatform&, uint32_t ms) { return ms < 3000; });
    EXPECT_EQ(CountOf(errors, c.named), 1u) << errors;
    EXPECT_EQ(CountOf(Log(), c.named), 1u) << Log();
    // A missing image is there for each sprite that goes without, in the
    // log alone; a cut one needs no more than its one line.
    if (!c.missing) {
      EXPECT_EQ(CountOf(Log(), "images/ui_button.png"), 1u) << Log();
    }
  }
}

// Files far larger than any of their kind are refused before they are
// read, and named once: the start is not held up by reading them.
class BrokenContentOversizedTest : public BrokenContentTest {
 protected:
  void PlayWithOversized(const std::string& file, const std::string& named) {
    const std::string game = BreakSample(file, "<big>");
    // A sparse tail: 200 MB that take no time to write.
    fs::resize_file(fs::path(game) / "assets" / file, 200u << 20);
    Play(game, [&](TPlatform& platform, uint32_t ms) {
      return ms < 4000 && !TitleMenuShown(platform.Impl());
    });
    EXPECT_EQ(CountOf(errors, named), 1u) << errors;
    EXPECT_EQ(CountOf(errors, "\n"), 1u) << errors;
    EXPECT_EQ(CountOf(Log(), named), 1u) << Log();
  }
};

TEST_F(BrokenContentOversizedTest, SoundPoolsAreRefusedUnreadAndNamedOnce) {
  PlayWithOversized("xml/soundpools.xml",
                    "xml/soundpools.xml: the file is larger than 16777216 bytes and is not read");
}

TEST_F(BrokenContentOversizedTest, SettingsAreRefusedUnreadAndNamedOnce) {
  PlayWithOversized("settings.xml",
                    "assets/settings.xml: the settings file is larger than 16777216 bytes and is "
                    "not read");
}

// A settings file of 1.5 MiB (a long comment) is read, what reading it
// costs being small; one whose commented-out setting holds markup, which
// ends the comment and the settings early, names the place where the
// settings' reading went astray, and what it lost. One declared in
// windows-1252 (in single quotes, as Python's ElementTree writes the
// declaration) has its text read as that encoding's characters, and its
// places counted in them.
TEST_F(BrokenContentTest, LargeSettingsAreReadAndAReadingGoneAstrayIsPlaced) {
  const std::string sample = SampleFile("settings.xml");
  const std::size_t end = sample.find("</settings>");
  ASSERT_NE(end, std::string::npos);
  const std::string declared = "version=\"1.0\" encoding=\"UTF-8\"";
  ASSERT_NE(sample.find(declared), std::string::npos);
  const struct {
    const char* what;
    std::string inside;
    const char* marker;
    const char* named;
    const char* declaration;  // in place of the sample's, or null
  } cases[] = {
      {"a long comment",
       "  <!-- " + std::string(1536 * 1024, 'x') + " -->\n  <testmarker>1</testmarker>\n", "1", "",
       nullptr},
      {"a setting commented out", "  <!-- <locale>de</locale> -->\n  <testmarker>1</testmarker>\n",
       "",
       "assets/settings.xml:6:18: </locale> ends <settings> here: the 1 setting after it "
       "(testmarker) is "
       "not set; the comment before it ends at the '>' at 6:15, so that the markup it holds is "
       "read as "
       "settings\n",
       nullptr},
      {"windows-1252 text", "  <testmarker>\x93" "Caf\xE9\x94 \x80&</testmarker>\n",
       "\xE2\x80\x9C""Caf\xC3\xA9\xE2\x80\x9D \xE2\x82\xAC&",
       "assets/settings.xml:6:23: warning: an '&' that begins no known entity; it is read as "
       "written\n",
       "version='1.0' encoding='windows-1252'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ForgetContentErrors();
    std::string text = sample.substr(0, end) + c.inside + sample.substr(end);
    if (c.declaration != nullptr) text.replace(text.find(declared), declared.size(), c.declaration);
    const std::string game = BreakSample("settings.xml", text);
    std::string marker = "unread";
    Play(game, [&](TPlatform& platform, uint32_t ms) {
      if (!TitleMenuShown(platform.Impl())) return ms < 20000;
      marker = TPlatform::GetConfig("testmarker", "").CStr();
      return false;
    });
    EXPECT_EQ(marker, c.marker);
    EXPECT_EQ(errors, c.named);
  }
}

// A particle script whose Update fails every frame with the frame's number
// in its words is one fault, its numbers left out: named once on standard
// error, with its line; in the log once, as the script host's lines are
// ("Lua error: ..."), and then counted, a line a second, where it was a line
// a frame; the garden goes on.
TEST_F(BrokenContentTest, AParticleUpdateFailingEveryFrameIsNamedOnce) {
  std::string fireflies = SampleFile("fx/fireflies.lua");
  const std::string update = "function Update(seconds)\n";
  const std::size_t at = fireflies.find(update);
  ASSERT_NE(at, std::string::npos);
  fireflies.insert(at + update.size(), "  frames = (frames or 0) + 1\n  error(\"frame \" .. frames)\n");
  const std::ptrdiff_t updateEnd = static_cast<std::ptrdiff_t>(at + update.size());
  const int line = 2 + static_cast<int>(std::count(fireflies.begin(), fireflies.begin() + updateEnd, '\n'));
  const std::string place = "fx/fireflies.lua:" + std::to_string(line) + ": frame ";
  const std::string game = BreakSample("fx/fireflies.lua", fireflies);
  bool clicked = false;
  uint32_t clickedAt = 0;
  Play(game, [&](TPlatform& platform, uint32_t ms) {
    if (!clicked && TitleMenuShown(platform.Impl())) {
      PostClick(platform.Impl(), 400, 355);  // "Garden"
      clicked = true;
      clickedAt = ms;
    }
    // Some seconds of the garden, counted from the click: a loaded machine
    // may show the title late.
    return !clicked || ms < clickedAt + 4000;
  });
  EXPECT_EQ(CountOf(errors, place), 1u) << errors;
  EXPECT_EQ(CountOf(Log(), "Lua error: " + place + "1\r\n"), 1u) << Log();
  EXPECT_EQ(CountOf(Log(), "Lua error: "), 1u) << Log();
  // Some seconds of the garden: a count for each, none for each frame.
  EXPECT_GE(CountOf(Log(), place + "1: the same error again "), 2u) << Log();
  EXPECT_LE(CountOf(Log(), place), 8u) << Log();
}

// The match-three board opened (M over the title) with one of its files
// changed: a board of 65 columns plays (its tile backs running their
// animation's own frame script); a level or tile-back animation that names
// nothing is named once, with its own file and place, on standard error and
// in the log, however many tile backs ask for it.
TEST_F(BrokenContentTest, TheMatchThreeBoardNamesItsBrokenFilesOnce) {
  const auto changed = [](const std::string& path, const std::string& from,
                          const std::string& to) {
    std::string text = SampleFile(path);
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
  };
  std::string wide = "8:8:520:8";
  for (int x = 0; x < 65; ++x) wide += "," + std::to_string(x) + ":0:0:0";
  std::string large = "52:52:520:520";
  while (large.size() < (1200u << 10))
    for (int y = 1; y <= 8; ++y)
      for (int x = 1; x <= 8; ++x)
        large += "," + std::to_string(x) + ":" + std::to_string(y) + ":0:0";
  const struct {
    const char* what;
    std::string path;
    std::string text;
    const char* named;  // the one line on standard error, "" for none
    const char* logged;  // in the log exactly once, or ""
    int children;        // sprites on the board node; -1: not looked at
    // Whether every tile back ran the animation's frame script (which makes
    // it half transparent); the others have none to run.
    bool framed;
    // A second file changed, or none.
    std::string alsoPath;
    std::string alsoText;
  } cases[] = {
      // Its tile-back animation carries a frame script, which runs in each
      // tile back's own script, as in every sprite's.
      {"a board of 65 columns", "boards/match3.txt", wide, "", "", 130, true,
       "anims/match3_tileback.xml",
       changed("anims/match3_tileback.xml", "</sequence>",
               "<script luascript=\"Self().SetAlpha(0.5)\"/></sequence>")},
      // Larger than 1 MiB, its later entries overwriting the earlier ones:
      // what it costs is the deal of its cells, and it plays.
      {"a board file of 1.2 MiB", "boards/match3.txt", large, "", "", 160, false, {}, {}},
      {"a tile-back animation without frames", "anims/match3_tileback.xml",
       "<sequence name=\"tileback\"><img name=\"tileback.png\"/><framelist/></sequence>",
       "anims/match3_tileback.xml: Animation anims/match3_tileback.xml does not contain any "
       "frames!\n",
       "does not contain any frames!", -1, false, {}, {}},
      {"a CDATA board name", "levels/match3.xml",
       changed("levels/match3.xml", "<boardname>match3</boardname>",
               "<boardname><![CDATA[match3]]></boardname>"),
       "levels/match3.xml:6:3: the match-three level's <boardname> holds no text, so it names no "
       "board (the path made of it, \"boards/.txt\", cannot be read) (the file is damaged at "
       "line 6, column 14: a CDATA section, which the game's reader reads as an element, not as "
       "text)\n",
       "", 0, false, {}, {}},
      // A board saved by an editor that writes a byte-order mark plays; a
      // level element commented out whose markup ends the comment early
      // loses the elements after it, named at the end tag that ended the
      // level, with the comment's place.
      {"a board with a byte-order mark, a level element commented out", "levels/match3.xml",
       changed("levels/match3.xml", "  <time>0</time>",
               "  <!-- <time>5</time> -->\n  <time>0</time>"),
       "levels/match3.xml:15:15: </time> ends <level> here: the 2 elements after it (time, "
       "background) are not read; the comment before it ends at the '>' at 15:13, so that the "
       "markup it holds is read as the level's elements\n",
       "", -1, false, "boards/match3.txt", "\xEF\xBB\xBF" + SampleFile("boards/match3.txt")},
      {"a goal without its object", "levels/match3.xml",
       changed("levels/match3.xml", "<goal object=\"sapphire\" amount=\"0\"/>",
               "<goal amount=\"0\"/>"),
       "levels/match3.xml:11:3: the match-three level's <goal> names no piece (its \"object\" "
       "attribute is missing or empty): its pieces are dealt with no kind and no image\n",
       "", -1, false, {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ForgetContentErrors();
    const std::string game = BreakSample(c.path, c.text);
    if (!c.alsoPath.empty())
      std::ofstream(fs::path(game) / "assets" / c.alsoPath, std::ios::binary | std::ios::trunc)
          << c.alsoText;
    bool pressed = false;
    uint32_t openedAt = 0;
    std::string children;
    std::string redealt;
    std::string tilebacks;
    Play(game, [&](TPlatform& platform, uint32_t ms) {
      if (!pressed) {
        if (TitleMenuShown(platform.Impl())) {
          PostKey(platform.Impl(), 'M');
          pressed = true;
        }
        return true;
      }
      if (openedAt == 0) {
        if (LuaValue("sample.TopLayer()") == "match3") openedAt = ms;
        return true;
      }
      if (ms < openedAt + 1000) return true;
      children = LuaValue("table.getn(scene.GetNode('match3', 'board').GetChildren())");
      // Dealt again without the board node emptied: the earlier deal's
      // sprites go.
      if (c.children > 0)
        redealt =
            LuaValue("(function() r3.InitGame{ centerx = 400, centery = 318 } "
                     "return table.getn(scene.GetNode('match3', 'board').GetChildren()) end)()");
      tilebacks =
          LuaValue("(function() local all, framed = 0, 0 "
                   "for _, node in ipairs(scene.GetNode('match3', 'board').GetChildren()) do "
                   "if node.GetClassType() == 'R3Tileback' then all = all + 1 "
                   "if node.GetAlpha() == 0.5 then framed = framed + 1 end end end "
                   "return all .. ' tile backs, ' .. framed .. ' framed' end)()");
      return false;
    });
    ASSERT_NE(openedAt, 0u) << printed << errors;
    // The sample says what is wrong with a file of its own elsewhere: only
    // the lines of the content's reports count here.
    std::string named;
    std::istringstream lines(errors);
    for (std::string line; std::getline(lines, line);)
      if (line.rfind("anims/", 0) == 0 || line.rfind("levels/", 0) == 0 ||
          line.rfind("boards/", 0) == 0 || line.rfind("images/match3", 0) == 0)
        named += line + "\n";
    if (*c.named != '\0') {
      EXPECT_EQ(named.substr(0, std::string(c.named).size()), c.named);
      EXPECT_EQ(CountOf(errors, c.named), 1u) << errors;
    } else {
      EXPECT_EQ(named, "");
    }
    if (*c.logged != '\0') {
      EXPECT_EQ(CountOf(Log(), c.logged), 1u) << Log();
    }
    if (c.children >= 0) {
      EXPECT_EQ(children, std::to_string(c.children));
    }
    if (c.children > 0) {
      EXPECT_EQ(redealt, children);
    }
    if (c.children != 0) {
      const size_t all = std::strtoul(tilebacks.c_str(), nullptr, 10);
      EXPECT_GT(all, 0u) << tilebacks;
      EXPECT_EQ(tilebacks, std::to_string(all) + " tile backs, " +
                               std::to_string(c.framed ? all : 0) + " framed");
    }
  }
}

// A screen that cannot open is said on screen, with what it is, where its
// reason is named (the log) and the way on, and is never retried by itself: the game waits on that
// screen for the player. With the menus' shared style script broken neither
// the title nor the garden opens: a key goes on from the title's screen to
// the garden's, and from there, with no screen left, leaves the game; the
// Escape question answered No on the way leaves that way on working, and the
// pause screen, which cannot open either, is said over it. With
// the options broken, the title's "Options" says so and a key goes back to
// the title's menu.
TEST_F(BrokenContentTest, AScreenThatCannotOpenIsSaidOnScreenAndNotRetried) {
  const struct {
    const char* what;
    const char* label;  // of the frames written
    const char* path;
    const char* text;
    const char* fault;                 // as named on standard error
    std::vector<std::string> screens;  // the cannot-open screens met, in order
    std::vector<std::string> files;    // their scene files, named on the screen
  } cases[] = {
      {"the menus' style",
       "broken-style",
       "scripts/menu/menu_style.lua",
       "menu_style = {\n  button = = 1,\n}\n",
       "scripts/menu/menu_style.lua:2: unexpected symbol near `='",
       {"The pause screen cannot be shown", "The title cannot be shown",
        "The garden cannot be shown either"},
       {"scenes/pause.lua", "scenes/title.lua", "scenes/garden.lua"}},
      {"the options",
       "broken-options",
       "scenes/options.lua",
       "local t\n\nt.x = 1\n",
       "scenes/options.lua:3: attempt to index local `t' (a nil value)",
       {"The options cannot be shown"},
       {"scenes/options.lua"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ForgetContentErrors();
    const std::string game = BreakSample(c.path, c.text);
    std::vector<std::string> seen;  // "<what> | <reason> | <way on>" of each screen met
    uint32_t shownSince = 0;
    // On the first screen: Escape asks whether to leave, Escape answers No,
    // then the game loses the focus and gets it back.
    const bool style = c.screens.size() == 3;
    int escapes = style ? 2 : 0;
    bool focusLost = !style;
    bool optionsClicked = false, titleAgain = false;
    Play(game, [&](TPlatform& platform, uint32_t ms) {
      TPlatformImpl& impl = platform.Impl();
      if (seen.size() == c.screens.size() && TitleMenuShown(impl)) {
        titleAgain = true;  // back on the title's menu: done
        return false;
      }
      if (!optionsClicked && std::string(c.path) == "scenes/options.lua" && TitleMenuShown(impl)) {
        PostClick(impl, 400, 415);  // "Options"
        optionsClicked = true;
        return true;
      }
      // (Escape's question, a layer of its own, comes over the screen.)
      const std::string top = LuaValue("sample.TopLayer()");
      if (top.rfind("cannot_open_", 0) != 0 && !(top == "question" && escapes == 1)) {
        shownSince = 0;
        return true;
      }
      if (shownSince == 0) shownSince = ms;
      // A while on the screen: nothing opens or closes by itself.
      if (ms < shownSince + 1500) return true;
      if (escapes > 0) {
        PostKey(impl, 0x1B);
        --escapes;
        shownSince = ms;
        return true;
      }
      if (!focusLost) {
        for (const bool active : {false, true})
          for (const auto& message : host::window::ActivationMessages(impl.MainWindow(), active))
            impl.Windows().PostInput(message);
        focusLost = true;
        shownSince = ms;
        return true;
      }
      SaveTestFrame(impl, std::string(c.label) + "-" + std::to_string(seen.size()) + ".png");
      // The texts of the screen on top.
      seen.push_back(LuaValue("scene.GetNode('', 'what').GetText()") + " | " +
                     LuaValue("scene.GetNode('', 'why').GetText()") + " | " +
                     LuaValue("scene.GetNode('', 'wayon').GetText()"));
      PostKey(impl, 0x0D);
      shownSince = 0;
      return true;
    });
    ASSERT_EQ(seen.size(), c.screens.size()) << printed;
    for (size_t i = 0; i < seen.size(); ++i) {
      // The engine names the fault in the log; the screen says where to read it.
      EXPECT_EQ(seen[i].find(c.screens[i] + " | " + c.files[i] +
                             " failed to open: its error is named in the log file | Press a key or "
                             "click to "),
                0u)
          << seen[i];
      EXPECT_EQ(CountOf(printed, "sample: cannot open: " + c.screens[i] + "\n"), 1u) << printed;
    }
    EXPECT_EQ(CountOf(errors, c.fault), 1u) << errors;
    if (style) {
      EXPECT_EQ(CountOf(printed, "sample: quit dialog: no\n"), 1u) << printed;
      // Each screen was tried once; with neither left the game ended.
      EXPECT_EQ(CountOf(printed, "sample: title closed: nil\n"), 1u) << printed;
      EXPECT_EQ(CountOf(printed, "sample: paused\n"), 1u) << printed;
      EXPECT_NE(seen[0].find("to go on"), std::string::npos) << seen[0];
      EXPECT_NE(seen[2].find("to leave the game"), std::string::npos) << seen[2];
      EXPECT_FALSE(titleAgain);
    } else {
      EXPECT_NE(seen[0].find("to go back"), std::string::npos) << seen[0];
      EXPECT_TRUE(titleAgain) << printed;
    }
  }
}

// A script the scene manager loads that does not compile (the pause script
// as the game pauses, or the first screen's scene file, which it runs into
// the screen's layer) is named once, at its own file and line, in the
// sample and in the smallest folder: the scene manager raises the loader's
// message as it is, without its own place before it. A pause script that
// does not compile leaves the game unpaused.
TEST_F(BrokenContentTest, AScriptTheSceneManagerLoadsThatDoesNotCompileIsNamedAtItsOwnPlace) {
  // The smallest folder's main loop in its copy: it pauses at once, as
  // losing the focus does, and ends the game a moment later.
  constexpr const char* kPausingMainLoop = R"lua(hadex.SetDisplay(640, 480, false)
pause.SetPauseAvailable(true)
pause.SetPaused(true)
pause.ShowPauseWindow()
hadex.StartTimer(1500, function() PopModal() return false end)
DoModal("scenes/hello.lua")
platform.Exit(0)
)lua";
  const std::string sample = std::string(ENGINE_SOURCE_DIR) + "/sample";
  const std::string smallest = std::string(ENGINE_SOURCE_DIR) + "/examples/smallest";
  const struct {
    const std::string& folder;
    const char* script;
    const char* mainLoop;  // the copy's main loop, when not the folder's own
  } cases[] = {
      {sample, "scripts/pause.lua", nullptr},
      {sample, "scenes/title.lua", nullptr},
      {smallest, "scripts/pause.lua", kPausingMainLoop},
      {smallest, "scenes/hello.lua", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder + " " + c.script);
    ForgetContentErrors();
    const fs::path game = mData / "game";
    fs::remove_all(game);
    fs::copy(c.folder, game, fs::copy_options::recursive);
    if (c.mainLoop != nullptr) std::ofstream(game / "assets/scripts/mainloop.lua") << c.mainLoop;
    std::ofstream(game / "assets" / c.script, std::ios::trunc) << "-- broken\nlocal x = = 1\n";
    const std::string fault = std::string(c.script) + ":2: unexpected symbol near `='";
    bool focusLost = false;
    const auto untilNamed = UntilLogged(fault, 500);
    std::string pausedAtTheEnd;
    Play(game.string(), [&](TPlatform& platform, uint32_t ms) {
      // The sample pauses as its window loses the focus.
      if (!focusLost && TitleMenuShown(platform.Impl())) {
        for (const bool active : {false, true})
          for (const auto& message :
               host::window::ActivationMessages(platform.Impl().MainWindow(), active))
            platform.Impl().Windows().PostInput(message);
        focusLost = true;
      }
      const bool goOn = untilNamed(platform, ms);
      if (!goOn) pausedAtTheEnd = LuaValue("pause.IsPaused()");
      return goOn;
    });
    // A pause screen that cannot open leaves the game unpaused, so that the
    // next loss of the focus pauses again.
    if (std::string(c.script) == "scripts/pause.lua") {
      EXPECT_EQ(pausedAtTheEnd, "false");
    }
    EXPECT_EQ(CountOf(errors, fault), 1u) << errors;
    EXPECT_EQ(CountOf(Log(), fault), 1u) << Log();
    EXPECT_EQ(CountOf(errors, "scenemanager.lua"), 0u) << errors;
    EXPECT_EQ(CountOf(Log(), "scenemanager.lua"), 0u) << Log();
  }
}

}  // namespace
