#pragma once

#include <map>
#include <memory>
#include <vector>

#include "core/platform/gamestate/master_volume.h"
#include "core/platform/gamestate/game_state_handler.h"
#include "core/platform/text/string.h"

// The board of named text values through which the game tells the outside
// world what it does ("level", "score", "pause", ...) and through which
// handlers steer it. Every change is offered to the handlers in the order
// they were added; reads pass through every handler, which may rewrite the
// value. Made by the platform at start-up and reachable through Get while it
// lives. Main thread only.
class TGameState {
 public:
  TGameState();
  virtual ~TGameState();
  TGameState(const TGameState&) = delete;
  TGameState& operator=(const TGameState&) = delete;

  // The living game state, or null (no platform yet, or shut down).
  static TGameState* Get();

  // Stores the value and offers it to the handlers. A name written "++name"
  // stores the current value of "name" (as read through GetState) plus 1.
  // "mute", when no handler consumed it, silences the master volume on a
  // change from zero to non-zero and restores it on the way back.
  void SetState(const TString& name, const TString& value);
  void SetStateInt(const TString& name, int value);
  // The stored value after every handler's rewriting; an unknown name is
  // stored with an empty value.
  TString GetState(const TString& name);

  // Takes ownership; handlers are asked in the order they were added.
  void AddHandler(std::unique_ptr<TGameStateHandler> handler);
  size_t HandlerCount() const { return mHandlers.size(); }

  // True when a handler answers true (asking stops at the first).
  bool QueryRestartMode();
  bool QueryJumpToMenu();
  bool QueryPaused();
  // A handler's answer, otherwise whether "mute" reads as a non-zero number.
  bool QueryMuteGame();

  // Where "mute" silences the sound (null: nowhere).
  void SetMasterVolume(IMasterVolume* volume) { mVolume = volume; }

 private:
  std::map<TString, TString> mValues;
  std::vector<std::unique_ptr<TGameStateHandler>> mHandlers;
  float mSavedVolume = 0.0f;
  IMasterVolume* mVolume = nullptr;
};
