// Scripts that try to crash, hang or grow the game, played on the memory
// backends from a small game folder (the smallest example with the cases of
// tests/game/hostile over it), one case a run, chosen on the command line.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "framework/scene/nodes/scene_walk_stack.h"
#include "host/os/thread_stack.h"
#include "imagefixtures/jp2_fixture_writer.h"
#include "running_game_fixture.h"

namespace {

// A case that has not ended by itself when its time is over is asked to end
// as a termination signal asks the game: the game closes as its window's
// close button closes it (a script that never returns is stopped by the
// script watchdog on the way), or ends within the time the signals give it,
// where it would otherwise run until ctest's own timeout. The time is
// generous: the slowest case ends in a few seconds on a loaded machine.
class CaseTimeLimit {
 public:
  static constexpr std::chrono::seconds kLimit{180};

  CaseTimeLimit()
      : mWatch([this] {
          std::unique_lock lock(mMutex);
          if (mEnded.wait_for(lock, kLimit, [this] { return mDone; })) return;
          mOverrun = true;
          kill(getpid(), SIGTERM);
        }) {}
  ~CaseTimeLimit() {
    {
      const std::lock_guard lock(mMutex);
      mDone = true;
    }
    mEnded.notify_all();
    mWatch.join();
  }
  CaseTimeLimit(const CaseTimeLimit&) = delete;
  CaseTimeLimit& operator=(const CaseTimeLimit&) = delete;

  bool Overrun() {
    const std::lock_guard lock(mMutex);
    return mOverrun;
  }

 private:
  std::mutex mMutex;
  std::condition_variable mEnded;
  bool mDone = false;
  bool mOverrun = false;
  std::thread mWatch;
};

class HostileScriptsTest : public RunningGameTest {
 protected:
  HostileScriptsTest() : RunningGameTest("hostile-scripts") {}

  // Plays the case to the game's end; fills `printed` (standard output)
  // and `errors` (standard error). `add` writes files of the case into the
  // game's folder; `after` runs once the game ended, its platform standing.
  void Play(const std::string& name,
            const std::function<void(const std::filesystem::path&)>& add = {},
            const std::function<void(TPlatform&)>& after = {}) {
    namespace fs = std::filesystem;
    const fs::path game = mData / "game";
    fs::remove_all(game);
    fs::copy(ENGINE_SOURCE_DIR "/examples/smallest", game, fs::copy_options::recursive);
    fs::copy(ENGINE_SOURCE_DIR "/tests/game/hostile", game,
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    if (add) add(game);
    testing::internal::CaptureStderr();
    bool overrun = false;
    {
      CaseTimeLimit limit;
      printed = RunSample([](TPlatform&) {}, after ? after : [](TPlatform&) {}, name + "=1",
                          game.string());
      overrun = limit.Overrun();
    }
    errors = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(overrun) << "the case \"" << name << "\" did not end within "
                          << CaseTimeLimit::kLimit.count() << " s and was asked to close";
  }

  std::string printed;
  std::string errors;
};

// Sprites nested 30,000 deep in a window: the tree stops growing at the
// depth the main thread's stack can walk (on its usual 8 MiB, deeper than
// the 3,000 levels that always drew), which the script hears as the error
// of the AddChild that would go deeper; the frames draw, the deepest sprite
// measures its place, and the game ends as it should.
TEST_F(HostileScriptsTest, SpritesNestedWithoutEndStopAtTheDepthTheStackCanWalkAndTheFramesDraw) {
  const int deepest = scene_walk::DeepestLevel();
  if (deepest >= 30000) GTEST_SKIP() << "a stack this large holds the whole chain";
  if (host::os::ThisThreadStackSize() >= (size_t{8} << 20)) {
    EXPECT_GE(deepest, 3000);
  }
  Play("deep_tree");
  // The window lies a level below the root of the layer's tree.
  const std::string sprites = std::to_string(deepest - 1);
  EXPECT_NE(printed.find("deep: refused after " + sprites + " levels: AddChild: the node is not attached, its "
                         "scene tree would be " + std::to_string(deepest + 1) +
                         " levels deep, deeper than the stack can walk (" + std::to_string(deepest) + " levels)\n"),
            std::string::npos)
      << printed;
  EXPECT_NE(printed.find("deep: drawn, the deepest at " + sprites + ",0 of " + sprites + "\n"), std::string::npos)
      << printed;
  EXPECT_NE(printed.find("hostile: the game ends\n"), std::string::npos) << printed;
  EXPECT_EQ(errors, "");
}

// A glow lit on the top of the deepest chain and put out again: the frames
// draw it over every level and the game ends as it should.
TEST_F(HostileScriptsTest, AGlowOverTheDeepestChainIsLitAndPutOut) {
  Play("glow_deep_chain");
  EXPECT_NE(printed.find("glowing: lit and put out over " +
                         std::to_string(scene_walk::DeepestLevel() - 1) +
                         " levels\nhostile: the game ends\n"),
            std::string::npos)
      << printed;
  EXPECT_EQ(errors, "");
}

// Declarations nested 250 deep are built whole; nested 30,000 deep, as deep
// as the stack holds declarations, and the node past that is refused with
// words naming the depth, once on standard error.
TEST_F(HostileScriptsTest, DeclarationsNestAsDeepAsTheStackHoldsAndTheRestIsRefusedWithWords) {
  Play("deep_declarations");
  EXPECT_NE(printed.find("declared: 250 levels under the top of 250\n"), std::string::npos)
      << printed;
  EXPECT_NE(printed.find("declared deeper: cut below the stack's end\n"), std::string::npos)
      << printed;
  EXPECT_NE(printed.find("hostile: the game ends\n"), std::string::npos) << printed;
  EXPECT_EQ(
      errors.rfind("(unknown file): Sprite: the node is not declared: declarations would nest ", 0),
      0u)
      << errors;
  EXPECT_NE(errors.find(" levels deep, deeper than the stack holds\n"), std::string::npos)
      << errors;
  EXPECT_EQ(CountOf(errors, "\n"), 1u) << errors;
}

// The deepest tree walked by a script nested as deep as it can go, with
// little of the stack left: the walks by recursion (the search, the walk of
// the children) stop short instead of running off the stack's end, and say
// so once; saving and measuring, which do not recurse, go all the way; the
// frames draw and the game ends as it should.
TEST_F(HostileScriptsTest, WalksOfTheDeepestTreeFromTheStacksEndStopShort) {
  Play("deep_walks");
  const std::string sprites = std::to_string(scene_walk::DeepestLevel() - 1);
  EXPECT_NE(printed.find("walked: found nil, visited 1, saved " + sprites + " of " + sprites + ", the deepest at " +
                         sprites + "\n"),
            std::string::npos)
      << printed;
  EXPECT_NE(printed.find("walked: drawn\nhostile: the game ends\n"), std::string::npos) << printed;
  // The search stops at the window, a level below the root.
  EXPECT_EQ(errors.rfind("A walk of the scene tree goes no deeper than level 1: the stack has ", 0), 0u) << errors;
  EXPECT_EQ(CountOf(errors, "\n"), 1u) << errors;
}

// Fades still running on a layer that closes, made in each way a script
// makes one (by type name, by table, a made effect, declared in a table
// run into a node, in Init, in a dialog's declarations), on nodes that go
// with the layer and on one moved into the room underneath before it
// closes: no fade keeps the closed layer's clock, and the room draws the
// moved node on.
TEST_F(HostileScriptsTest, FadesStillRunningWhenTheirLayerClosesLeaveItsClock) {
  Play("fade_closed_layer");
  EXPECT_NE(printed.find("faded: closed with its fades, the moved node drawn at "),
            std::string::npos)
      << printed;
  EXPECT_NE(printed.find("hostile: the game ends\n"), std::string::npos) << printed;
  EXPECT_EQ(errors, "");
}

// A layer that closes with its value as another thread opens a layer at
// its level in the same tick: each caller gets its own layer's value, the
// first at once, the second when its layer closes. A thread made with
// NewThread that swaps a layer for another is never resumed, and the new
// layer's value goes to the swapped one's caller. Threads made by the
// thousand, each ending a pass later and dropped, leave the main state
// as it was after the first thousand.
TEST_F(HostileScriptsTest, ThreadsGetTheirOwnLayersValuesAndEndedOnesAreLetGo) {
  Play("waiter_same_level");
  EXPECT_NE(printed.find("waiter: a answered value of a\nwaiter: b answered value of b\n"
                         "waiter: c answered value of the swapped layer\n"
                         "threads: 10000 made and let go, the main state as after the first 1000\n"
                         "hostile: the game ends\n"),
            std::string::npos)
      << printed;
  EXPECT_EQ(errors, "");
}

// An error with no place and a new text every tick is named once on
// standard error, as the errors at one place are, with the ending of the
// timer that raised it; the log has each.
TEST_F(HostileScriptsTest, AnErrorWithoutAPlaceEveryTickIsNamedOnce) {
  Play("error_storm");
  EXPECT_EQ(errors.rfind("(unknown file): storm 1 (timer ", 0), 0u) << errors;
  EXPECT_EQ(CountOf(errors, "\n"), 1u) << errors;
  EXPECT_NE(errors.find(" of hadex.StartTimer ended)\n"), std::string::npos) << errors;
  EXPECT_EQ(CountOf(Log(), ": storm "), 299u) << Log();
  EXPECT_NE(printed.find("hostile: the game ends\n"), std::string::npos) << printed;
}

// A script that makes every table weak through the metatable the tables
// share, in the main world, in a node's own world and in a particle
// system's: none of what the engine keeps (the worlds' coroutines and
// globals) is collected; the node and the system go with their worlds,
// and the game ends as it should.
TEST_F(HostileScriptsTest, TheTablesSharedMetatableMakesNothingTheEngineKeepsWeak) {
  Play("shared_weak");
  EXPECT_NE(
      printed.find("weak: the globals stay: function, table, table\nhostile: the game ends\n"),
      std::string::npos)
      << printed;
  EXPECT_EQ(errors, "");
}

// Finalizers that each make the next, made in a coroutine left suspended
// and dropped: the main world's close runs them after the coroutine is
// collected, and the functions they call, which only the coroutine's
// locals held, are still there. The chain ends with the finalizers' time,
// which is said once.
TEST_F(HostileScriptsTest, AFinalizerChainFromADroppedCoroutineRunsAsTheGameEnds) {
  Play("finalizer_chain");
  EXPECT_NE(printed.find("chain: made\nhostile: the game ends\n"), std::string::npos) << printed;
  EXPECT_EQ(errors.rfind("scripts/mainloop.lua:", 0), 0u) << errors;
  EXPECT_NE(
      errors.find(
          ": 1 finalizer of an object made while the state closed was not run: the finalizers' "
          "time (500 ms) was over"),
      std::string::npos)
      << errors;
  EXPECT_EQ(CountOf(errors, "\n"), 1u) << errors;
}

// Finalizers that fail while the engine binds the methods of new nodes:
// the calls fail with their errors, and no binding is left behind (the
// leak check at the end of the run finds nothing).
TEST_F(HostileScriptsTest, FinalizersThatFailWhileMethodsAreBoundLeaveNoBindingBehind) {
  Play("failing_finalizers");
  EXPECT_NE(printed.find("failing finalizers: calls failed\nhostile: the game ends\n"),
            std::string::npos)
      << printed;
  EXPECT_EQ(errors, "");
}

// A value path of 66 components is made and reads back; a path whose groups
// would take more memory than one path may make is refused, and said.
TEST_F(HostileScriptsTest, LongValuePathsAreMadeAndOnesTooCostlyAreRefusedWithWords) {
  Play("long_value_path");
  EXPECT_NE(printed.find("value path: 42\nhuge path: -1\n"), std::string::npos) << printed;
  EXPECT_EQ(errors.rfind("the path \"a.a.a.", 0), 0u) << errors;
  EXPECT_NE(
      errors.find(
          "(20001 components, 40001 bytes) is not made: its groups would take more than 64 MiB"),
      std::string::npos)
      << errors;
  EXPECT_EQ(CountOf(errors, "\n"), 1u) << errors;
}

// Tables handed by DoThread to a node's own script arrive with every pair
// of their distinct tables; a table held twice at every level is cut within
// the bound of memory its copies again may take, which standard error says
// once with the node and the thread.
TEST_F(HostileScriptsTest, TablesHandedToANodesScriptArriveWholeAndACutIsSaidWithTheNode) {
  Play("big_copy");
  EXPECT_NE(printed.find("wide: 1000001 pairs arrived\n"), std::string::npos) << printed;
  EXPECT_NE(printed.find("tables: 2000200 pairs arrived\n"), std::string::npos) << printed;
  EXPECT_NE(printed.find("doubling: "), std::string::npos) << printed;
  EXPECT_NE(printed.find("hostile: the game ends\n"), std::string::npos) << printed;
  EXPECT_EQ(
      errors.rfind(
          "DoThread(\"doubling\", \"CountPairs\") to the script of node \"keeper\": the copy is "
          "cut: tables held at several places are copied anew at each, and doing so would take "
          "more than 64 MiB; ",
          0),
      0u)
      << errors;
  EXPECT_EQ(CountOf(errors, "\n"), 1u) << errors;
}

// A JPEG-2000 image in 16,384 tiles of 8 x 8, which its decoder takes some
// 200 MiB for, loads and is drawn.
TEST_F(HostileScriptsTest, AnImageInSixteenThousandTilesIsShown) {
  uint32_t pixel = 0;
  Play(
      "tiled_image",
      [](const std::filesystem::path& game) {
        Jp2Picture picture;
        picture.width = 1024;
        picture.height = 1024;
        picture.tileSide = 8;
        for (int c = 0; c < 3; ++c) {
          Jp2Component component;
          component.samples.assign(1024 * 1024, 40 * (c + 1));
          picture.components.push_back(std::move(component));
        }
        const std::vector<std::uint8_t> bytes = EncodeJp2(picture);
        std::filesystem::create_directories(game / "assets/images");
        std::ofstream(game / "assets/images/tiles.jp2", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
      },
      [&](TPlatform& platform) { pixel = FramePixel(platform.Impl(), 160, 120); });
  EXPECT_NE(printed.find("tiles: shown\nhostile: the game ends\n"), std::string::npos) << printed;
  EXPECT_EQ(errors, "");
  EXPECT_EQ(pixel, 0x285078u) << std::hex << pixel;
}

// A game whose globals refuse names nobody declared, for setting and for
// reading (scripts/strict.lua), plays on: the engine keeps its own globals
// of the main state, of a thread, of the layers it opens (the scene files'
// "MakeScene", the pause screen), of a node's script whose globals are
// strict from its first line (the "Self" the engine defines after it) and
// of a particle script whose globals are strict as well, without asking
// the game, also when the script tries to take the metatable of the
// engine's own environment away; the script's own undeclared name is named
// once, at its place, and so is the guard's refusal of a name the game asks
// a thread for.
TEST_F(HostileScriptsTest, GlobalsThatRefuseUndeclaredNamesLeaveTheEnginesOwnAlone) {
  Play("strict_globals");
  EXPECT_NE(printed.find("strict: thread started false\n"
                         "strict: thread's error scripts/mainloop.lua:"),
            std::string::npos)
      << printed;
  EXPECT_NE(printed.find(": a thread's fault"), std::string::npos) << printed;
  EXPECT_NE(printed.find("strict: read true 0\n"
                         "strict: written true 7\n"),
            std::string::npos)
      << printed;
  for (const char* line : {"strict: the engine's environment kept true function\n",
                           "strict: the second scene closed\n", "strict: the node plays true\n",
                           "strict: the node's script plays for strictsprite\n",
                           "strict: particle value set true\n", "hostile: the game ends\n"})
    EXPECT_NE(printed.find(line), std::string::npos) << line << printed;
  // The second scene and the pause screen.
  EXPECT_EQ(CountOf(printed, "strict: a scene opened\n"), 2u) << printed;
  // The guard's refusal of the name the game asked its thread for, said
  // once at the guard, and the script's own undeclared name at its place.
  EXPECT_EQ(
      errors,
      "scripts/strict.lua:6: reading the global 'nothere' through the metatable of the globals "
      "raised an error; the engine takes it as unset: no such global: nothere\n"
      "[string \"table.insert( gCommandQueue, function() und...\"]:1: no new globals: "
      "undeclared\n");
}

// A text longer than the engine's strings hold, handed to each call that
// takes a text into one (the value package's among them), fails as the
// calling script's error, in words, where it used to end the game; an
// error raised with it is named, cut, with its length said; the game goes
// on to its end. (The bound is lowered for the test to 1 MiB; the process
// tests reach the real one.) A text holding a zero byte, which a value would
// keep cut short, is refused in words.
TEST_F(HostileScriptsTest, ATextLongerThanTheEnginesStringsIsTheScriptsErrorInWords) {
  struct Bound {
    Bound() { TString::SetMaxLengthForTest(size_t{1} << 20); }
    ~Bound() { TString::SetMaxLengthForTest(0); }
  } bound;
  Play("big_texts");
  const std::string words =
      "a text of 1048577 bytes is longer than the engine's strings hold (1048576 bytes at most)";
  for (const char* call : {"DebugOut", "GetString", "SetName", "SetConfig", "StringReplace",
                           "SetString", "SetNumber", "DoCommandString"}) {
    const std::string head = std::string("big: ") + call + " false scripts/mainloop.lua:";
    const size_t at = printed.find(head);
    ASSERT_NE(at, std::string::npos) << call << "\n" << printed;
    const std::string line = printed.substr(at, printed.find('\n', at) - at);
    EXPECT_NE(line.find(std::string(": ") + call + ": " + words), std::string::npos) << line;
  }
  // A text holding a zero byte is refused by the value, which keeps its
  // text, and named once at the script's line.
  EXPECT_NE(printed.find("big: bin kept\n"), std::string::npos) << printed;
  EXPECT_EQ(CountOf(errors, ": value.SetString: the text for \"bin\" is refused: its byte 2 of 8 "
                            "is a zero byte, where the engine's texts end, so it could not be kept "
                            "whole; \"bin\" keeps the text it held\n"),
            1u)
      << errors;
  EXPECT_NE(printed.find("hostile: the game ends\n"), std::string::npos) << printed;
  // Each call's error is the script's, which its pcall took: none is named.
  EXPECT_EQ(errors.find(words), std::string::npos) << errors;
  const size_t raised = errors.find("(unknown file): aaaa");
  ASSERT_NE(raised, std::string::npos) << errors;
  EXPECT_NE(errors.find("a [... the text goes on: 1048577 bytes in all] (timer ", raised),
            std::string::npos)
      << errors.substr(raised, 200);
}

// Different faults are each named once on standard error and in the log:
// four raised with no place by timers (each with its timer's ending, whose
// number tells no fault from another), the lines a particle script reports through
// "_ALERT" and the compiler's "Type not found", each at the particle
// script's line, and a call on a label whose scene has closed, at the line
// of the script that made it.
TEST_F(HostileScriptsTest, EachDifferentFaultIsNamed) {
  Play("different_faults");
  for (const char* named : {"first fault without a place", "second, another fault",
                            "no object named door2a", "no object named door2b"}) {
    const std::string head = std::string("(unknown file): ") + named + " (timer ";
    EXPECT_EQ(CountOf(errors, head), 1u) << named << errors;
    EXPECT_EQ(CountOf(Log(), ": " + head), 1u) << named << Log();
  }
  for (const char* named : {
           "fx/alerts.lua:4: alerts: the first line\n",
           "fx/alerts.lua:5: alerts: the second line\n",
           "fx/alerts.lua:6: Type not found: nosuchkind\n",
       }) {
    EXPECT_EQ(CountOf(errors, named), 1u) << named << errors;
    const std::string line(named, std::strlen(named) - 1);
    EXPECT_NE(Log().find(line + "\r\n"), std::string::npos) << named << Log();
  }
  const size_t mapper =
      errors.find(": LuaMapper Error: Tried to call 'SetLabel' on an invalid object\n");
  ASSERT_NE(mapper, std::string::npos) << errors;
  EXPECT_EQ(errors.rfind("scripts/mainloop.lua:", mapper), errors.rfind('\n', mapper) + 1)
      << errors;
  EXPECT_NE(printed.find("hostile: the game ends\n"), std::string::npos) << printed;
  // The hook's handler read through a failing __index at each tick: once
  // in the log, at the __index's line, none where the player looks.
  EXPECT_EQ(CountOf(Log(), "Lua table read failed"), 1u) << Log();
  EXPECT_NE(Log().find(": Lua table read failed for the key \"tock\": no handler named tock\r\n"),
            std::string::npos)
      << Log();
  EXPECT_EQ(errors.find("no handler named"), std::string::npos) << errors;
}

// A scene file that is a named pipe nobody writes is refused at once and
// said once, where its open would have held the game for ever; so are the
// settings file and the manifest the start-up reads, and a pack, each
// going unread as a missing one would (the start's own files named as
// every other game file of their kind is); a folder named as a pack is
// said too.
TEST_F(HostileScriptsTest, GameFilesThatAreNamedPipesAreRefusedInWords) {
  Play("piped_scene", [](const std::filesystem::path& game) {
    for (const char* file : {"assets/scenes/piped.lua", "final.txt", "assets/settings.xml",
                             "assets/levels.lvp"}) {
      std::filesystem::remove(game / file);
      ASSERT_EQ(mkfifo((game / file).c_str(), 0600), 0) << file;
    }
    std::filesystem::create_directories(game / "assets/sounds.lvp/inside");
  });
  for (const char* named : {
           "scenes/piped.lua: the file is a named pipe, not a file, and is not read\n",
           "final.txt: the manifest of the files left out of the game is a named pipe, not a "
           "file, and is not read: nothing is left out\n",
           "assets/settings.xml: the settings file is a named pipe, not a file, and is not read; "
           "the game runs on its defaults\n",
           "assets/levels.lvp: the pack is a named pipe, not a file, and is not read\n",
           "assets/sounds.lvp: the pack is a folder, not a file, and is not mounted\n",
       }) {
    EXPECT_EQ(CountOf("\n" + errors, std::string("\n") + named), 1u) << named << errors;
    const std::string line(named, std::strlen(named) - 1);
    EXPECT_NE(Log().find(line + "\r\n"), std::string::npos) << named << Log();
  }
  EXPECT_NE(printed.find("hostile: the game ends\n"), std::string::npos) << printed;
}

// Texts and boxes a script puts beyond every screen, or at no number, are
// drawn for some frames without a fault, and the game goes on to its end.
TEST_F(HostileScriptsTest, TextsAndBoxesBeyondTheScreensNumbersDrawNothingAndTheGameGoesOn) {
  Play("odd_numbers");
  EXPECT_NE(printed.find("odd: drawn\nhostile: the game ends\n"), std::string::npos) << printed;
}

// Full screen at a size the display offers no mode of never comes by
// waiting: the game takes its window of that size at once and plays on,
// where it tried the mode again for good.
TEST_F(HostileScriptsTest, AFullScreenSizeTheDisplayLacksFallsBackToAWindow) {
  Play("full_screen_size");
  EXPECT_NE(printed.find("full screen: went on\nhostile: the game ends\n"), std::string::npos)
      << printed;
}

// The guarded game (tests/game/guarded) over the case's game: the smallest
// example's values and scenes, its main loop and answering screen, and a
// scene manager script that guards the game's globals: the smallest's own
// with `guard` (a file of that folder) at its end, or `guard` in its place.
std::function<void(const std::filesystem::path&)> GuardedGame(const char* guard, bool atTheEnd) {
  return [guard, atTheEnd](const std::filesystem::path& game) {
    namespace fs = std::filesystem;
    const fs::path guarded = ENGINE_SOURCE_DIR "/tests/game/guarded";
    fs::copy(ENGINE_SOURCE_DIR "/examples/smallest/assets/scripts", game / "assets/scripts",
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    fs::copy(guarded / "assets", game / "assets",
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    std::ifstream guardFile(guarded / guard, std::ios::binary);
    std::ofstream(game / "assets/scripts/scenemanager.lua",
                  atTheEnd ? std::ios::binary | std::ios::app : std::ios::binary | std::ios::trunc)
        << guardFile.rdbuf();
  };
}

// What the guarded game's main loop prints on its `run`th start when it
// plays through.
std::string GuardedPlay(int run) {
  return "guarded: run " + std::to_string(run) + "\n" +
         "guarded: the engine's globals missing: \n"
         "guarded: the screen answered yes\n"
         "guarded: the queued command ran\n";
}

// A game that ends its scene manager script with a strict guard on its
// globals keeps what the engine defines after it, in Lua as in C++: the
// value declarators and groups (its saved run count is declared and counts
// on from one start to the next), the scene declarations (its screen with a
// Window2D opens and answers), the asset and colour helpers; the game
// plays through without a fault said. So does a game whose main thread's
// globals become a proxy over its guarded ones (the third start): the
// engine keeps its globals where the game's earlier functions look.
TEST_F(HostileScriptsTest, AGuardAtTheEndOfTheSceneManagerScriptLeavesTheEngineItsGlobals) {
  for (int run = 1; run <= 3; ++run) {
    Play("guarded", GuardedGame(run < 3 ? "guard_at_the_end.lua" : "proxy_at_the_end.lua", true));
    EXPECT_NE(printed.find(GuardedPlay(run)), std::string::npos) << printed;
    EXPECT_EQ(errors, "");
    EXPECT_EQ(Log().find("no new globals"), std::string::npos) << Log();
  }
}

// A game whose scene manager script guards its globals from its first line
// and gives the engine its command loop (_ProcessCmdQueue, _InjectCommand,
// _RunScript, gCommandQueue) and the layers' answer through the guard's
// metatable starts, plays (the main loop, a queued function, a screen that
// answers, read and cleared where the game keeps it) and keeps its saves
// from one start to the next; the guard refusing the unset answer the
// engine looks at is no fault of the game's.
TEST_F(HostileScriptsTest, AGameGivingItsCommandLoopThroughItsGuardStartsAndKeepsItsSaves) {
  for (int run = 1; run <= 2; ++run) {
    Play("guarded", GuardedGame("guarded_scenemanager.lua", false));
    EXPECT_NE(printed.find(GuardedPlay(run)), std::string::npos) << printed;
    EXPECT_EQ(errors, "");
    EXPECT_EQ(Log().find("cannot start"), std::string::npos) << Log();
  }
}

}  // namespace
