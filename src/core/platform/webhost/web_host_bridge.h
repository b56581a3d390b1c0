#pragma once

#include <cstdint>
#include <string>

#include "core/platform/tasks/clock.h"
#include "core/platform/webhost/web_host_effects.h"

// Which page hosts the game: the host switches "-qrb", "-morva" and "-kix".
// Only the first two send or steer; under "-kix" the bridge only answers the
// "systemmode" query.
enum class WebPortal { kQrb, kMorva, kKix };

// The conversation with the page that embeds the game: call texts out (load
// progress, session ready, scores, breaks, game ready and end, pause,
// restart), numbered host messages in (menu, mute, pause, resume, start,
// restart), a play clock for the scores and the total time the host held the
// game paused, which the platform's clock leaves out.
class WebHostBridge {
 public:
  // `hostedByProgram`: the game lives in a host program's window ("-pq="):
  // nothing is posted, and a host pause releases the mouse capture first.
  WebHostBridge(WebPortal portal, IWebHostEffects& effects, bool hostedByProgram);

  WebPortal Portal() const { return mPortal; }
  bool IsQrb() const { return mPortal == WebPortal::kQrb; }
  bool IsMorva() const { return mPortal == WebPortal::kMorva; }

  // ---- Host messages (the code the host sends in its user message)
  void OnHostWindowMessage(int code);

  // ---- Calls to the host
  void ScoreSubmit(long score);
  void GameEnd();
  void ScoreBroadcast(long score);
  void GameBreak();
  // The mode text is escaped; a text too long for a call is refused.
  void GameReady(const std::string& mode);
  void LoadBroadcast(int percent);
  void SessionReady();
  void GamePause(bool paused);
  void Restart();

  // ---- State the game reads and sets
  void SetLevel(int level, int sublevel);
  void SetMuteRequest(bool muted);
  // "-com_interval": seconds between breaks; negative: no breaks.
  void SetBreakInterval(int seconds) { mBreakInterval = seconds; }
  int BreakInterval() const { return mBreakInterval; }
  bool IsRestartAllowed() const;
  bool ConsumeRestart();
  bool ConsumeJumpToMenu();
  bool IsMuted() const { return mBridgeMuted; }
  bool IsHostPaused() const { return Steers() && mHostPaused; }
  // Milliseconds the host held the game paused in total.
  std::uint32_t PausedTime() const { return Steers() ? mPausedTotal : 0; }
  // Play time in whole seconds.
  long PlaySeconds() const { return mPlayClock.GetTime() / 1000; }
  bool InGame() const { return mInGame; }
  bool AtMenu() const { return mAtMenu; }
  int BreakNumber() const { return mBreakNumber; }

  void PauseGame();
  void ResumeGame();
  void UpdateMute();

 private:
  bool Steers() const { return mPortal != WebPortal::kKix; }
  void Send(const std::string& name, const std::string& payload, bool pauseAfter);
  void SendText(const std::string& text, bool pauseAfter);

  WebPortal mPortal;
  IWebHostEffects& mEffects;
  bool mHostedByProgram;

  bool mSessionReadySent = false;
  bool mJumpToMenu = false;
  bool mRestartRequest = false;
  bool mAtMenu = true;
  bool mHostMuted = false;
  bool mMuteRequested = false;
  bool mBridgeMuted = false;
  float mSavedVolume = 0.0f;
  bool mHostPaused = false;
  bool mGamePaused = false;
  bool mInGame = false;
  bool mScoreSubmitted = false;
  int mBreakNumber = 0;
  std::uint32_t mPauseStart = 0;
  std::uint32_t mPausedTotal = 0;
  std::uint32_t mLastBroadcast = 0;
  int mLevel = 0;
  int mSublevel = 0;
  int mBreakInterval = -1;
  TClock mPlayClock;
};
