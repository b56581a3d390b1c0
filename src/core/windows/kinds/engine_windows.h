#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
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
// and dialogs and splash screens opened for the game, whose end is reported
// to a callback with the answer (the name of the button that closed the
// dialog; none when no button closed it, or when the dialog's script failed:
// its windows then go, so that no dead dialog keeps the input).
//
// The game's main routine, the tests and the benchmarks make it with
// AssembleEngineWindows. It goes before the window manager and script.
class TEngineWindows {
 public:
  using AnswerCallback = std::function<void(const std::optional<TString>& answer)>;

  explicit TEngineWindows(const TEngineWindowParts& parts);
  ~TEngineWindows();
  TEngineWindows(const TEngineWindows&) = delete;
  TEngineWindows& operator=(const TEngineWindows&) = delete;

  // Draws the window tree in the open frame.
  void Draw();
  // True when the windows took the event.
  bool HandleEvent(const TPlatformEvent& event);
  // Runs the dialog file (under "assets/") as a modal dialog; false, and no
  // callback, while another dialog or splash screen runs.
  bool OpenDialog(const TString& file, AnswerCallback done);
  // Shows the image over the screen for `durationMs` (a click or key ends it
  // early); false while another dialog runs.
  bool ShowSplash(const TString& image, int32_t durationMs, AnswerCallback done);
  // True while a dialog or splash screen started here runs.
  bool IsBusy() const;

  TWindowKindServices& Services() { return *mServices; }
  TWindowManager& Manager() { return mManager; }

  // Called by the window library when a dialog ends: the answer is kept
  // until the window script's thread has stopped, and given to the callback
  // at the next HandleEvent (or RunCallbacks).
  void Report(int request, const std::optional<TString>& answer);
  // Runs the callbacks of dialogs that have ended. A dialog whose thread
  // stopped without reporting (its script raised an error, reported where
  // the thread ran) is ended here: its modal windows go and its callback
  // gets no answer.
  void RunCallbacks();

 private:
  bool Start(const char* runner, const TString& what, const std::function<int()>& pushArguments,
             AnswerCallback done);
  // Ends the requests that the stopped thread left unanswered.
  void AbandonPending();

  TWindowManager& mManager;
  TWindowScript* mScript;
  std::unique_ptr<TWindowKindServices> mServices;
  std::unique_ptr<TWindowInput> mInput;
  struct Pending {
    AnswerCallback done;
    TString what;            // the dialog file or splash image
    std::size_t modalDepth;  // the window manager's modal depth before it
  };
  std::map<int, Pending> mPending;
  std::vector<std::pair<AnswerCallback, std::optional<TString>>> mAnswered;
  int mNextRequest = 1;
};

// Registers the window types "Slider", "Bitmap", "Button", "Text" and
// "TextEdit" with the script ("XSellWindow" is the window manager's, given
// its creation function by TEngineWindows).
void RegisterWindowKinds(TWindowScript& script);

// Makes the toolkit over the manager and script.
std::unique_ptr<TEngineWindows> AssembleEngineWindows(const TEngineWindowParts& parts);
