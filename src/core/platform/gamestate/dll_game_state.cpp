/*
 * Loads a plug-in library and forwards game-state calls to the handler object it creates. Load
 * must succeed before anything is forwarded; until then each call gives a neutral answer. The
 * file's canonical folder is compared with the canonical folder list before the library is opened,
 * because opening a library can already run its code.
 */
#include "core/platform/gamestate/dll_game_state.h"

#include <algorithm>

#include "core/platform/files/asset_lookup.h"
#include "core/platform/files/data_folders.h"
#include "core/platform/log/log.h"
#include "host/os/folders.h"

namespace {
// Gives an empty string when the path has no slash.
std::string FolderOf(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}
}  // namespace

std::vector<std::string> TDllGameState::InstallationFolders() {
  const std::string exe = host::os::ExecutableFolder();
  std::vector<std::string> folders{host::os::CanonicalPath(exe),
                                   host::os::CanonicalPath(exe + "/assets")};
  // An empty entry would match the empty folder that FolderOf gives for a path without a slash.
  folders.erase(std::remove(folders.begin(), folders.end(), std::string()), folders.end());
  return folders;
}

TDllGameState::TDllGameState(std::vector<std::string> trustedFolders)
    : mTrustedFolders(std::move(trustedFolders)) {}

TDllGameState::~TDllGameState() {
  // The object goes back to the library that made it, and this must happen while its code is still
  // loaded: mLibrary is destroyed only after this body ends.
  if (mHandler != nullptr && mDestroy != nullptr) mDestroy(mHandler);
  mHandler = nullptr;
}

bool TDllGameState::Load(const char* name) {
  const TString resolved = ResolvePath(TString(name), true);
  if (resolved.Length() == 0) return false;
  const std::string path = host::os::CanonicalPath(resolved.CStr());
  const std::string folder = FolderOf(path);
  // The folder must equal a listed one exactly, so a plug-in in a subfolder of "assets" is refused
  // as well.
  if (path.empty() ||
      std::find(mTrustedFolders.begin(), mTrustedFolders.end(), folder) == mTrustedFolders.end()) {
    Log("Plug-in %s refused: it is not part of the installation", name);
    return false;
  }
  // Opens the canonical path that was just checked, not the name as it was given.
  if (!mLibrary.Open(path)) {
    Log("Plug-in %s not loaded: %s", name, mLibrary.LastError().c_str());
    return false;
  }
  mCreate = reinterpret_cast<CreateGameStateHandlerFn>(mLibrary.Symbol(kCreateHandlerExport));
  mDestroy = reinterpret_cast<DestroyGameStateHandlerFn>(mLibrary.Symbol(kDestroyHandlerExport));
  // Both exports are required before a handler is made, since one without its destroy function
  // could not be released.
  if (mCreate == nullptr || mDestroy == nullptr) {
    Log("Plug-in %s not loaded: it lacks CreateHandler or DestroyHandler", name);
    return false;
  }
  mHandler = mCreate();
  return mHandler != nullptr;
}

bool TDllGameState::OnMessage(const char* name, const char* value) {
  return mHandler != nullptr && mHandler->OnMessage(name, value);
}

const char* TDllGameState::OnQuery(const char* name, const char* value) {
  // Without a handler the value passes through unchanged.
  return mHandler != nullptr ? mHandler->OnQuery(name, value) : value;
}

bool TDllGameState::QueryRestartMode() { return mHandler != nullptr && mHandler->QueryRestartMode(); }
bool TDllGameState::QueryJumpToMenu() { return mHandler != nullptr && mHandler->QueryJumpToMenu(); }
bool TDllGameState::QueryMuteGame() { return mHandler != nullptr && mHandler->QueryMuteGame(); }
bool TDllGameState::IsPaused() { return mHandler != nullptr && mHandler->IsPaused(); }
