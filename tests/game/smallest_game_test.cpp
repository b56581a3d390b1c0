// The smallest game folder the documentation shows (examples/smallest) runs
// as a game author first starts it: its screen opens and shows its line,
// closes, and the game ends by itself with a log that holds no error line;
// its saved value holds across runs. Each example of the documentation's
// pages runs the same way, and shows what the page says it shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "host/display/memory/png_file.h"
#include "support/program_run.h"
#include "support/temp_folder.h"

namespace {

using test_support::CountOccurrences;
using test_support::TempFolder;

using host::display::memory::Picture;

struct GameRun {
  int status = -1;
  std::string out;
  std::string err;
  std::string log;
  // The frames the game showed, about one a second, after the cleared one
  // its window opens with (only when asked for).
  std::vector<Picture> frames;
};

// The frames written into `folder` (frame-0000.png, ...), leaving out the
// first, which the window shows before the game draws.
std::vector<Picture> FramesAfterTheFirst(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ignored))
    names.push_back(entry.path().string());
  std::sort(names.begin(), names.end());
  std::vector<Picture> frames;
  for (size_t i = 1; i < names.size(); ++i) {
    Picture frame;
    if (host::display::memory::ReadPng(names[i], frame)) frames.push_back(std::move(frame));
  }
  return frames;
}

// Runs the game in `game` to its end, with its folders in `folder`; with
// `frames`, it also writes what it shows as frame files (more than any run
// here lasts seconds, so that the game still ends by itself).
GameRun RunGame(const TempFolder& folder, const std::string& game, bool frames = false) {
  std::vector<std::string> env = {"ENGINE_WINDOW_BACKEND=memory", "ENGINE_SOUND_DEVICE=memory",
                                  "ENGINE_USER_DIR=" + folder / "user", "ENGINE_COMMON_DIR=" + folder / "common",
                                  "ENGINE_DESKTOP_DIR=" + folder / "user", "ASAN_OPTIONS=detect_leaks=1"};
  if (frames) {
    env.push_back("ENGINE_FRAMES_DIR=" + folder / "frames");
    env.push_back("ENGINE_FRAMES_COUNT=100");
  }
  GameRun run;
  run.status = test_support::RunToItsEnd({QEV_PROGRAM, "--multiple", "-wd=" + game}, env, folder / "out",
                                         folder / "err")
                   .status;
  run.out = folder.Read("out");
  run.err = folder.Read("err");
  run.log = folder.Read("user/logfile.txt");
  if (frames) run.frames = FramesAfterTheFirst(folder / "frames");
  return run;
}

// A rectangle of the frame: x, y, width, height.
struct FrameArea {
  int x = 0, y = 0, w = 0, h = 0;
};

// How many pixels of the area differ from the frame's top left pixel (the
// window's background there) by more than a shade in some channel.
int DrawnPixels(const Picture& frame, const FrameArea& area) {
  if (frame.width == 0 || frame.height == 0) return 0;
  const uint32_t background = frame.At(0, 0);
  const auto channel = [](uint32_t pixel, int shift) { return static_cast<int>((pixel >> shift) & 0xFF); };
  int drawn = 0;
  for (int y = std::max(area.y, 0); y < std::min(area.y + area.h, static_cast<int>(frame.height)); ++y) {
    for (int x = std::max(area.x, 0); x < std::min(area.x + area.w, static_cast<int>(frame.width)); ++x) {
      const uint32_t pixel = frame.At(static_cast<uint32_t>(x), static_cast<uint32_t>(y));
      for (int shift : {0, 8, 16}) {
        if (std::abs(channel(pixel, shift) - channel(background, shift)) > 24) {
          ++drawn;
          break;
        }
      }
    }
  }
  return drawn;
}

// Something is drawn in the area of one of the frames: at least one pixel
// in a hundred stands out from the background. A scene whose nodes hang
// where nothing is drawn (under a layer, not under its window) shows its
// background alone.
void ExpectShows(const std::vector<Picture>& frames, const FrameArea& area) {
  const int needed = std::max(1, area.w * area.h / 100);
  int most = 0;
  for (const Picture& frame : frames) most = std::max(most, DrawnPixels(frame, area));
  EXPECT_GE(most, needed) << "nothing drawn at " << area.x << " " << area.y << " " << area.w << " "
                          << area.h << " in " << frames.size() << " frames (at most " << most
                          << " pixels stand out of the background)";
}

// Run twice, it also keeps its saved value, declared as the documentation
// shows, from one run to the next.
TEST(SmallestGameTest, TheDocumentedSmallestFolderRunsEndsWithACleanLogAndKeepsItsValue) {
  TempFolder folder("smallest-game");
  for (const char* run : {"1", "2"}) {
    SCOPED_TRACE(run);
    const bool first = std::string(run) == "1";
    const GameRun game = RunGame(folder, ENGINE_SOURCE_DIR "/examples/smallest", first);
    // Its line of text, in the middle of the window.
    if (first) ExpectShows(game.frames, {120, 215, 400, 50});
    EXPECT_EQ(game.status, 0) << game.out << game.err;
    EXPECT_EQ(game.out, std::string("smallest: run ") + run +
                            "\nsmallest: the screen opens\nsmallest: second 1\nsmallest: second 2\n"
                            "smallest: second 3\nsmallest: the screen closed\n");
    EXPECT_EQ(game.err, "");
    for (const char* fault : {"rror", "Missing", "No valid", "cannot", "failed", "damaged"}) {
      EXPECT_EQ(game.log.find(fault), std::string::npos) << fault << " in\n" << game.log;
    }
  }
}

// An author who breaks the folder's one screen hears why once, with its
// file and line, and the game ends (its main loop asks it to, and a game
// always exits with 0). An empty screen is no error of the game's: it is
// named once as a warning, shows nothing until the folder's timer closes
// it, and the game ends as it does with its screen.
TEST(SmallestGameTest, ABrokenScreenIsNamedOnceAndEndsTheGame) {
  const struct {
    const char* label;
    const char* scene;  // the screen's text; null for no file
    const char* said;
  } cases[] = {
      {"empty", "", "scenes/hello.lua: warning: the file makes no scene (it never calls MakeScene)"},
      {"missing", nullptr, "scenes/hello.lua: the file cannot be read: No such file or directory"},
      {"syntax error", "MakeScene{ name = (\n", "scenes/hello.lua:2: unexpected symbol"},
      {"runtime error", "local t\nt.x = 1\n", "scenes/hello.lua:2: attempt to index local `t'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    TempFolder folder("smallest-broken");
    std::filesystem::copy(ENGINE_SOURCE_DIR "/examples/smallest", folder / "game",
                          std::filesystem::copy_options::recursive);
    std::filesystem::remove(folder / "game/assets/scenes/hello.lua");
    if (c.scene != nullptr) folder.Write("game/assets/scenes/hello.lua", c.scene);
    const GameRun run = RunGame(folder, folder / "game");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(CountOccurrences(run.err, c.said), 1) << run.err;
    EXPECT_EQ(CountOccurrences(run.log, c.said), 1) << run.log;
  }
}

// A game that saves a table whose text is too long to store (a table held
// twice at every level: 41 tables, 2^40 entries written out) goes on at
// once: the save is refused, said on standard error, and the table stored
// before comes back in the next run. Saving a node whose state holds such a
// table answers nil, said likewise. A table nested deep saves whole.
TEST(SmallestGameTest, TablesTooLongToSaveAreRefusedAndTheGameGoesOn) {
  TempFolder folder("smallest-tables");
  std::filesystem::copy(ENGINE_SOURCE_DIR "/examples/smallest", folder / "game",
                        std::filesystem::copy_options::recursive);
  folder.Write("game/assets/scripts/game/values.lua",
               "MakeValues{ ValueGroup{ name = 'game', TableValue{ name = 't', saved = true, value = {} } } }\n");
  folder.Write("game/assets/scripts/mainloop.lua", R"lua(
hadex.SetDisplay(640, 480, false)
if state.GetNumUsers() == 0 then state.CreateNewUser("player") end
local n, t = 0, value.GetTable("game.t")
while t and t.v do n = n + 1; t = t.next end
print("tables: kept " .. n)
if n > 0 then
  platform.Exit(0)
  return
end
local deep = {v = 1} local l = deep
for i = 2, 3000 do l.next = {v = i} l = l.next end
value.SetTable("game.t", deep, true)
local t = {leaf = 1} for i = 1, 40 do t = {t, t} end
value.SetTable("game.t", t, true)
hadex.StartTimer(10, function()
  local layer = scene.GetTopModal()
  scene.DoLuaString(layer, "local t = {leaf = 1} for i = 1, 40 do t = {t, t} end " ..
                           "Window2D{ name = 'w', SpriteObject{ name = 'big', StateBlock{ {state = 'a', data = t} } } }()")
  local node = layer.FindNodeByName("big")
  print("tables: node " .. tostring(node ~= nil) .. " saved " .. type(node and scene.SaveNodeToString(node)))
  PopModal()
  return false
end)
DoModal("scenes/hello.lua")
platform.Exit(0)
)lua");
  const struct {
    const char* run;
    const char* out;
    int refusals;
  } runs[] = {{"1", "tables: kept 0\ntables: node true saved nil\n", 1}, {"2", "tables: kept 3000\n", 0}};
  for (const auto& r : runs) {
    SCOPED_TRACE(r.run);
    const GameRun run = RunGame(folder, folder / "game");
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(run.out, r.out) << run.err;
    EXPECT_EQ(CountOccurrences(run.err, "\"VALUE_game.t\" is not stored: its value is too long"), r.refusals)
        << run.err;
    EXPECT_EQ(CountOccurrences(run.err, "SaveNodeToString: the node's text is not made: it would be longer than"),
              r.refusals)
        << run.err;
  }
}

// The examples of the documentation's pages (docs/making-a-game.md,
// docs/declaring-nodes.md), each laid over the smallest folder as the page
// shows them. An example is marked with HTML comments, one before each of
// its files' code blocks:
//   <!-- example: <name> <path under assets> -->   the indented block below
//   <!-- example: <name> copies <path> ... -->     files or folders of the sample's assets
//   <!-- example: <name> prints <text> -->         a line it must print
//   <!-- example: <name> shows <x> <y> <w> <h> --> an area of the window where it draws
struct GuideExample {
  std::map<std::string, std::string> files;
  std::vector<std::string> copies;
  std::vector<std::string> prints;
  std::vector<FrameArea> shows;
};

// The examples of one page, added to `examples`; a name another page took
// already is named in `clashes`.
void GuideExamples(const std::string& guide, std::map<std::string, GuideExample>& examples,
                   std::vector<std::string>& clashes) {
  std::map<std::string, GuideExample> page;
  std::vector<std::string> lines;
  std::istringstream in(guide);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  const std::string open = "<!-- example: ";
  const std::string close = " -->";
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (line.rfind(open, 0) != 0 || line.size() < open.size() + close.size() ||
        line.compare(line.size() - close.size(), close.size(), close) != 0)
      continue;
    std::istringstream words(line.substr(open.size(), line.size() - open.size() - close.size()));
    std::string name, what;
    words >> name >> what;
    GuideExample& example = page[name];
    if (what == "copies") {
      for (std::string path; words >> path;) example.copies.push_back(path);
    } else if (what == "prints") {
      std::string text;
      std::getline(words, text);
      example.prints.push_back(text.substr(text.find_first_not_of(' ')));
    } else if (what == "shows") {
      FrameArea area;
      words >> area.x >> area.y >> area.w >> area.h;
      example.shows.push_back(area);
    } else {
      // The indented block that follows, blank lines within it kept.
      std::string code;
      size_t j = i + 1;
      while (j < lines.size() && lines[j].empty()) ++j;
      size_t end = j;
      for (size_t k = j; k < lines.size() && (lines[k].empty() || lines[k].rfind("    ", 0) == 0);
           ++k)
        if (!lines[k].empty()) end = k + 1;
      for (size_t k = j; k < end; ++k) code += (lines[k].empty() ? "" : lines[k].substr(4)) + "\n";
      example.files[what] = code;
    }
  }
  for (auto& [name, example] : page) {
    if (!examples.emplace(name, std::move(example)).second) clashes.push_back(name);
  }
}

// Each example of the pages runs over the smallest folder: the game ends by
// itself with 0, prints what the page says, draws where the page says it
// shows something, says nothing on standard error and logs no error or
// warning.
TEST(SmallestGameTest, TheGuidesExamplesRun) {
  std::map<std::string, GuideExample> examples;
  std::vector<std::string> clashes;
  for (const char* page : {"making-a-game.md", "declaring-nodes.md"})
    GuideExamples(test_support::ReadWholeFile(std::string(ENGINE_SOURCE_DIR "/docs/") + page), examples, clashes);
  EXPECT_TRUE(clashes.empty()) << "examples of one name on two pages: " << clashes.front();
  ASSERT_GE(examples.size(), 7u);
  for (const auto& [name, example] : examples) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(example.files.empty());
    // An example is there to be seen: its test looks at what it draws.
    EXPECT_FALSE(example.shows.empty()) << "the example says nowhere what it shows";
    TempFolder folder("guide-example");
    std::filesystem::copy(ENGINE_SOURCE_DIR "/examples/smallest", folder / "game",
                          std::filesystem::copy_options::recursive);
    for (const std::string& path : example.copies) {
      const std::filesystem::path to = folder / ("game/assets/" + path);
      std::filesystem::create_directories(to.parent_path());
      std::filesystem::copy(ENGINE_SOURCE_DIR "/sample/assets/" + path, to,
                            std::filesystem::copy_options::recursive);
    }
    for (const auto& [path, code] : example.files) folder.Write("game/assets/" + path, code);
    const GameRun run = RunGame(folder, folder / "game", true);
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    for (const FrameArea& area : example.shows) ExpectShows(run.frames, area);
    for (const std::string& text : example.prints)
      EXPECT_NE(run.out.find(text), std::string::npos) << text << " not in\n" << run.out;
    EXPECT_EQ(run.err, "");
    for (const char* fault :
         {"rror", "arning", "Missing", "No valid", "cannot", "failed", "damaged"})
      EXPECT_EQ(run.log.find(fault), std::string::npos) << fault << " in\n" << run.log;
  }
}

}  // namespace
