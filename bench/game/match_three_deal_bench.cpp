// What dealing a match-three board costs, cell by cell: the running game
// (qev on the memory backends) deals a level on boards of 10 x 10 to
// 400 x 400 cells, every cell present (deal_game/, the sample's pieces and
// tile backs), each in a process of its own, and the peak resident memory
// of the process is read when it ends, against the same game whose screen
// deals nothing. Prints, for each board,
//   board <n> x <n> (<cells> cells): peak <MB> MB, <KB> KB a cell, dealt in <ms> ms
// where a cell's figure is the peak above the game without a deal, shared
// by the cells: what a board file of that many cells makes the game hold.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/program_run.h"
#include "support/temp_folder.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

// The game folder: the smallest example's, the benchmark's scripts over it,
// and the sample's match-three files they use; the level names the board
// "deal", which each run writes.
void MakeGame(const test_support::TempFolder& folder) {
  const fs::path game = folder / "game";
  fs::copy(ENGINE_SOURCE_DIR "/examples/smallest", game, fs::copy_options::recursive);
  fs::copy(ENGINE_SOURCE_DIR "/bench/game/deal_game", game,
           fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  const fs::path sample = ENGINE_SOURCE_DIR "/sample/assets";
  fs::create_directories(game / "assets/images/match3");
  fs::copy(sample / "images/match3", game / "assets/images/match3", fs::copy_options::recursive);
  fs::create_directories(game / "assets/anims");
  fs::copy_file(sample / "anims/match3_tileback.xml", game / "assets/anims/match3_tileback.xml");
  std::stringstream level;
  level << std::ifstream(sample / "levels/match3.xml").rdbuf();
  std::string text = level.str();
  const std::string board = "<boardname>match3</boardname>";
  text.replace(text.find(board), board.size(), "<boardname>deal</boardname>");
  fs::create_directories(game / "assets/levels");
  fs::create_directories(game / "assets/boards");
  std::ofstream(game / "assets/levels/deal.xml") << text;
}

// A board of side x side cells of 52 pixels, every one present.
void WriteBoard(const test_support::TempFolder& folder, int side) {
  std::ofstream out(folder / "game/assets/boards/deal.txt");
  out << "52:52:" << side * 52 << ":" << side * 52;
  for (int y = 0; y < side; ++y) {
    out << "\n";
    for (int x = 0; x < side; ++x) out << "," << x << ":" << y << ":0:0";
  }
}

struct Run {
  long peakKilobytes = -1;
  std::string printed;
};

// Runs the game, dealing or not; a peak of -1 when it did not end well.
Run RunGame(const test_support::TempFolder& folder, bool deal) {
  std::vector<std::string> env = {"ENGINE_WINDOW_BACKEND=memory", "ENGINE_SOUND_DEVICE=none",
                                  "ENGINE_USER_DIR=" + folder / "user",
                                  "ENGINE_COMMON_DIR=" + folder / "user",
                                  "ENGINE_DESKTOP_DIR=" + folder / "user"};
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    if (entry.rfind("ENGINE_", 0) != 0) env.push_back(entry);
  }
  const test_support::ProgramEnd end =
      test_support::RunToItsEnd({QEV_PROGRAM, "--multiple", "-wd=" + folder / "game",
                                 std::string("options=benchdeal=") + (deal ? "1" : "0")},
                                env, folder / "out", folder / "err");
  Run run;
  run.printed = folder.Read("out");
  run.peakKilobytes = end.status == 0 ? end.peakKilobytes : -1;
  if (run.peakKilobytes < 0)
    std::fprintf(stderr, "the game did not end well:\n%s", folder.Read("err").c_str());
  return run;
}

}  // namespace

int main() {
  const test_support::TempFolder folder("bench-match-three-deal");
  MakeGame(folder);
  WriteBoard(folder, 10);
  const Run bare = RunGame(folder, false);
  if (bare.peakKilobytes < 0) return 1;
  std::printf("game without a deal: peak %.1f MB\n", bare.peakKilobytes / 1024.0);
  for (const int side : {10, 40, 140, 400}) {
    WriteBoard(folder, side);
    const Run run = RunGame(folder, true);
    if (run.peakKilobytes < 0) return 1;
    const int cells = side * side;
    const std::size_t at = run.printed.find("deal: ");
    const std::string took = at == std::string::npos
                                 ? "?"
                                 : run.printed.substr(at + 6, run.printed.find(" ms", at) - at - 6);
    std::printf("board %d x %d (%d cells): peak %.1f MB, %.1f KB a cell, dealt in %s ms\n", side,
                side, cells, run.peakKilobytes / 1024.0,
                static_cast<double>(run.peakKilobytes - bare.peakKilobytes) / cells, took.c_str());
  }
  return 0;
}
