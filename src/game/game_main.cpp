#include "game/game_main.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <new>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "core/app/command_line.h"
#include "core/app/environment_value.h"
#include "core/app/platform_sound.h"
#include "core/platform/files/asset_lookup.h"
#include "core/platform/log/content_error.h"
#include "core/platform/log/log.h"
#include "core/platform/script/lua_values.h"
#include "core/platform/settings/settings_store.h"
#include "core/render/renderer/renderer.h"
#include "core/windows/kinds/engine_windows.h"
#include "framework/core/binding/lua_utilities.h"
#include "framework/core/binding/script.h"
#include "framework/core/services/hadex.h"
#include "framework/core/values/value_manager.h"
#include "framework/editor/editor_assembly.h"
#include "framework/particles/particle_assembly.h"
#include "framework/scene/controller/scene_controller.h"
#include "framework/scene/drawing/scene_renderer.h"
#include "framework/scene/effects/effect_manager.h"
#include "framework/scene/effects/effect_waits.h"
#include "framework/scene/manager/scene_manager.h"
#include "framework/scene/scene_assembly.h"
#include "framework/sound/sound_assembly.h"
#include "framework/sound/sound_manager.h"
#include "framework/widgets/widgets_assembly.h"
#include "framework/zones/zone_assembly.h"
#include "game/close_signals.h"
#include "game/game_defaults.h"
#include "game/game_platform.h"
#include "game/game_scene_services.h"
#include "game/game_strings.h"
#include "game/game_windows.h"
#include "game/hidden_object/hog_game_assembly.h"
#include "game/match_three/game.h"
#include "game/match_three/sprites/match_three_services.h"
#include "game/out_of_memory_end.h"
#include "game/script_watchdog.h"
#include "host/os/line_output.h"
#include "host/os/process_setup.h"
#include "host/window/factory/window_system_factory.h"
#include "lua/lauxlib.h"
#include "lua/lib/lcrtrand.h"
#include "lua/luafinalizers.h"

namespace {
// The process's exit code: 0, or 1 when the game could not start (no game in
// the folder, no command loop to run it) or ran out of memory.
int gGameExitCode = 0;
// The name the program was started by, for its usage line.
std::string gProgramName = "qev";

// The error of loading a script file (a syntax error, a file that is no
// script), with its file and line; empty when it loads.
TString LoadErrorOf(lua_State* L, const char* path) {
  if (L == nullptr) return TString("no script state");
  const int top = lua_gettop(L);
  const TString error = luaL_loadfile(L, path) != 0 ? LuaErrorMessageText(L, -1) : TString("");
  lua_settop(L, top);
  return error;
}

// Says why the scene manager script leaves the game without a command loop
// (the file cannot be read or does not compile, it failed as it ran, or it
// defines no loop), naming the file; the game cannot start.
void ReportMissingCommandLoop(const VSceneManager& scenes, lua_State* L) {
  const TString path(VSceneManager::kScriptPath);
  if (const TString error = LoadErrorOf(L, path.CStr()); !error.IsEmpty()) {
    ReportLuaError(error);
  } else if (!scenes.GetScriptError().IsEmpty()) {
    ReportLuaError(scenes.GetScriptError(), path);
  } else {
    ReportContentError(path, 0, 0,
                       "the script defines no command loop (the table gCommandQueue and the "
                       "functions _ProcessCmdQueue and _RunScript)");
  }
  LogError("The game cannot start: without the scene manager script's command loop nothing runs "
           "\"%s\"",
           kMainLoopScript);
}

// Whether the game has been asked to end (platform.Exit): its loop takes the
// request with the next event.
bool QuitPending(TPlatformImpl& impl) {
  host::window::Message quit;
  return impl.Windows().PeekMessage(quit, host::window::PeekMode::kKeep,
                                    {host::window::MessageId::kQuit, host::window::MessageId::kQuit});
}

// Of the time a close signal leaves the game, what its loop keeps for the
// shut-down in order: the loop stops waiting for the scripts to close the
// game this long before the game must have ended.
constexpr std::chrono::milliseconds kShutDownShare{1500};

// A close asked for by a signal while the engine started: the game does not
// start, and the engine shuts down in order. (One that comes later is the
// loop's to take.)
bool CloseAskedWhileStarting(TCloseSignals& signals) {
  if (!signals.TakeRequest()) return false;
  Log("Close requested by a signal");
  return true;
}

// A signal the game has no use for (SIGUSR1) ends it by default: it plays
// on instead, and says so once for each such signal (`said`: those said so
// far this run).
void SayStraySignals(TCloseSignals& signals, std::set<int>& said) {
  for (const int signal : signals.TakeStraySignals())
    if (said.insert(signal).second)
      LogError("The game was sent %s, a signal it has no use for: it plays on",
               TCloseSignals::SignalName(signal));
}

// Says in the log, once, that lines of the game's output are being dropped
// (nobody reads its standard output or error, and the game does not wait
// for them); `said`: whether it was said.
void NoteDroppedOutput(bool& said) {
  if (said) return;
  const host::os::DroppedStandardLines dropped = host::os::StandardLinesDropped();
  if (dropped.output + dropped.error == 0) return;
  said = true;
  Log("The game's standard output or error cannot take its lines without waiting (nobody reads "
      "it): such lines are dropped, and counted");
}

// A folder without the game's main loop script holds no game (the program
// started without "-wd=", or with the wrong folder): the player is told
// where the game was looked for and how to name it.
bool GameIsThere() {
  if (FileExists(kMainLoopScript)) return true;
  // A script that is there in a folder that could not be listed (too many
  // open files) is no missing game: the player hears the system's reason.
  if (const int why = WhyNotFound(kMainLoopScript); why != ENOENT) {
    LogError("The game in \"%s\" cannot start: its \"assets/%s\" cannot be found (%s)",
             file::GetCWD().CStr(), kMainLoopScript, std::strerror(why));
    return false;
  }
  LogError("No game to play in \"%s\": it has no \"assets/%s\"; name the game's folder with "
           "-wd=<folder>",
           file::GetCWD().CStr(), kMainLoopScript);
  std::fprintf(stderr, "%s\n", UsageLine(gProgramName).c_str());
  return false;
}

// The window backend the environment forces, as the factory reads it: one
// it does not know is said, not passed over in silence.
std::unique_ptr<host::window::WindowSystem> StartWindowSystem(std::string& whyNot) {
  using host::window::kBackendVariable;
  if (const char* forced = std::getenv(kBackendVariable);
      forced != nullptr && *forced != '\0' && !host::window::BackendNamed(forced))
    SayEnvironmentValueNotUnderstood(kBackendVariable, forced, host::window::kBackendNames,
                                     "the backend is chosen as without it");
  auto windows = host::window::CreateWindowSystem(&whyNot);
  // SDL asked for by name where no display is named opens a window of its
  // own that nothing shows: the player is told, not left to wonder.
  const auto named = [](const char* variable) {
    const char* value = std::getenv(variable);
    return value != nullptr && *value != '\0';
  };
  if (windows && std::string_view(windows->BackendName()) == "sdl" && !named("DISPLAY") &&
      !named("WAYLAND_DISPLAY"))
    LogErrorEarly("%s=sdl with no display named (DISPLAY, WAYLAND_DISPLAY): the game window "
                  "cannot be shown; the game runs in a window nobody sees (%s=memory runs it "
                  "headless)",
                  kBackendVariable, kBackendVariable);
  return windows;
}
}  // namespace

void GameMain(TPlatform& platform, const char* commandLine) {
  // SIGTERM and SIGINT close the game as the window's close button does.
  TCloseSignals signals;
  GameMain(platform, commandLine, signals);
}

void GameMain(TPlatform& platform, const char* /*commandLine*/, TCloseSignals& signals) {
  // A finalizer's error that no script's call would catch (in a collection
  // the engine starts, or as a Lua state closes) is named, and the game goes
  // on.
  lua_setfinalizererrorreport([](lua_State* L, const char* error) {
    // The error is on top of L: one the language raised without a place
    // is named at the finalizer's.
    ReportLuaError(lua_isstring(L, -1) ? LuaErrorText(L, -1) : TString(error));
  });
  if (CloseAskedWhileStarting(signals)) return;
  if (!GameIsThere()) {
    gGameExitCode = 1;
    return;
  }
  TPlatformImpl& impl = platform.Impl();
  TRenderer& renderer = *platform.GetRenderer();
  for (const char* hint : {"new_subtractive", "new_render_blend", "texture_rectangle"})
    renderer.SetRenderHint(hint, "1");
  // The generator behind the scripts' math.random starts from the clock.
  lua::lib::CrtSeed(static_cast<std::uint32_t>(std::time(nullptr)));

  TGamePlatform framework(platform);
  TGameStrings strings(*platform.GetStringTable());
  // The engine's loaders, fonts and texture context for the scenes; they
  // outlive the core's asset manager and every node of the scene manager
  // (engine sprites keep their context to the end).
  TGameSceneServices sceneServices(platform, framework);
  // The scene manager: the main Lua state, the command queue of the game's
  // scripts and the drawing of every frame.
  // The engine's windows are drawn over each frame of the scene.
  TGameWindowsRenderer sceneRenderer(renderer);
  VSceneManager scenes(framework, sceneRenderer, TSettingsStore::Global());

  // The core object: its singletons (the application state opens the
  // display in its first restore), the main Lua state's globals and the
  // window title from "app_title".
  HadexSingletonMakers makers;
  AssembleSound(makers, impl.Sound() != nullptr ? impl.Sound()->Manager() : nullptr);
  AssembleZones(makers, &scenes);
  // The scene editor ("editor"), over the scene controller made below.
  std::unique_ptr<VSceneServices> scene;
  AssembleEditor(makers, scenes,
                 [&scene]() -> VSceneController* { return scene ? &scene->Controller() : nullptr; });
  auto hadex = std::make_unique<Hadex>(framework, scenes, &strings, std::move(makers));
  // The scene controller (the "scene" package, carrying the scene manager's
  // Lua methods, and the declarations of dialogs) with the scene's node
  // types, and the effect manager; both join the core's chain.
  scene = AssembleScene(scenes, *platform.GetTaskList());
  VSceneController& controller = scene->Controller();
  // The widget node types, radio groups, label resets and text measuring.
  AssembleWidgets(controller, scenes, sceneServices.Context());
  // Buttons play their sounds through the framework's sound package.
  sceneServices.Context()->playEffect = [](const TString& name) {
    if (VSoundManager* sound = VSoundManager::Get()) sound->PlaySFX(name, false);
  };
  RegisterZoneNodeTypes(scene->NodeTypes());
  // Particle effects in scenes ("ParticleNode2D").
  const auto particles =
      AssembleParticles(TSettingsStore::Global(), *sceneServices.Context(), scene->NodeTypes());
  sceneServices.SetSceneServices(strings, scenes.Input());
  sceneServices.Attach(*hadex, controller);
  scene->JoinChain(*hadex);
  Log("Framework core created");
  uint32_t width = 0, height = 0;
  bool fullScreen = false;
  platform.GetDisplayMode(width, height, fullScreen);
  if (width == 0) framework.SetDisplay(kFirstDisplayWidth, kFirstDisplayHeight, false);

  // The engine's windows: drawn over the scene, offered input first, and
  // the splash screen.
  std::unique_ptr<TEngineWindows> windows = AssembleGameWindows(platform, sceneServices);
  // While the splash screen shows, the engine's windows are busy with
  // something that opens nothing.
  bool splashShowing = false;
  if (windows) {
    sceneRenderer.SetWindows(windows.get());
    const int splashMs =
        TSettingsStore::Global().GetConfig(kSplashTimeSetting, TString::Format("%d", kSplashMs)).ToInt();
    if (splashMs > 0)
      splashShowing = windows->ShowSplash(kSplashImage, splashMs,
                                          [&splashShowing] { splashShowing = false; });
  }

  hadex->SetPauseScript(kPauseScript);
  hadex->SetCursor(kGameCursor, VPoint{0, 0}, true);
  if (VValueManager* values = hadex->GetValueManager()) values->LoadValueFile(kValuesScript);
  // The hidden-object game, after the value definitions.
  std::unique_ptr<VHOGGame> hogGame;
  CreateHOGGame(hogGame, {scenes, controller, *platform.GetTaskList(), hadex->GetState(), hadex->GetValueManager()});
  // The match-three game ("r3"), drawn through the scenes' services.
  std::unique_ptr<R3Game> matchThree;
  CreateR3Game(matchThree, {hadex.get(), platform.GetTaskList(), sceneServices.Context(),
                            [&platform] { return platform.GetRandom(); }});
  // A script that never returns is stopped once the game is asked to close.
  lua_State* mainState = scenes.GetScript() ? scenes.GetScript()->GetState() : nullptr;
  TScriptWatchdog watchdog(mainState, [&signals, &impl] {
    host::window::Message close;
    return signals.Pending() || impl.Windows().PeekMessage(close, host::window::PeekMode::kKeep,
                                                           {host::window::MessageId::kClose,
                                                            host::window::MessageId::kClose});
  });
  // The main loop script, run by the base level's command thread. An error
  // that ends its thread (as it loads, at once or after the player played a
  // while, in the script or in one it runs) is named once with its file and
  // line, and the game goes on with what the script left to run (a command
  // it queued opens the screen, as the next processing of the queue runs
  // it). Once the script is over and nothing is left that could show a
  // screen (none is open, nothing is queued or waits to run, no timer, dialog
  // or effect may open one) without it having asked the game to end, the
  // game says so once and goes on until its window is closed. Only a scene
  // manager script without a command loop keeps the game from starting.
  bool cannotStart = false;
  // A script error (a button's command, a layer's script) is named once with
  // its file and line on standard error and in the log, so that a player who
  // started the game from a terminal sees it too; the stack trace follows in
  // the log. A command that fails on every click is not named again.
  scenes.SetScriptErrorReporter(
      [](const TString& error, const TString& file) { ReportLuaError(error, file); });
  std::shared_ptr<VScript> mainLoop;
  // Set once the game is being closed (a close signal came, or the watchdog
  // stopped the main loop): it ends its own way.
  bool closing = false;
  // The main loop's end: seen, whether its thread ended in an error, and
  // whether the game has said that it waits for its window to close.
  bool mainLoopOver = false;
  bool mainLoopErred = false;
  bool mainLoopEndSaid = false;
  if (!scenes.HasCommandLoop()) {
    ReportMissingCommandLoop(scenes, mainState);
    cannotStart = true;
  } else if (const TString error = LoadErrorOf(mainState, kMainLoopScript); !error.IsEmpty()) {
    ReportLuaError(error);
    mainLoopOver = true;
    mainLoopErred = true;
  } else if (scenes.RunScript(kMainLoopScript)) {
    mainLoop = scenes.GetBaseThread();
  } else {
    ReportMissingCommandLoop(scenes, mainState);
    cannotStart = true;
  }
  // Whether anything may still show a screen once the main loop is over.
  const auto mayStillShow = [&]() {
    return scenes.MayStillShow() || hadex->GetTimerCount() > 0 ||
           scene->Effects().GetWaits()->HasWaiters() ||
           (windows && windows->IsBusy() && !splashShowing);
  };
  // Notes the main loop's end when it comes (its error, if any, was named
  // by the resume that ended it), and says once, when nothing is left to
  // show, that the game waits for its window to be closed.
  const auto noteMainLoopEnd = [&]() {
    if (mainLoopEndSaid) return;
    if (!mainLoopOver) {
      if (!mainLoop || mainLoop->CoroutineActive()) return;
      const std::shared_ptr<VScript> ended = std::move(mainLoop);
      mainLoopOver = true;
      mainLoopErred = ended->EndedInError();
      // A script stopped because the game closes is no failure, and the
      // game is closing anyway.
      if (watchdog.Stopping()) {
        closing = true;
        return;
      }
    }
    if (closing || QuitPending(impl) || watchdog.Stopping() || mayStillShow()) return;
    mainLoopEndSaid = true;
    LogError("The main loop script \"%s\" %s and nothing is left to show: the game waits until "
             "its window is closed",
             kMainLoopScript, mainLoopErred ? "failed" : "ended");
  };
  if (cannotStart) gGameExitCode = 1;

  // A signal asks the game to close as the window's close button does; when
  // the game has not closed a few seconds after the signal came (its quit
  // script failed or asks a question nobody answers), or a second signal
  // comes, the loop ends here and the game shuts down in order all the same,
  // within the time the signal leaves it.
  bool signalled = false;
  std::set<int> straySignalsSaid;
  bool droppedOutputSaid = false;
  signals.SetLoopTakesSignals(true);
  TPlatformEvent event;
  while (!cannotStart) {
    noteMainLoopEnd();
    watchdog.Beat();
    SayStraySignals(signals, straySignalsSaid);
    NoteDroppedOutput(droppedOutputSaid);
    if (signals.TakeRequest()) {
      watchdog.NoteClosing();
      if (signalled) {
        LogError("A second close signal ends the game");
        break;
      }
      Log("Close requested by a signal");
      closing = true;
      signalled = true;
      impl.Windows().PostMessage(impl.MainWindow(), host::window::MessageId::kClose, 0, 0);
    }
    // Counted as the close signals count their limit, in the time the
    // process ran: a game stopped while it closes (a lid shut) closes on
    // as it goes on.
    if (signalled && signals.RunSinceFirstSignal().value_or(std::chrono::nanoseconds(0)) >=
                         TCloseSignals::kCloseLimit - kShutDownShare) {
      LogError("The game did not close within %lld ms of a close signal; it ends now",
               static_cast<long long>((TCloseSignals::kCloseLimit - kShutDownShare).count()));
      break;
    }
    try {
      platform.GetEvent(event);
      if (event.Type() == PlatformEventType::kQuit) break;
      if (windows && windows->HandleEvent(event)) continue;
      hadex->HandleMessage(event);
    } catch (const std::bad_alloc&) {
      // What is saved was saved whole; the game cannot go on without the
      // memory, so it shuts down in order while it can.
      SayOutOfMemoryEnd("The game ran out of memory: it shuts down (saved progress is as last saved)");
      gGameExitCode = 1;
      break;
    }
  }

  signals.SetLoopTakesSignals(false);
  watchdog.NoteClosing();
  scenes.SetScriptErrorReporter({});
  sceneRenderer.SetWindows(nullptr);
  windows.reset();
  // The games go before the core object.
  DestroyHOGGame(hogGame);
  matchThree.reset();
  sceneServices.Detach(*hadex);
  // The core's own singletons, then the effect manager and the scene
  // controller; the scene manager goes last.
  hadex.reset();
  scene.reset();
  Log("Framework core destroyed");
}

int GameEntry(int argc, const char* const* argv) {
  host::os::PrepareProcess();
  // Frames, input, saves and the close never wait on what the game prints:
  // a line its output cannot take at once is dropped (and counted).
  host::os::MakeStandardStreamsNeverWait();
  InstallOutOfMemoryEnd();
  if (argc > 0 && argv[0] != nullptr && *argv[0] != '\0')
    gProgramName = std::filesystem::path(argv[0]).filename().string();
  // The usage alone: nothing is opened, made or written.
  if (AsksForUsage(argc - 1, argv + 1)) {
    std::printf("%s\n", UsageLine(gProgramName).c_str());
    std::printf("Plays the game in <game folder>/assets; without -wd=, the one beside the "
                "program.\n");
    return 0;
  }
  // The signals first: a close asked for at any moment of the start ends
  // the game in order, or within its time all the same.
  TCloseSignals signals;
  // The process ends with the game: a signal it has no use for that comes
  // as the process ends after the close changes nothing of the close's
  // exit code.
  signals.KeepStraySignalsHarmlessToTheEnd();
  SetGameDefaults();
  const std::string commandLine = JoinArguments(argc - 1, argv + 1);
  // Such a folder is left out of the command line (as no folder at all), and
  // the start that cannot switch to it says so again.
  if (const std::string folder = UnnameableFolder(argc - 1, argv + 1); !folder.empty())
    LogErrorEarly("The folder \"%s\" cannot be named on the command line: -wd= reads a folder up "
                  "to its first blank, or between two double quotes, and this name holds a double "
                  "quote that neither form keeps (rename or move the folder)",
                  folder.c_str());
  int code = 0;
  try {
    code = PlatformMain(
        commandLine,
        [&signals](TPlatform& platform, const char* line) { GameMain(platform, line, signals); },
        false, StartWindowSystem);
  } catch (const std::bad_alloc&) {
    // Everything made is taken down on the way out here, in order.
    SayOutOfMemoryEnd("The game ran out of memory as it started or ended: it ends (saved progress "
                      "is as last saved)");
    signals.EndLateCloseSignalsWith(1);
    return 1;
  }
  if (const host::os::DroppedStandardLines dropped = host::os::StandardLinesDropped();
      dropped.output + dropped.error > 0)
    Log("Lines the game's output could not take without waiting were dropped: %llu of standard "
        "output, %llu of standard error",
        static_cast<unsigned long long>(dropped.output),
        static_cast<unsigned long long>(dropped.error));
  const int exitCode = code != 0 ? code : gGameExitCode;
  // The game has closed: a second close signal as the process ends changes
  // nothing of how it ended.
  signals.EndLateCloseSignalsWith(exitCode);
  return exitCode;
}
