#pragma once

// An outside party that watches the game state and steers the game: the
// web-host bridge and ".lvmod" plug-ins. Plug-ins implement this very table
// of virtual operations (built with the same compiler), so the order of the
// operations below is part of the plug-in contract and never changes.
class TGameStateHandler {
 public:
  virtual ~TGameStateHandler() = default;
  // A state was set; true consumes it (later handlers and the game state's
  // own reaction are skipped).
  virtual bool OnMessage(const char* name, const char* value) = 0;
  // The value a read of the state returns; the text stays valid until the
  // next call.
  virtual const char* OnQuery(const char* name, const char* value) { return value; }
  virtual bool QueryRestartMode() { return false; }
  virtual bool QueryJumpToMenu() { return false; }
  virtual bool QueryMuteGame() { return false; }
  // True while the handler holds the game paused (the event pump then only
  // pumps messages).
  virtual bool IsPaused() { return false; }
};

// The plug-in exports, extern "C": CreateHandler makes the handler (or
// answers null), DestroyHandler disposes of it.
extern "C" {
using CreateGameStateHandlerFn = TGameStateHandler* (*)();
using DestroyGameStateHandlerFn = void (*)(TGameStateHandler*);
}
inline constexpr const char* kCreateHandlerExport = "CreateHandler";
inline constexpr const char* kDestroyHandlerExport = "DestroyHandler";
