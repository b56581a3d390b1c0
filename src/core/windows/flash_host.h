#pragma once

#include "core/platform/text/string.h"

class TWindowManager;

// Plays a movie of the movie control over the game's window. This system has
// no movie control: the control never loads, so a start always fails and the
// callers' fall-backs run (a splash screen shows its image instead).
class TFlashHost {
 public:
  TFlashHost(TWindowManager& manager, const TString& movieName) : mManager(manager), mMovieName(movieName) {}
  ~TFlashHost() { Destroy(); }
  TFlashHost(const TFlashHost&) = delete;
  TFlashHost& operator=(const TFlashHost&) = delete;

  // Shows the movie; false when it cannot be shown, which is always here.
  bool Create(bool loop, bool translate, bool allowInput);
  // Whether the movie plays.
  bool IsPlaying() const { return mShown; }
  // Removes the movie; safe to call more than once.
  void Destroy();

  const TString& GetMovieName() const { return mMovieName; }

 private:
  TWindowManager& mManager;
  TString mMovieName;
  bool mShown = false;
};
