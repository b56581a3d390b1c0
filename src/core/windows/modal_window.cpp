/*
 * Handles what reaches a modal window: keys become normalised labels looked up in the hot-key map,
 * Return and Escape search the tree for a button, and a close message pops the modal stack.
 * RegisterHotkey and OnKeyDown both go through ParseHotKey, so spelling and modifier order do not
 * matter in a binding. The window also owns the task list that the message pump runs while it is
 * on top.
 */
#include "core/windows/modal_window.h"

#include <cctype>

#include "core/platform/log/log.h"
#include "core/platform/events/engine_keys.h"
#include "core/windows/message_dispatch.h"
#include "core/windows/window_manager.h"
#include "core/windows/window_message.h"
#include "core/windows/window_kinds.h"
#include "core/windows/window_spiders.h"

namespace {

// Finds the enabled default and cancel buttons, depth first, newest first; a
// window that completes the pair ends the walk of its siblings.
class TFindDefaultSpider : public TWindowSpider {
 public:
  bool Visit(TWindow* child) override {
    // A disabled button is not counted, though its children are still searched. A later match
    // replaces an earlier one: with two default buttons and no cancel button, the last one visited
    // wins.
    if (IWindowButton* button = child->AsButton(); button != nullptr && child->IsEnabledInModal()) {
      if (button->IsDefaultButton()) mDefault = button;
      if (button->IsCancelButton()) mCancel = button;
    }
    if (mDefault != nullptr && mCancel != nullptr) return false;
    child->VisitChildren(*this);
    return true;
  }

  IWindowButton* mDefault = nullptr;
  IWindowButton* mCancel = nullptr;
};

char UpperAscii(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

}  // namespace

TModalWindow::TModalWindow(TWindowManager& manager)
    : TWindow(manager), mTasks(std::make_unique<TTaskList>()) {
  AddClassFlags(kWindowModal);
}

TModalWindow::~TModalWindow() {
  // The message carries the window's id as text, so its receiver needs no pointer to the dying
  // window.
  GetManager().PostMessage(std::make_unique<TWindowMessage>(kModalClosed, GetIdString(), nullptr));
  // The timers go first: their destructors reach back into the windows.
  mTasks.reset();
}


bool TModalWindow::Activate() {
  mClock.Resume();
  return true;
}

void TModalWindow::InitFit(TWindowStyle& style) {
  FitToChildren();
  TWindow::InitFit(style);
}

bool TModalWindow::HandleMessage(TMessage* message) {
  if (message->GetCode() != kCloseWindow) return false;
  // A close message without a name pops nothing, yet it is still taken and climbs no further.
  if (!message->GetName().IsEmpty()) GetManager().DoPopModal(message->GetName());
  return true;
}

bool TModalWindow::OnChar(int32_t code) {
  if (code != kEnter && code != kEscape) return false;
  TFindDefaultSpider spider;
  VisitChildren(spider);
  IWindowButton* button = code == kEnter ? spider.mDefault : spider.mCancel;
  // A button that declines to fire is treated like a missing one: the default action is sent from
  // the focus window, or from here without one. Either way the character counts as taken.
  if (button != nullptr && button->Fire()) return true;
  TWindow* from = GetManager().GetFocus();
  DispatchMessage(from != nullptr ? from : this, std::make_unique<TWindowMessage>(kDefaultAction, "", nullptr));
  return true;
}

bool TModalWindow::OnKeyDown(int32_t key, uint32_t modifiers) {
  TString label;
  if ((modifiers & kModifierShift) != 0) label += "shift-";
  if ((modifiers & kModifierCtrl) != 0) label += "ctrl-";
  if ((modifiers & kModifierAlt) != 0) label += "alt-";
  const char keyChar = static_cast<char>(key);
  label += keyChar;
  // The exact combination goes first, then the "@" form, which ignores modifiers: Ctrl with S
  // tries "ctrl-S" and then "@S".
  if (PressHotkey(ParseHotKey(label))) return true;
  return PressHotkey(TString("@") + keyChar);
}

bool TModalWindow::PressHotkey(const TString& label) {
  const auto entry = mHotkeys.find(label);
  if (entry == mHotkeys.end()) return false;
  // A copy: the press may change the hot keys.
  const TString buttonName = entry->second;
  return PressHotkeyButton(buttonName);
}

void TModalWindow::OnFocus(TWindow* previous) {
  if (mRememberedFocus == nullptr) return;
  // The manager's focus moves on at once, so this window keeps it only while no inner window is
  // remembered.
  GetManager().SetFocus(mRememberedFocus);
}

void TModalWindow::RegisterHotkey(const TString& label, const TString& buttonName) {
  const TString key = ParseHotKey(label);
  if (buttonName.IsEmpty()) {
    mHotkeys.erase(key);
  } else {
    mHotkeys[key] = buttonName;
  }
}

void TModalWindow::AddTask(std::unique_ptr<TTask> task) {
  if (mTasks) mTasks->Add(std::move(task));
}

void TModalWindow::ClearTasks() {
  if (mTasks) mTasks->Clear();
}

void TModalWindow::RunTasks() {
  if (mTasks) mTasks->Run(TTaskPass::kOrdinary);
}

void TModalWindow::SetCovering(TWindow* child, bool covers) {
  // A set counts a child once however often it reports, and the flag goes only when the last
  // covering child has left.
  if (covers) {
    mCovering.insert(child);
  } else {
    mCovering.erase(child);
  }
  const uint32_t flags = GetFlags();
  SetFlags(mCovering.empty() ? (flags & ~kWindowCovers) : (flags | kWindowCovers));
}

void TModalWindow::SetRememberedFocus(TWindow* window) {
  mRememberedFocus = window;
  // If this window already has the focus, OnFocus will not run again, so the focus is passed on
  // here.
  if (GetManager().GetFocus() == this) GetManager().SetFocus(window);
}

bool TModalWindow::PressHotkeyButton(const TString& buttonName) {
  TWindow* window = FindChild(buttonName, -1);
  IWindowButton* button = window != nullptr ? window->AsButton() : nullptr;
  if (button == nullptr) {
    Log("ERROR: Hot key button not found. Button:'%s'", buttonName.CStr());
    // Still true: a bound key is taken even when its button is missing, and OnKeyDown then does
    // not try the "@" form.
    return true;
  }
  button->Click();
  return true;
}

TString TModalWindow::ParseHotKey(const TString& label) {
  TString lower = label;
  lower.MakeLower();
  const unsigned length = lower.Length();
  if (length == 0) return TString();
  const char last = UpperAscii(lower.CharAt(length - 1));
  // A lone "@" has length 1 and is treated as an ordinary key.
  if (length > 1 && lower.CharAt(0) == '@') return TString("@") + last;
  TString result;
  // Modifiers are searched for anywhere in the label and written in a fixed order: "Alt-Control-x"
  // becomes "ctrl-alt-X".
  if (lower.Find("shift-") >= 0) result += "shift-";
  if (lower.Find("ctrl-") >= 0 || lower.Find("control-") >= 0) result += "ctrl-";
  if (lower.Find("alt-") >= 0) result += "alt-";
  return result + last;
}
