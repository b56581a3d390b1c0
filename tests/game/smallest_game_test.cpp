// The smallest game folder the documentation shows (examples/smallest) runs
// as a game author first starts it: its screen opens, closes, and the game
// ends by itself with a log that holds no error line; its saved value holds
// across runs.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/temp_folder.h"

namespace {

using test_support::CountOccurrences;
using test_support::TempFolder;

struct GameRun {
  int status = -1;
  std::string out;
  std::string err;
  std::string log;
};

// Runs the game in `game` to its end, with its folders in `folder`.
GameRun RunGame(const TempFolder& folder, const std::string& game) {
  std::vector<std::string> env = {"ENGINE_WINDOW_BACKEND=memory", "ENGINE_SOUND_DEVICE=memory",
                                  "ENGINE_USER_DIR=" + folder / "user", "ENGINE_COMMON_DIR=" + folder / "common",
                                  "ENGINE_DESKTOP_DIR=" + folder / "user", "ASAN_OPTIONS=detect_leaks=0"};
  std::vector<std::string> args = {QEV_PROGRAM, "--multiple", "-wd=" + game};
  std::vector<char*> envp, argv;
  for (std::string& e : env) envp.push_back(e.data());
  for (std::string& a : args) argv.push_back(a.data());
  envp.push_back(nullptr);
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, (folder / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, (folder / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid = 0;
  GameRun run;
  if (posix_spawn(&pid, QEV_PROGRAM, &actions, nullptr, argv.data(), envp.data()) == 0) {
    int status = 0;
    if (waitpid(pid, &status, 0) == pid && WIFEXITED(status)) run.status = WEXITSTATUS(status);
  }
  posix_spawn_file_actions_destroy(&actions);
  run.out = folder.Read("out");
  run.err = folder.Read("err");
  run.log = folder.Read("user/logfile.txt");
  return run;
}

// Run twice, it also keeps its saved value, declared as the documentation
// shows, from one run to the next.
TEST(SmallestGameTest, TheDocumentedSmallestFolderRunsEndsWithACleanLogAndKeepsItsValue) {
  TempFolder folder("smallest-game");
  for (const char* run : {"1", "2"}) {
    SCOPED_TRACE(run);
    const GameRun game = RunGame(folder, ENGINE_SOURCE_DIR "/examples/smallest");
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
    EXPECT_EQ(CountOccurrences(run.err, "SaveNodeToString: the node's text is not made: a table in it is too long"),
              r.refusals)
        << run.err;
  }
}

// The examples of the guide (docs/making-a-game.md), each laid over the
// smallest folder as the guide shows them. An example is marked with HTML
// comments, one before each of its files' code blocks:
//   <!-- example: <name> <path under assets> -->   the indented block below
//   <!-- example: <name> copies <path> ... -->     files or folders of the sample's assets
//   <!-- example: <name> prints <text> -->         a line it must print
struct GuideExample {
  std::map<std::string, std::string> files;
  std::vector<std::string> copies;
  std::vector<std::string> prints;
};

std::map<std::string, GuideExample> GuideExamples(const std::string& guide) {
  std::map<std::string, GuideExample> examples;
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
    GuideExample& example = examples[name];
    if (what == "copies") {
      for (std::string path; words >> path;) example.copies.push_back(path);
    } else if (what == "prints") {
      std::string text;
      std::getline(words, text);
      example.prints.push_back(text.substr(text.find_first_not_of(' ')));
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
  return examples;
}

// Each example of the guide runs over the smallest folder: the game ends by
// itself with 0, prints what the guide says, says nothing on standard error
// and logs no error or warning.
TEST(SmallestGameTest, TheGuidesExamplesRun) {
  const std::map<std::string, GuideExample> examples =
      GuideExamples(test_support::ReadWholeFile(ENGINE_SOURCE_DIR "/docs/making-a-game.md"));
  ASSERT_GE(examples.size(), 5u);
  for (const auto& [name, example] : examples) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(example.files.empty());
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
    const GameRun run = RunGame(folder, folder / "game");
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    for (const std::string& text : example.prints)
      EXPECT_NE(run.out.find(text), std::string::npos) << text << " not in\n" << run.out;
    EXPECT_EQ(run.err, "");
    for (const char* fault :
         {"rror", "arning", "Missing", "No valid", "cannot", "failed", "damaged"})
      EXPECT_EQ(run.log.find(fault), std::string::npos) << fault << " in\n" << run.log;
  }
}

}  // namespace
