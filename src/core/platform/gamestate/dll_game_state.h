#pragma once

#include <string>
#include <vector>

#include "core/platform/gamestate/game_state_handler.h"
#include "host/os/dynamic_library.h"

// A game-state handler that a ".lvmod" plug-in library provides. Every
// operation is passed to the library's handler object; without one it
// answers as the base handler does.
//
// Native code loads only from the game's installation: a plug-in whose file
// lies outside the trusted folders (the executable's folder and its "assets"
// folder) is refused, wherever the asset index found it.
class TDllGameState : public TGameStateHandler {
 public:
  // The folders plug-ins may load from: beside the executable and its
  // "assets" folder.
  static std::vector<std::string> InstallationFolders();

  explicit TDllGameState(std::vector<std::string> trustedFolders = InstallationFolders());
  // DestroyHandler with the object, then the library is unloaded.
  ~TDllGameState() override;

  // Resolves the name through the file layer, checks the folder, loads the
  // library and makes its handler. False (and a log line saying why) for a
  // file outside the trusted folders, a library that does not load, a
  // missing export, or a null handler; the library stays loaded until this
  // object goes.
  bool Load(const char* name);

  bool OnMessage(const char* name, const char* value) override;
  const char* OnQuery(const char* name, const char* value) override;
  bool QueryRestartMode() override;
  bool QueryJumpToMenu() override;
  bool QueryMuteGame() override;
  bool IsPaused() override;

 private:
  std::vector<std::string> mTrustedFolders;
  host::os::DynamicLibrary mLibrary;
  CreateGameStateHandlerFn mCreate = nullptr;
  DestroyGameStateHandlerFn mDestroy = nullptr;
  TGameStateHandler* mHandler = nullptr;
};
