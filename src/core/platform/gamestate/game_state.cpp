/*
 * Keeps named text values and lets a chain of handlers watch and alter them. Setting a value
 * stores it and then offers it to the handlers in the order they were added, while getting one
 * passes the stored text through the whole chain. The name "mute" also drives the master volume,
 * and the yes-or-no queries stop at the first handler that agrees.
 */
#include "core/platform/gamestate/game_state.h"

#include <cstdio>
#include <cstdlib>

namespace {
TGameState* gInstance = nullptr;

int ReadInt(const TString& text) { return text.ToInt(); }
}  // namespace

TGameState::TGameState() { gInstance = this; }

TGameState::~TGameState() {
  // Handlers are destroyed first, while the other members and the global pointer are still in
  // place.
  mHandlers.clear();
  // A state created later has taken over the pointer and must keep it.
  if (gInstance == this) gInstance = nullptr;
}

TGameState* TGameState::Get() { return gInstance; }

void TGameState::SetState(const TString& nameIn, const TString& valueIn) {
  TString name = nameIn;
  TString value = valueIn;
  const char* raw = name.CStr();
  if (raw[0] == '+' && raw[1] == '+') {
    name = TString(raw + 2);
    char number[16];
    // Setting "++lives" while "lives" reads "3" stores "4"; the given value is ignored, and the
    // old one comes through GetState, so handlers may have rewritten it.
    std::snprintf(number, sizeof number, "%d", ReadInt(GetState(name)) + 1);
    value = TString(number);
  }
  const bool isMute = name == TString("mute");
  // Must be taken before the store below, or the change of mute could not be detected.
  const TString previous = isMute ? mValues[name] : TString();
  mValues[name] = value;
  for (auto& handler : mHandlers) {
    // A handler that returns true hides the message from later handlers and also skips the volume
    // change; the value stays stored.
    if (handler->OnMessage(name.CStr(), value.CStr())) return;
  }
  if (!isMute || mVolume == nullptr) return;
  const bool wasMuted = ReadInt(previous) != 0;
  const bool muted = ReadInt(value) != 0;
  // Only a change between zero and non-zero acts: going from "1" to "2" does nothing, so the saved
  // volume is not overwritten with the muted 0.
  if (!wasMuted && muted) {
    mSavedVolume = mVolume->GetMasterVolume();
    mVolume->SetMasterVolume(0.0f);
  } else if (wasMuted && !muted) {
    mVolume->SetMasterVolume(mSavedVolume);
    mSavedVolume = 0.0f;
  }
}

void TGameState::SetStateInt(const TString& name, int value) {
  char number[16];
  std::snprintf(number, sizeof number, "%d", value);
  SetState(name, TString(number));
}

TString TGameState::GetState(const TString& name) {
  TString value = mValues[name];
  for (auto& handler : mHandlers) {
    // Each handler sees the previous one's result, and a null answer becomes an empty text.
    const char* rewritten = handler->OnQuery(name.CStr(), value.CStr());
    value = TString(rewritten != nullptr ? rewritten : "");
  }
  return value;
}

void TGameState::AddHandler(std::unique_ptr<TGameStateHandler> handler) {
  if (handler) mHandlers.push_back(std::move(handler));
}

bool TGameState::QueryRestartMode() {
  for (auto& handler : mHandlers)
    if (handler->QueryRestartMode()) return true;
  return false;
}

bool TGameState::QueryJumpToMenu() {
  for (auto& handler : mHandlers)
    if (handler->QueryJumpToMenu()) return true;
  return false;
}

bool TGameState::QueryPaused() {
  for (auto& handler : mHandlers)
    if (handler->IsPaused()) return true;
  return false;
}

bool TGameState::QueryMuteGame() {
  for (auto& handler : mHandlers)
    if (handler->QueryMuteGame()) return true;
  // When no handler asks for mute the stored value decides, as rewritten by the handlers.
  return ReadInt(GetState("mute")) != 0;
}
