/*
 * Keeps the game and its web host in step: game events leave as text calls cut into pieces, and
 * host codes come back as pauses, mute changes and requests. Restart and menu requests are held as
 * flags until the game polls them through the Consume methods. Host pause and game pause are
 * tracked apart, and the play clock is resumed only when neither holds. Methods that change a
 * state affecting sound finish with UpdateMute, which works out the volume from all the flags
 * together.
 */
#include "core/platform/webhost/web_host_bridge.h"

#include <algorithm>
#include <cstdio>

#include "core/platform/log/log.h"
#include "core/platform/webhost/call_text.h"

namespace {
// Host message codes.
enum HostCode : int {
  kJumpToMenu = 1,
  kMuteOn = 2,
  kMuteOff = 3,
  kPause = 4,
  kResumeA = 5,
  kResumeB = 6,
  kStart = 7,
  kRestartRequest = 8,
  kResumeC = 9,
  kResumeD = 10,
};

constexpr std::uint32_t kBroadcastSpacingMs = 5000;

std::string Printf(const char* format, auto... args) {
  char buffer[kCallTextMax + 1];
  // Output is cut at kCallTextMax characters. A cut payload is never sent, because the name and
  // quotes that MakeCallText adds push it over the limit.
  std::snprintf(buffer, sizeof buffer, format, args...);
  return buffer;
}
}  // namespace

WebHostBridge::WebHostBridge(WebPortal portal, IWebHostEffects& effects, bool hostedByProgram)
    : mPortal(portal), mEffects(effects), mHostedByProgram(hostedByProgram) {}

void WebHostBridge::OnHostWindowMessage(int code) {
  if (Steers()) {
    switch (code) {
      case kJumpToMenu: mJumpToMenu = true; break;
      case kMuteOn: mHostMuted = true; break;
      case kMuteOff: mHostMuted = false; break;
      case kPause:
        if (mHostedByProgram) mEffects.ReleaseMouseCapture();
        PauseGame();
        break;
      case kResumeA:
      case kResumeB:
      case kResumeC:
      case kResumeD: ResumeGame(); break;
      // A new round: mGamePaused is cleared before ResumeGame, which would otherwise leave the
      // clock and cursor alone. The clock then restarts from zero, and a zero mLastBroadcast lets
      // the next score out at once.
      case kStart:
        mInGame = true;
        mLastBroadcast = 0;
        mGamePaused = false;
        ResumeGame();
        mPlayClock.Reset();
        mPlayClock.Resume();
        mBreakNumber = 0;
        // From the menu this is a plain start; during a game it also counts as a request to
        // restart.
        if (mAtMenu)
          mAtMenu = false;
        else
          mRestartRequest = true;
        break;
      case kRestartRequest: mRestartRequest = true; break;
      default: break;
    }
  }
  UpdateMute();
}

void WebHostBridge::SendText(const std::string& text, bool pauseAfter) {
  // With a program as host nothing is posted and no pause follows; the call only marks the game as
  // running.
  if (mHostedByProgram) {
    mInGame = true;
    return;
  }
  if (IsMorva()) pauseAfter = false;
  for (const CallPiece& piece : CutIntoPieces(text)) mEffects.PostToHost(piece.low, piece.high);
  // The game now stays paused until the host sends a resume or start code.
  if (pauseAfter) PauseGame();
  UpdateMute();
}

void WebHostBridge::Send(const std::string& name, const std::string& payload, bool pauseAfter) {
  const auto text = MakeCallText(name, payload);
  if (!text) {
    Log("Web host: %s not sent, its text is too long", name.c_str());
    return;
  }
  SendText(*text, pauseAfter);
}

void WebHostBridge::ScoreSubmit(long score) {
  const long seconds = PlaySeconds();
  if (IsMorva()) {
    Send("ScoreSubmit",
         Printf("<game><score>%ld</score><time>%ld</time><level>%d</level><sublevel>%d</sublevel></game>",
                score, seconds, mLevel, mSublevel),
         false);
    mScoreSubmitted = true;
  } else if (IsQrb()) {
    Send("ScoreSubmit", Printf("<game><score>%ld</score><time>%ld</time></game>", score, seconds),
         false);
  }
}

void WebHostBridge::GameEnd() {
  if (!Steers()) return;
  mInGame = false;
  Send("GameEnd", "<gamedata></gamedata>", true);
}

void WebHostBridge::ScoreBroadcast(long score) {
  if (!Steers() || !mInGame) return;
  const std::uint32_t now = mEffects.TickMs();
  // Zero means nothing was sent yet in this round, so a tick of 0 is stored as 1. After a
  // broadcast at 10000, one at 14999 is dropped and one at 15000 goes out.
  if (mLastBroadcast != 0 && now - mLastBroadcast < kBroadcastSpacingMs) return;
  mLastBroadcast = now == 0 ? 1 : now;
  Send("ScoreBroadcast",
       Printf("<game><score>%ld</score><time>%ld</time></game>", score, PlaySeconds()), false);
}

void WebHostBridge::GameBreak() {
  if (!Steers()) return;
  ++mBreakNumber;
  Send("GameBreak", Printf("<data><breakpoint>%d</breakpoint></data>", mBreakNumber), true);
}

void WebHostBridge::GameReady(const std::string& mode) {
  if (!Steers()) return;
  // The mode is text from a script, so it is escaped before it joins the markup.
  Send("GameReady", "<data><mode>" + EscapeCallValue(mode) + "</mode></data>", true);
}

void WebHostBridge::LoadBroadcast(int percent) {
  // Progress makes sense only until SessionReady has gone out.
  if (!IsQrb() || mSessionReadySent) return;
  percent = std::clamp(percent, 0, 100);
  Send("LoadBroadcast", Printf("<data><percentcomplete>%d</percentcomplete></data>", percent),
       true);
}

void WebHostBridge::SessionReady() {
  if (!Steers() || mSessionReadySent) return;
  mSessionReadySent = true;
  Send("SessionReady", "<data></data>", true);
}

void WebHostBridge::GamePause(bool paused) {
  if (!Steers()) return;
  if (paused != mGamePaused) {
    mGamePaused = paused;
    // During a host pause the clock is already stopped, so only the flag changes and no call is
    // sent; ResumeGame reads the flag later to decide whether the clock may run.
    if (!mHostPaused) {
      if (paused)
        mPlayClock.Pause();
      else
        mPlayClock.Resume();
      if (IsMorva()) Send("GamePause", paused ? "<data>true</data>" : "<data>false</data>", true);
    }
  }
  UpdateMute();
}

void WebHostBridge::Restart() {
  if (!IsMorva() || !IsRestartAllowed() || !mScoreSubmitted) return;
  // Sent as the bare word, without the parentheses and quotes that Send would add.
  SendText("Restart", false);
}

void WebHostBridge::SetLevel(int level, int sublevel) {
  mLevel = level;
  mSublevel = sublevel;
}

void WebHostBridge::SetMuteRequest(bool muted) {
  if (!Steers()) return;
  mMuteRequested = muted;
  UpdateMute();
}

bool WebHostBridge::IsRestartAllowed() const {
  if (mBreakInterval < 0) return false;
  // Strictly more: with an interval of 90, a restart is refused at 90 seconds and allowed at 91.
  return PlaySeconds() > mBreakInterval;
}

bool WebHostBridge::ConsumeRestart() {
  if (!Steers()) return false;
  const bool requested = mRestartRequest;
  // Reading clears the request, so one host message causes one restart.
  mRestartRequest = false;
  if (requested) {
    mInGame = true;
    UpdateMute();
  }
  return requested;
}

bool WebHostBridge::ConsumeJumpToMenu() {
  if (!Steers()) return false;
  const bool requested = mJumpToMenu;
  mJumpToMenu = false;
  if (requested) {
    // Remembered so that the next start code is not taken for a restart.
    mAtMenu = true;
    mInGame = false;
    UpdateMute();
  }
  return requested;
}

void WebHostBridge::PauseGame() {
  // A repeated pause must not move mPauseStart, or the time already spent paused would be lost
  // from mPausedTotal.
  if (mHostPaused) return;
  mHostPaused = true;
  mPauseStart = mEffects.TickMs();
  if (!mGamePaused) {
    mPlayClock.Pause();
    mEffects.ShowPauseCursor();
  }
}

void WebHostBridge::ResumeGame() {
  if (!mHostPaused) return;
  mHostPaused = false;
  mPausedTotal += mEffects.TickMs() - mPauseStart;
  mPauseStart = 0;
  // If the game paused itself as well, the clock and cursor wait for that pause to end.
  if (!mGamePaused) {
    mPlayClock.Resume();
    mEffects.RestoreGameCursor();
  }
}

void WebHostBridge::UpdateMute() {
  if (!Steers()) return;
  bool soundOn = !mHostMuted && !mGamePaused && !mHostPaused && !mMuteRequested;
  if (!IsMorva()) soundOn = soundOn && mInGame;
  // Volume is touched only when the result changes. Saving it again while already muted would
  // store 0 and lose the level to restore.
  if (soundOn && mBridgeMuted) {
    mEffects.SetMasterVolume(mSavedVolume);
    mBridgeMuted = false;
    mSavedVolume = 0.0f;
  } else if (!soundOn && !mBridgeMuted) {
    mSavedVolume = mEffects.GetMasterVolume();
    mEffects.SetMasterVolume(0.0f);
    mBridgeMuted = true;
  }
}
