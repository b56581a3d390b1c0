/*
 * Translates game-state messages into calls on the shared bridge and answers two queries from it.
 * OnMessage compares the name with each known one in turn; some branches return true at once,
 * while the others act and still fall through to false. The "cmdline" message sets up what later
 * queries depend on: the break interval in the bridge, or the kix mode kept here.
 */
#include "core/platform/webhost/qrb_morva_handler.h"

#include <cstdlib>
#include <cstring>

namespace {
bool Is(const char* name, const char* expected) { return std::strcmp(name, expected) == 0; }
int ReadInt(const char* text) { return TString(text).ToInt(); }

constexpr const char* kBreakIntervalSwitch = "-com_interval";
}  // namespace

TQrbMorvaHandler::TQrbMorvaHandler(std::shared_ptr<WebHostBridge> bridge, TGameState& gameState)
    : mBridge(std::move(bridge)), mGameState(gameState) {}

int TQrbMorvaHandler::StateInt(const char* name) { return mGameState.GetState(name).ToInt(); }

bool TQrbMorvaHandler::OnMessage(const char* name, const char* value) {
  WebHostBridge& bridge = *mBridge;
  if (Is(name, "windowmessage")) {
    bridge.OnHostWindowMessage(ReadInt(value));
    return true;
  }
  if (Is(name, "loadbroadcast")) {
    bridge.LoadBroadcast(100);
    return true;
  }
  if (Is(name, "sessionready")) {
    bridge.SessionReady();
    return true;
  }
  if (Is(name, "cmdline")) {
    if (bridge.IsMorva()) {
      const char* found = std::strstr(value, kBreakIntervalSwitch);
      // Without the switch, or with nothing after it, the interval stays -1 and the bridge never
      // allows a restart. For "-com_interval=90" the 13 characters of the switch and the "=" are
      // skipped, and 90 is read.
      int interval = -1;
      // The switch and one separator are skipped; the number must be there.
      if (found != nullptr && std::strlen(found) > std::strlen(kBreakIntervalSwitch))
        interval = ReadInt(found + std::strlen(kBreakIntervalSwitch) + 1);
      bridge.SetBreakInterval(interval);
    } else if (std::strstr(value, "-kix") != nullptr) {
      mKixMode = true;
    }
    return false;
  }
  // Each of these two messages carries one half of the pair; the other half is read from the game
  // state, since SetLevel overwrites both.
  if (Is(name, "level")) {
    bridge.SetLevel(ReadInt(value), StateInt("sublevel"));
  } else if (Is(name, "sublevel")) {
    bridge.SetLevel(StateInt("level"), ReadInt(value));
  } else if (Is(name, "pause")) {
    bridge.GamePause(ReadInt(value) != 0);
  } else if (Is(name, "mute")) {
    bridge.SetMuteRequest(ReadInt(value) != 0);
    return true;
  } else if (Is(name, "breaknow")) {
    bridge.GameBreak();
  } else if (Is(name, "score")) {
    bridge.ScoreBroadcast(ReadInt(value));
  } else if (Is(name, "gamemode")) {
    bridge.GameReady(value);
  } else if (Is(name, "gameover")) {
    // The score goes out first, so the host has it before the GameEnd call, which may pause the
    // game.
    bridge.ScoreSubmit(StateInt("score"));
    bridge.GameEnd();
  } else if (Is(name, "restartbutton")) {
    bridge.Restart();
  }
  return false;
}

const char* TQrbMorvaHandler::OnQuery(const char* name, const char* value) {
  // The answer lives in a member because the caller gets a pointer into it, valid until the next
  // query changes it. An unknown name gets its own value back, with null read as empty.
  mAnswer = value != nullptr ? value : "";
  if (Is(name, "systemmode")) {
    if (mBridge->IsMorva()) mAnswer = "morva";
    if (mBridge->IsQrb()) mAnswer = "qrb";
    // Tested last, so kix mode overrides the portal's name.
    if (mKixMode) mAnswer = "kix";
  } else if (Is(name, "restartbutton")) {
    // One character, assigned as a character: GCC 12 wrongly sees the
    // assignment of a one-letter literal here as an overlapping copy
    // (-Wrestrict, inlined from std::string::assign).
    mAnswer.assign(1, mBridge->IsRestartAllowed() ? '1' : '0');
  }
  return mAnswer.c_str();
}
