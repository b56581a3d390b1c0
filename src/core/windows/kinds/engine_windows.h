#pragma once

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "core/platform/events/platform_event.h"
#include "core/platform/text/string.h"

class TFontCache;
class TRenderer;
class TSoundManager;
class TTextureContext;
class TWindowInput;
class TWindowKindServices;
class TWindowManager;
class TWindowScript;

// What the engine's window toolkit needs to be assembled.
struct TEngineWindowParts {
  TWindowManager& manager;
  TWindowScript* script = nullptr;  // null: no window types are registered
  TRenderer* renderer = nullptr;    // null: nothing is drawn
  std::shared_ptr<TTextureContext> textures;
  TFontCache& fonts;
  std::shared_ptr<TSoundManager> sounds;
};

// The engine's window toolkit made usable in a running game: the concrete
// window types registered with the window script, their services installed
// on the manager, the window tree drawn over each frame (Draw, called before
// the frame is presented), input offered to the windows first (HandleEvent),
// and the splash screen shown for the game, whose end is reported to a
// callback (also when its script failed: its windows then go, so that no
// dead splash screen keeps the input).
//
// The game's main routine, the tests and the benchmarks make it with
// AssembleEngineWindows. It goes before the window manager and script.
class TEngineWindows {
 public:
  using EndCallback = std::function<void()>;

  explicit TEngineWindows(const TEngineWindowParts& parts);
  ~TEngineWindows();
  TEngineWindows(const TEngineWindows&) = delete;
  TEngineWindows& operator=(const TEngineWindows&) = delete;

  // Draws the window tree in the open frame.
  void Draw();
  // True when the windows took the event.
  bool HandleEvent(const TPlatformEvent& event);
  // Shows the image over the screen for `durationMs` (a click or key ends it
  // early); false, and no callback, while a dialog of the window script
  // runs.
  bool ShowSplash(const TString& image, int32_t durationMs, EndCallback done);
  // True while the window script runs a dialog or splash screen.
  bool IsBusy() const;

  TWindowKindServices& Services() { return *mServices; }
  TWindowManager& Manager() { return mManager; }

  // Called by the window library when a splash screen ends: its callback
  // runs at the next HandleEvent (or RunCallbacks), once the window
  // script's thread has stopped.
  void Report(int request);
  // Runs the callbacks of splash screens that have ended. One whose thread
  // stopped without reporting (its script raised an error, reported where
  // the thread ran) is ended here: its modal windows go and its callback
  // runs.
  void RunCallbacks();

 private:
  // Ends the requests that the stopped thread left unanswered.
  void AbandonPending();

  TWindowManager& mManager;
  TWindowScript* mScript;
  std::unique_ptr<TWindowKindServices> mServices;
  std::unique_ptr<TWindowInput> mInput;
  struct Pending {
    EndCallback done;
    TString what;            // the splash image
    std::size_t modalDepth;  // the window manager's modal depth before it
  };
  std::map<int, Pending> mPending;
  std::vector<EndCallback> mEnded;
  int mNextRequest = 1;
};

// Registers the window types "Slider", "Bitmap", "Button", "Text" and
// "TextEdit" with the script ("XSellWindow" is the window manager's, given
// its creation function by TEngineWindows).
void RegisterWindowKinds(TWindowScript& script);

// Makes the toolkit over the manager and script.
std::unique_ptr<TEngineWindows> AssembleEngineWindows(const TEngineWindowParts& parts);
