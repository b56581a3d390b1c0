#pragma once

#include <map>
#include <memory>
#include <set>

#include "core/platform/tasks/clock.h"
#include "core/platform/tasks/task_list.h"
#include "core/windows/window.h"

class TTask;

// A window that can be pushed on the manager's modal stack. It runs the
// timers of the windows inside it on its own task list and clock (paused
// while another modal window lies above it), keeps hot keys that press named
// buttons, answers Return and Escape with its default and cancel buttons,
// and closes on a close message.
class TModalWindow : public TWindow {
  DECLARE_KIND(TModalWindow, TWindow)

  explicit TModalWindow(TWindowManager& manager);
  ~TModalWindow() override;

  // Resumes the clock.
  bool Activate() override;
  // Fits to the children first.
  void InitFit(TWindowStyle& style) override;
  // A close message pops the modal windows down to the one it names.
  bool HandleMessage(TMessage* message) override;
  // Return and Escape: the default and cancel buttons, else a default-action
  // message from the focus window.
  bool OnChar(int32_t code) override;
  // Presses the button of a registered hot key.
  bool OnKeyDown(int32_t key, uint32_t modifiers) override;
  // Passes the focus on to the remembered focus window.
  void OnFocus(TWindow* previous) override;
  // Binds a hot-key label to a button name; an empty name removes it.
  virtual void RegisterHotkey(const TString& label, const TString& buttonName);

  // Appends a task to the window's task list, which owns it from then on.
  void AddTask(std::unique_ptr<TTask> task);
  // Deletes every task of the list.
  void ClearTasks();
  // One pass of the task list.
  void RunTasks();
  TClock& GetClock() { return mClock; }

  // Records whether the child covers the whole screen; the window covers
  // (kWindowCovers) while any child does.
  void SetCovering(TWindow* child, bool covers);
  bool HasCoveringChildren() const { return !mCovering.empty(); }
  // The window inside that gets the focus when this one receives it.
  void SetRememberedFocus(TWindow* window);
  TWindow* GetRememberedFocus() const { return mRememberedFocus; }
  // Clicks the button of that name inside; logs when there is none. True.
  bool PressHotkeyButton(const TString& buttonName);
  // The normalised form of a hot-key label: "shift-", "ctrl-", "alt-" in
  // that order, then the upper-cased last character; "@x" labels become "@"
  // and the upper-cased last character.
  static TString ParseHotKey(const TString& label);

 private:
  // Looks the label up; presses its button when found.
  bool PressHotkey(const TString& label);

  std::unique_ptr<TTaskList> mTasks;
  TWindow* mRememberedFocus = nullptr;
  std::set<TWindow*> mCovering;
  TClock mClock;
  std::map<TString, TString> mHotkeys;
};
