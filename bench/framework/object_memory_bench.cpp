// What the objects a game makes by the thousand cost in memory: the running
// game (qev on the memory backends) shows a screen of 1,000 objects of one
// kind for two seconds of its clock (object_memory_game/), and the peak
// resident memory of its process is read when it ends. Each kind is run
// in a process of its own, against the same screen of 1,000 plain sprites of
// the same image and against a screen without objects (what the engine
// itself holds). Prints
//   game without objects: peak <MB> MB
//   1000 plain sprites: peak <MB> MB, <KB> KB each
//   1000 animated sprites: peak <MB> MB, <KB> KB each (aim: ...); peak against the plain sprites' <r>
// and the same line for text sprites, particle nodes (the sample's
// fireflies), scripted nodes without an image, and looping sound effects.
// An object's figure is the peak above the game without objects, shared by
// the objects. The images are the sample's gem (its strip and its animation
// with the gem's own script), copied into the game folder with its particle
// effect and a sound.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "support/program_run.h"
#include "support/temp_folder.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr int kObjects = 1000;
// The most an animated sprite may cost: its script state holds about 45 KB
// (the libraries, the node's functions, the animation's script), and the
// state is to cost about that, not a fixed reserve.
constexpr double kAnimatedAimKb = 100.0;

struct Kind {
  const char* setting;  // the game's "benchkind"
  const char* label;
};

const Kind kKinds[] = {
    {"animated", "animated sprites"},     {"text", "text sprites"},
    {"particles", "particle nodes"},      {"script", "scripted nodes"},
    {"sound", "looping sound effects"},
};

// The game folder: the smallest example's, the benchmark's scripts over it,
// and the sample's files they use.
void MakeGame(const test_support::TempFolder& folder) {
  const fs::path game = folder / "game";
  fs::copy(ENGINE_SOURCE_DIR "/examples/smallest", game, fs::copy_options::recursive);
  fs::copy(ENGINE_SOURCE_DIR "/bench/framework/object_memory_game", game,
           fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  const fs::path sample = ENGINE_SOURCE_DIR "/sample/assets";
  for (const char* file : {"anims/gem.xml", "images/gem_strip.png", "fx/fireflies.lua", "fx/glow.png",
                           "sounds/loop.ogg"}) {
    fs::create_directories((game / "assets" / file).parent_path());
    fs::copy_file(sample / file, game / "assets" / file);
  }
}

// The peak resident memory (in kilobytes) of the game run with `kind` and
// `count` objects, or -1 when it did not run to its end.
long PeakKilobytes(const test_support::TempFolder& folder, const std::string& kind, int count) {
  std::vector<std::string> env = {"ENGINE_WINDOW_BACKEND=memory", "ENGINE_SOUND_DEVICE=memory",
                                  "ENGINE_USER_DIR=" + folder / "user", "ENGINE_COMMON_DIR=" + folder / "user",
                                  "ENGINE_DESKTOP_DIR=" + folder / "user"};
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    if (entry.rfind("ENGINE_", 0) != 0) env.push_back(entry);
  }
  const test_support::ProgramEnd end = test_support::RunToItsEnd(
      {QEV_PROGRAM, "--multiple", "-wd=" + folder / "game",
       "options=benchkind=" + kind + "&benchcount=" + std::to_string(count)},
      env, folder / "out", folder / "err");
  const long peak = end.status == 0 ? end.peakKilobytes : -1;
  if (peak < 0) std::fprintf(stderr, "the game with %s did not end well:\n%s", kind.c_str(), folder.Read("err").c_str());
  return peak;
}

double Megabytes(long kilobytes) { return kilobytes / 1024.0; }

}  // namespace

int main() {
  const test_support::TempFolder folder("bench-object-memory");
  MakeGame(folder);
  const long bare = PeakKilobytes(folder, "none", 0);
  const long plain = PeakKilobytes(folder, "plain", kObjects);
  if (bare < 0 || plain < 0) return 1;
  const auto each = [bare](long peak) { return static_cast<double>(peak - bare) / kObjects; };
  std::printf("game without objects: peak %.1f MB\n", Megabytes(bare));
  std::printf("%d plain sprites: peak %.1f MB, %.1f KB each\n", kObjects, Megabytes(plain), each(plain));
  bool met = true;
  for (const Kind& kind : kKinds) {
    const long peak = PeakKilobytes(folder, kind.setting, kObjects);
    if (peak < 0) return 1;
    const double ratio = static_cast<double>(peak) / plain;
    const bool animated = std::string(kind.setting) == "animated";
    std::printf("%d %s: peak %.1f MB, %.1f KB each", kObjects, kind.label, Megabytes(peak), each(peak));
    if (animated) {
      std::printf(" (aim: at most %.0f KB)", kAnimatedAimKb);
      met = each(peak) <= kAnimatedAimKb;
    }
    std::printf("; peak against the plain sprites' %.2f\n", ratio);
  }
  if (!met) std::printf("NOTE: an animated sprite costs more than its aim\n");
  return 0;
}
