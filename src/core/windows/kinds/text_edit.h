#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/platform/tasks/clock.h"
#include "core/windows/kinds/text.h"
#include "core/windows/window_spiders.h"

// The one-line text entry: a text window whose label shows the content with
// a blinking cursor while it has the focus ("*" for every byte of a
// password). It takes typed characters (UTF-8 when allowed) up to a length,
// refuses characters its font cannot draw, swallows those of its "ignore"
// list, edits with Backspace, Delete and the arrows, pastes the clipboard
// (Ctrl+V) and passes the focus on to the next entry of its dialog with Tab.
// Every typed or swallowed character and every Backspace posts
// kTextEditChanged named after the entry.
class TTextEdit : public TText {
  DECLARE_KIND_MADE_BY(TTextEdit, TText, Create)

  // What an edit is, for AllowEdit and CheckChar.
  enum class EditKind : int32_t { kInsert = 0, kMove = 1, kEnter = 2, kTab = 3, kPaste = 4, kRefused = 5 };
  // The entries of one modal window, in joining order.
  using Group = std::vector<TTextEdit*>;

  explicit TTextEdit(TWindowManager& manager);
  ~TTextEdit() override;

  static std::unique_ptr<TWindow> Create(TWindowManager& manager);

  bool Activate() override;
  // "password", "length", "ignore", "utf8", then the text window's keys
  // with the label taken as the content, untranslated.
  void Init(TWindowStyle& style) override;
  void Draw() override;
  bool OnTimer() override;
  bool OnChar(int32_t code) override;
  bool OnText(const TString& text) override;
  bool OnKeyDown(int32_t key, uint32_t modifiers) override;
  void OnFocus(TWindow* previous) override;

  // The content (the text window's label shows it).
  void SetLabel(const TString& text) override;
  TString GetLabel() override { return mContent; }

  virtual bool AllowEdit(EditKind kind, uint32_t character);
  virtual bool CheckChar(EditKind kind, uint32_t codePoint);

  void SetUtf8(bool on) { mUtf8 = on; }
  void SetPassword(bool on);
  void SetIgnore(const TString& text) { mIgnore = text; }
  void SetMaxLength(int32_t length) { mMaxLength = length; }
  uint32_t GetCursor() const { return mCursor; }
  // Finds the dialog's group of entries (or starts one) and the blink timer.
  void JoinGroup();
  const std::shared_ptr<Group>& GetGroup() const { return mGroup; }
  // Shows the content (or the asterisks) with the cursor in its phase.
  void UpdateDisplay();

 private:
  void LeaveGroup();
  // Bytes of the character before / at the cursor.
  uint32_t LengthBeforeCursor() const;
  uint32_t LengthAtCursor() const;
  bool Paste(bool passOn);
  void MoveFocusOn();
  bool Changed();

  int32_t mMaxLength = 10;
  std::shared_ptr<Group> mGroup;
  TString mContent;
  uint32_t mCursor = 0;
  bool mUtf8 = false;
  bool mPassword = false;
  bool mCursorShown = false;
  TString mIgnore;
  TClock mBlinkClock;
};

// Looks for the text-entry group of a modal window: the first other entry
// that has one, walking the children newest first and into every window
// that is not an entry.
class TTextSpider : public TWindowSpider {
 public:
  explicit TTextSpider(TTextEdit& entry) : mEntry(entry) {}
  bool Visit(TWindow* window) override;
  std::shared_ptr<TTextEdit::Group> found;

 private:
  TTextEdit& mEntry;
};
