#include "core/app/platform.h"

#include <sys/stat.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/app/command_line.h"
#include "core/app/platform_settings_effects.h"
#include "core/app/platform_sound.h"
#include "core/platform/files/asset_lookup.h"
#include "core/platform/files/data_folders.h"
#include "core/platform/gamestate/plugin_discovery.h"
#include "core/platform/image/jp2_image_loader.h"
#include "core/platform/log/computer_id.h"
#include "core/platform/log/content_error.h"
#include "core/platform/log/log.h"
#include "core/platform/log/log_file_check.h"
#include "core/platform/settings/command_line_switch.h"
#include "core/platform/settings/file/settings_file.h"
#include "core/platform/settings/settings_keys.h"
#include "core/platform/tasks/platform_time.h"
#include "core/render/cursor/system_cursor.h"
#include "core/render/renderer/renderer.h"
#include "core/windows/screen.h"
#include "core/windows/window_manager.h"
#include "host/os/clock.h"
#include "host/os/file_io.h"
#include "host/os/folders.h"
#include "host/os/process_exit.h"
#include "host/os/single_instance.h"
#include "host/os/version.h"
#include "lua/lib/lcrtrand.h"

namespace {
TPlatform* gInstance = nullptr;

// The name a product without version information or "gamename" runs under.
constexpr const char* kFallbackProductName = "Tessellane Application";

// The installation's instance name: its executable's path in lower case
// without separators, so two installations never share it.
std::string InstanceName() {
  std::string base;
  for (char c : host::os::ExecutablePath()) {
    if (c == '/' || c == '\\' || c == ':') continue;
    base += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return base + "_MUTEX";
}

std::string VersionText(const host::os::VersionInfo& info) {
  if (!info.present) return {};
  return std::to_string(info.major) + "." + std::to_string(info.minor) + "." +
         std::to_string(info.build) + "." + std::to_string(info.revision);
}

std::string MakeDataFolder(const std::string& folder) {
  if (folder.empty()) return {};
  std::error_code ignored;
  std::string path;
  for (std::size_t at = 1; at != std::string::npos;) {
    at = folder.find('/', at + 1);
    path = folder.substr(0, at);
    if (!host::os::CanonicalPath(path).empty()) continue;
    if (::mkdir(path.c_str(), 0755) != 0 && errno != EEXIST) return {};
  }
  return folder;
}

// Where the game keeps its data, and "-wd=".
struct DataFolders {
  std::string user;
  std::string common;
  std::string desktop;
  std::string unmadeUser;  // the user folder asked for when it could not be made
  // The setting that names the user folder relative to the folder the game
  // was started in ("ENGINE_USER_DIR=saves", "HOME=games") when that folder
  // is no longer there, so that the user folder cannot be placed.
  std::string unplacedUser;
  // The "-wd=" folder, and why it could not be entered: logged once the log
  // runs (it starts in the user folder, after the switch).
  std::string workingFolder;
  std::string workingFolderError;
};

// Logs the switch of folder made before the log was started, and says on
// standard error as well when it failed.
void ReportFolderSwitch(const DataFolders& folders) {
  if (!folders.workingFolder.empty())
    Log("Switching current directory to: %s", folders.workingFolder.c_str());
  if (!folders.workingFolderError.empty()) LogError("%s", folders.workingFolderError.c_str());
}

// The "-wd=" folder, a relative one taken from where the player started the
// game (so "-wd=sample" from the repository runs its sample game); empty
// when the switch is absent.
std::string WorkingFolder(const std::string& commandLine, const std::string& startupFolder) {
  std::string folder = ReadWorkingFolderSwitch(commandLine);
  if (!folder.empty() && folder.front() != '/' && !startupFolder.empty())
    folder = startupFolder + "/" + folder;
  return folder;
}

// The environment setting that names the user folder relative to where the
// game was started, as "NAME=value": its own variable, else the home.
std::string RelativeUserFolderSetting() {
  for (const char* variable : {host::os::kUserFolderVariable, "HOME"}) {
    const char* value = std::getenv(variable);
    if (value != nullptr && *value != '\0') return std::string(variable) + "=" + value;
  }
  return {};
}

// Enters `folder`; otherwise says why not: the game is not there. A folder
// still relative here was named relative to the folder the game was started
// in, which is no longer there (WorkingFolder places the others).
bool EnterWorkingFolder(const std::string& folder, std::string& whyNot) {
  const bool unplaced = !folder.empty() && folder.front() != '/';
  if (!unplaced && host::os::SetCurrentFolder(folder)) return true;
  const std::string reason =
      folder.empty() ? "no folder is named"
      : unplaced ? "it is taken from the folder the game was started in, which is no longer there"
                 : std::strerror(errno);
  whyNot = "Could not switch to \"" + folder + "\": " + reason + "; the game does not start";
  return false;
}

DataFolders SwitchCurrentDirectory(const TPlatformImpl::Options& options,
                                   const std::string& exeFolder, const std::string& startupFolder,
                                   const std::string& gameName) {
  DataFolders folders{exeFolder, exeFolder, exeFolder, {}, {}, {}, {}};
  // An embedded game outside a host program keeps everything beside the executable.
  if (!options.embedded || options.hostedByProgram) {
    const std::string publisher = TPlatform::GetConfig(kSettingPublisher).CStr();
    // Folders the environment names relative to where the player stands
    // ($HOME=games) are taken from the folder the game was started in, not
    // from the program's folder the game has moved to by now.
    const std::string wanted = host::os::UserDataFolder(publisher, gameName, startupFolder);
    const std::string user = MakeDataFolder(wanted);
    if (!user.empty()) {
      folders.user = user;
    } else if (wanted.empty() && startupFolder.empty()) {
      // Named relative to a start folder that is gone: it has no place.
      folders.unplacedUser = RelativeUserFolderSetting();
    } else {
      folders.unmadeUser = wanted;
    }
    const std::string common =
        MakeDataFolder(host::os::CommonDataFolder(publisher, gameName, startupFolder));
    folders.common = common.empty() ? folders.user : common;
    const std::string desktop = host::os::DesktopFolder(startupFolder);
    folders.desktop = host::os::CanonicalPath(desktop).empty() ? folders.user : desktop;
  }
  if (HasSwitch(options.commandLine, "-wd=")) {
    folders.workingFolder = WorkingFolder(options.commandLine, startupFolder);
    EnterWorkingFolder(folders.workingFolder, folders.workingFolderError);
  }
  return folders;
}

// The product: "gamename" wins over the build's product name.
std::string StartupProductName() {
  const host::os::VersionInfo& version = host::os::ExecutableVersion();
  std::string productName =
      TPlatform::GetConfig(kSettingGameName, version.productName.c_str()).CStr();
  if (productName.empty()) productName = TPlatform::GetConfig(kSettingGameName, kFallbackProductName).CStr();
  return productName;
}

// The seed of the scripts' generator: ((time × 8627) as 32 bits) mod 104729.
std::uint32_t StartSeed() { return (host::os::TimeMs() * 8627u) % 104729u; }
}  // namespace

TPlatform* TPlatform::GetInstance() { return gInstance; }

TPlatform::TPlatform(std::unique_ptr<TPlatformImpl> impl) : mImpl(std::move(impl)) {
  // Textures read ".jp2" files from the first image on.
  RegisterJpeg2000Formats();
  gInstance = this;
  mSettingsEffects = std::make_unique<TPlatformSettingsEffects>(*mImpl);
  TSettingsStore::Global().SetEffects(mSettingsEffects.get());
  TPlatformImpl* platform = mImpl.get();
  SetPlatformTimeSource([platform] { return platform->GetTime(); });
  const std::string& commandLine = mImpl->GetOptions().commandLine;
  TSettingsStore& settings = TSettingsStore::Global();

  SetConfig(kSettingMemoryMax, kDefaultMemoryMax);
  SetConfig(kSettingTextureMemoryMax, kDefaultMemoryMax);
  settings.ApplyUrlSwitch(commandLine.c_str());
  settings.ApplyStringTestSwitch(commandLine.c_str());
  SetConfig(kSettingUtf8ModeInit, GetConfig(kSettingUtf8Mode));

  // The engine's generator takes four words made from the scripts' generator.
  std::uint32_t key[4];
  for (std::uint32_t& word : key) {
    const auto r1 = static_cast<std::uint32_t>(lua::lib::CrtRand());
    const auto r2 = static_cast<std::uint32_t>(lua::lib::CrtRand());
    const auto r3 = static_cast<std::uint32_t>(lua::lib::CrtRand());
    word = r1 * 8u * r2 + (r3 >> 3);
  }
  mImpl->Random().SeedArray(key, 4);

  mImpl->CreateWindowScript();

  SetConfig(kSettingComputerId, GetComputerId());
  LoadSettingsFile(settings);
}

void TPlatform::SetDisplay(std::uint32_t width, std::uint32_t height, bool fullScreen) {
  TRenderer* renderer = mImpl->Renderer();
  if (renderer == nullptr) return;
  if (TWindowManager* windows = mImpl->WindowManager(); windows != nullptr && windows->GetScreen() == nullptr) {
    TScreen* screen = windows->SetScreen(std::make_unique<TScreen>(*windows));
    if (screen != nullptr) screen->SetSize(static_cast<int32_t>(width), static_cast<int32_t>(height));
  }
  mImpl->SetDisplay(width, height, fullScreen);
  renderer->PopViewport();
  renderer->PushViewport(TRect(0, 0, static_cast<int32_t>(width), static_cast<int32_t>(height)));
}

TPlatform::~TPlatform() {
  // Settings written from here on reach nothing of this platform.
  TSettingsStore& settings = TSettingsStore::Global();
  if (settings.GetEffects() == mSettingsEffects.get()) settings.SetEffects(nullptr);
  mImpl->DestroyWindowManager();
  mImpl->Tasks().Clear();
  mImpl->StopSound();
  mImpl->StopRenderer();
  gInstance = nullptr;
  mImpl->DestroyGameState();
  mImpl.reset();
  SetPlatformTimeSource({});
  TSettingsStore::Global().Clear();
  ClearAssetIndex();
  ClearJpeg2000Formats();
}

int PlatformMain(const std::string& commandLine, const GameMainRoutine& gameMain,
                 bool allowMultiple, const WindowSystemFactory& windowSystems,
                 const std::vector<std::string>& testHarnessPaths) {
  return PlatformMain(
      commandLine, gameMain, allowMultiple,
      [&windowSystems](std::string&) { return windowSystems(); }, testHarnessPaths);
}

int PlatformMain(const std::string& givenCommandLine, const GameMainRoutine& gameMain,
                 bool allowMultiple, const WindowSystemStarter& windowSystems,
                 const std::vector<std::string>& testHarnessPaths) {
  // The harness goes first, so the switches are read from its command line;
  // it is declared first so that its library outlives everything below.
  std::string commandLine = givenCommandLine;
  TTestHarness harness;
  harness.LoadTestHarness(testHarnessPaths, commandLine);
  const bool hostSwitch = HasSwitch(commandLine, "-wnd=");
  if (hostSwitch || HasSwitch(commandLine, "--multiple")) allowMultiple = true;

  lua::lib::CrtSeed(StartSeed());
  // A new run reports the errors of its content afresh.
  ForgetContentErrors();
  TPlatformImpl::Options options;
  options.commandLine = commandLine;
  options.hostedByProgram = HasSwitch(commandLine, "-pq=");
  const std::string exeFolder = host::os::ExecutableFolder();
  const std::string startupFolder = host::os::CurrentFolder();
  options.startFolder = startupFolder;
  host::os::SetCurrentFolder(exeFolder);
  host::os::SingleInstance instance(InstanceName());

  // A game that cannot start ends before any device is made, saying why
  // on the terminal and in its log (a copy already running keeps its log).
  const auto endBeforeTheStart = [&](const std::string& why) {
    if (!allowMultiple) host::os::EnsureSingleInstance(instance, [] {});
    const DataFolders folders =
        SwitchCurrentDirectory(options, exeFolder, startupFolder, StartupProductName());
    SetLogFile(folders.user.c_str());
    ReportFolderSwitch(folders);
    if (!why.empty()) LogError("%s", why.c_str());
    SetLogFile(nullptr);
    instance.Release();
    return 1;
  };
  // A "-wd=" folder that cannot be entered holds no game to play (its
  // reason is said with the switch).
  if (std::string whyNot; HasSwitch(commandLine, "-wd=") &&
                          !EnterWorkingFolder(WorkingFolder(commandLine, startupFolder), whyNot))
    return endBeforeTheStart({});
  host::os::SetCurrentFolder(exeFolder);
  std::string windowError;
  auto windows = windowSystems(windowError);
  if (!windows)
    return endBeforeTheStart(windowError.empty() ? "No window system could be started"
                                                 : windowError);
  // A display that goes away (the X server ends) ends the process inside
  // the window backend, which says why on standard error: the log says it
  // too, as its last line.
  windows->SetDisplayLostReport([](const char* words) {
    char line[640];
    std::snprintf(line, sizeof line, "The game's display went away: %s. The game ends.", words);
    LogLastLine(line);
  });
  // What the window backend works around on this desktop (a session bus or
  // a window manager that does not answer) is said, on the terminal at
  // once and in the log once it starts.
  windows->SetNoticeReport([](const std::string& words) { LogErrorEarly("%s", words.c_str()); });
  auto impl = std::make_unique<TPlatformImpl>(std::move(windows), options);
  if (!allowMultiple) {
    auto& windowSystem = impl->Windows();
    auto mainWindow = std::make_shared<std::atomic<std::uint32_t>>(0);
    impl->SetMainWindowNote(mainWindow);
    host::os::EnsureSingleInstance(instance, [&windowSystem, mainWindow] {
      windowSystem.PostMessage(static_cast<host::window::WindowHandle>(mainWindow->load()),
                               TPlatformImpl::kRaiseRequest, 0, 0);
    });
    if (!instance.ListenerRefusal().empty())
      LogErrorEarly("A second copy of the game ends without bringing this one to the front: the "
                    "system refused the single-instance listener's thread (%s)",
                    instance.ListenerRefusal().c_str());
  }

  const host::os::VersionInfo& version = host::os::ExecutableVersion();
  const std::string productName = StartupProductName();
  const std::string versionText = VersionText(version);

  if (hostSwitch) {
    if (!impl->AttachHostWindow(ReadHostWindowSwitch(commandLine))) {
      // Said before the log starts (an embedded game keeps none).
      const std::size_t at = FindSwitch(commandLine, "-wnd=");
      const std::string given = commandLine.substr(at, commandLine.find(' ', at) - at);
      std::fprintf(stderr, "\"%s\" names no window the game can live in: the game ends\n",
                   given.c_str());
      std::fflush(stderr);
      host::os::ExitProcess(-1);
    }
    options.embedded = true;
    TSettingsStore::Global().ApplyWindowSwitch(commandLine.c_str());
  }
  if (HasSwitch(commandLine, "-qrb")) impl->SelectPortal(WebPortal::kQrb);
  if (HasSwitch(commandLine, "-morva")) impl->SelectPortal(WebPortal::kMorva);
  if (HasSwitch(commandLine, "-kix")) impl->SelectPortal(WebPortal::kKix);
  if (HasSwitch(commandLine, "--axtest")) {
    options.embedded = true;
    options.embeddedTest = true;
  }
  impl->SetOptions(options);

  const DataFolders folders = SwitchCurrentDirectory(options, exeFolder, startupFolder, productName);
  if (!options.embedded || options.hostedByProgram) SetLogFile(folders.user.c_str());
  // Without its user folder the game keeps its log and saves beside the
  // executable, and without a writable one it saves nothing: the player is
  // told (on the terminal as well, where the log may not be). A log file
  // left there by an earlier run may still take this run's log.
  const bool userWritable =
      host::os::FolderExists(folders.user) && host::os::IsReadWritable(folders.user);
  const TString logPath = GetLogFilePath();
  const bool earlierLogWritable = !logPath.IsEmpty() && host::os::FileExists(logPath.CStr()) &&
                                  host::os::IsReadWritable(logPath.CStr());
  // The words below say it for the log as well: its lost lines are not
  // said again.
  if (!userWritable && !earlierLogWritable) LogFileProblem();
  if (!folders.unmadeUser.empty())
    LogError("The user folder \"%s\" cannot be made: the log and saves go to \"%s\"",
             folders.unmadeUser.c_str(), folders.user.c_str());
  if (!folders.unplacedUser.empty())
    LogError("The user folder is named relative to the folder the game was started in (%s), "
             "which is no longer there: the log and saves go to \"%s\"",
             folders.unplacedUser.c_str(), folders.user.c_str());
  if (!userWritable) {
    if (earlierLogWritable)
      LogError("The user folder \"%s\" cannot be written: the game saves nothing; its log is "
               "written over the earlier run's \"%s\", which it cannot remove",
               folders.user.c_str(), logPath.CStr());
    else
      LogError("The user folder \"%s\" cannot be written: the game keeps no log and saves nothing",
               folders.user.c_str());
  } else if (const TString why = LogFileProblem(); !why.IsEmpty()) {
    // Something in the log file's place (a folder): the game runs without a
    // log, and says so where it can.
    LogError("The log \"%s\" cannot be written (%s): the game keeps no log",
             GetLogFilePath().CStr(), why.CStr());
  }
  // After the words on the log itself, which its first line would say
  // less well.
  ReportFolderSwitch(folders);

  auto platform = std::make_unique<TPlatform>(std::move(impl));
  TPlatformImpl& core = platform->Impl();
  SetDataFolders(folders.user.c_str(), folders.common.c_str(), folders.desktop.c_str());
  if (TPlatform::IsEnabled(kSettingGlimmerly)) SetPreviewEdition(true);
  SetBuiltInAssetRegistrar(&RegisterSystemCursorImage);
  BuildAssetIndex();
  // A folder without assets holds no game, which the game's main routine
  // says: no string table is missed there first.
  if (host::os::FolderExists("assets") || FileExists("strings.xml")) core.LoadStringTables();
  TPlatform::SetConfig(kSettingBuildTag, version.internalName.c_str());
  Log("%s, version %s.", productName.c_str(), versionText.empty() ? "unknown" : versionText.c_str());
  TPlatform::SetConfig(kSettingGameName, productName.c_str());
  TPlatform::SetConfig(kSettingVersion, versionText.c_str());
  core.CreateGameState();

  core.CreateMainWindow();
  TPlatform::SetConfig(kSettingWindowHandle,
                       std::to_string(static_cast<std::uint32_t>(core.MainWindow())).c_str());
  if (options.embeddedTest) TSettingsStore::Global().ApplyActiveXTestSwitch(commandLine.c_str());
  core.StartSound(TPlatformSound::ChooseDevice(core.Windows().Backend().Name()));
  // The display itself opens when the game asks for it.
  platform->StartRenderer();

  TPlatform::SetConfig(kSettingInstallKey, exeFolder.c_str());
  TPlatform::SetConfig(kSettingStartupDir, startupFolder.c_str());
  TSettingsStore::Global().ApplyCheatSwitch(commandLine.c_str());
  TSettingsStore::Global().ApplyOptions(commandLine.c_str());
  if (options.hostedByProgram && core.Bridge() == nullptr) core.SelectPortal(WebPortal::kQrb);

  TGameState& gameState = *core.GameState();
  LoadGameStatePlugins(gameState);
  gameState.SetState("cmdline", commandLine.c_str());
  gameState.SetState("commondatadir", folders.common.c_str());
  gameState.SetState("userdatadir", folders.user.c_str());

  gameMain(*platform, commandLine.c_str());
  harness.PostQuitToWindow(core.Windows());
  const int exitCode = core.FailedRunExitCode();

  platform.reset();
  instance.Release();
  return exitCode;
}
