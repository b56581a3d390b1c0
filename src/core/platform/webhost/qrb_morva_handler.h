#pragma once

#include <memory>
#include <string>

#include "core/platform/gamestate/game_state.h"
#include "core/platform/webhost/web_host_bridge.h"

// The web-host bridge as a game-state handler: the states the scripts set
// become calls to the host, the host's messages arrive as "windowmessage",
// and the game's questions (restart, menu, mute, paused) are answered from
// the bridge.
class TQrbMorvaHandler : public TGameStateHandler {
 public:
  // The game state is read for the current "score", "level" and "sublevel".
  TQrbMorvaHandler(std::shared_ptr<WebHostBridge> bridge, TGameState& gameState);

  bool OnMessage(const char* name, const char* value) override;
  const char* OnQuery(const char* name, const char* value) override;
  bool QueryRestartMode() override { return mBridge->ConsumeRestart(); }
  bool QueryJumpToMenu() override { return mBridge->ConsumeJumpToMenu(); }
  bool QueryMuteGame() override { return mBridge->IsMuted(); }
  bool IsPaused() override { return mBridge->IsHostPaused(); }

  bool KixMode() const { return mKixMode; }

 private:
  int StateInt(const char* name);

  std::shared_ptr<WebHostBridge> mBridge;
  TGameState& mGameState;
  bool mKixMode = false;
  std::string mAnswer;
};
