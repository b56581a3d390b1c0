/*
 * Keeps an editable line of text and shows it through the text window's layout. Typed characters,
 * keys and pastes change mContent and mCursor, a byte offset into it, and UpdateDisplay then
 * rebuilds the shown text with asterisks or the cursor tag as needed. Edits pass through the
 * virtual CheckChar and AllowEdit, where a derived kind can refuse them or hear of refusals. The
 * entries of one modal window share a group, which Tab uses to move the focus. Delete, the arrows
 * and pasting post no change message.
 */
#include "core/windows/kinds/text_edit.h"

#include <algorithm>

#include "core/platform/script/window_style.h"
#include "core/platform/text/utf8.h"
#include "core/render/text/font_cache.h"
#include "core/render/text/text_layout.h"
#include "core/render/text/vec_font.h"
#include "core/platform/events/engine_keys.h"
#include "core/windows/kinds/window_kind_services.h"
#include "core/windows/modal_window.h"
#include "core/windows/window_manager.h"
#include "core/windows/window_message.h"
#include "core/windows/window_host.h"

namespace {

constexpr int32_t kBlinkPeriodMs = 800;
constexpr int32_t kBlinkShownAfterMs = 400;
constexpr int32_t kBlinkTimerMs = 200;
constexpr const char* kCursorTag = "<cursor>";
constexpr uint32_t kModifierExtended = 8;
constexpr int32_t kKeyV = 86;
constexpr int32_t kFirstUnhandledKey = 91;

// The byte length a UTF-8 lead byte announces.
uint32_t LeadLength(unsigned char lead) {
  if (lead >= 240) return 4;
  if (lead >= 224) return 3;
  if (lead >= 192) return 2;
  return 1;
}

// The length of the whole UTF-8 character at `at`, or 0 when the bytes
// there are not one well-formed character.
uint32_t WholeCharacterLength(const TString& text, uint32_t at) {
  if (at >= text.Length()) return 0;
  const uint32_t length = LeadLength(static_cast<unsigned char>(text.CharAt(at)));
  // This test comes before the decoding and the loop, so that neither is asked for bytes beyond
  // the end of the text.
  if (at + length > text.Length()) return 0;
  if (length > 1 && Utf8DecodeChar(text.CStr() + at) == 0) return 0;
  for (uint32_t i = 1; i < length; ++i) {
    // Continuation bytes have the form 10xxxxxx. For the bytes C3 28 the lead announces 2, but
    // 0x28 & 0xC0 is 0, so the result is 0.
    if ((static_cast<unsigned char>(text.CharAt(at + i)) & 0xC0) != 0x80) return 0;
  }
  return length;
}

// Counts whole UTF-8 characters.
uint32_t CharacterCount(const TString& text) {
  uint32_t count = 0;
  // A character cut off at the end still counts as one, because the step simply passes the length
  // and ends the loop.
  for (uint32_t at = 0; at < text.Length(); at += LeadLength(static_cast<unsigned char>(text.CharAt(at)))) ++count;
  return count;
}

bool IsPlainAscii(const TString& text) {
  for (uint32_t i = 0; i < text.Length(); ++i) {
    const auto byte = static_cast<unsigned char>(text.CharAt(i));
    // LeadLength announces more than one byte from 192 on, so a multi-byte character is caught at
    // its lead byte.
    if (byte == 0 || byte >= 192) return false;
  }
  return true;
}

// The characters of `text` that stand whole, in order.
std::vector<TString> Characters(const TString& text) {
  std::vector<TString> out;
  for (uint32_t at = 0; at < text.Length();) {
    const uint32_t length = WholeCharacterLength(text, at);
    if (length == 0) {
      ++at;  // a stray byte is dropped
      continue;
    }
    out.push_back(text.Substr(at, length));
    at += length;
  }
  return out;
}

}  // namespace

TTextEdit::TTextEdit(TWindowManager& manager) : TText(manager) {
  mBlinkClock.Reset();
  mBlinkClock.Resume();
}

// The group holds raw pointers, so the entry has to take itself out before it goes away.
TTextEdit::~TTextEdit() { LeaveGroup(); }

std::unique_ptr<TWindow> TTextEdit::Create(TWindowManager& manager) { return std::make_unique<TTextEdit>(manager); }

bool TTextEdit::Activate() {
  JoinGroup();
  return true;
}

void TTextEdit::Init(TWindowStyle& style) {
  JoinGroup();
  const bool password = style.GetBool("password", false);
  const auto length = static_cast<int32_t>(style.GetNumber("length", 10));
  const TString ignore = style.GetString("ignore", "");
  SetUtf8(style.GetBool("utf8", false));
  TWindowManager& manager = GetManager();
  // The flag is off while the base class reads the label, so the content is not replaced by a
  // translation, and it is put back right after. SetPassword runs before that too, so the first
  // display is already masked.
  const bool translating = manager.SetScriptFlag(false);
  if (password) SetPassword(true);
  TText::Init(style);
  manager.SetScriptFlag(translating);
  // The limit is set after the label has been taken in, so an initial label may be longer than it.
  mMaxLength = length;
  SetIgnore(ignore);
}

void TTextEdit::Draw() {
  // Init may run before the window has a modal parent, so joining is tried again on activation,
  // drawing and key presses. Once joined, the call returns at once.
  JoinGroup();
  TText::Draw();
}

bool TTextEdit::OnTimer() {
  UpdateDisplay();
  return true;
}

void TTextEdit::OnFocus(TWindow* previous) {
  TText::OnFocus(previous);
  UpdateDisplay();
}

void TTextEdit::SetPassword(bool on) {
  mPassword = on;
  UpdateDisplay();
}

void TTextEdit::SetLabel(const TString& text) {
  mContent = text;
  // The cursor goes to the end, which also keeps it within the new content.
  mCursor = text.Length();
  UpdateDisplay();
}

void TTextEdit::UpdateDisplay() {
  // One asterisk per byte, not per character, keeps mCursor valid as an offset into the masked
  // text.
  TString display = mPassword ? TString(std::string(mContent.Length(), '*').c_str()) : mContent;
  if (GetManager().GetFocus() == this) {
    const int32_t phase = mBlinkClock.GetTime() % kBlinkPeriodMs;
    // The clock runs in periods of 800 ms: the cursor is hidden from 0 to 400 and shown from 401
    // to 799. OnTimer calls this regularly, so the phase changes without any input.
    if (phase > kBlinkShownAfterMs) {
      if (!mCursorShown) {
        mCursorShown = true;
        GetManager().Invalidate();
      }
      const uint32_t at = std::min(mCursor, display.Length());
      // With the content "abc" and the cursor at 1, the layout gets "a<cursor>bc". The tag never
      // enters mContent, so GetLabel does not return it.
      display = display.Substr(0, at) + kCursorTag + display.Substr(at);
    } else if (mCursorShown) {
      mCursorShown = false;
      GetManager().Invalidate();
    }
  }
  ShowText(display);
}

void TTextEdit::JoinGroup() {
  if (mGroup) return;
  TModalWindow* modal = GetModalParent();
  if (modal == nullptr) return;
  StartTimer(kBlinkTimerMs, true, true, false);
  TTextSpider spider(*this);
  modal->VisitChildren(spider, false);
  // An entry that finds a group adds itself to the shared vector; the first one in the window
  // starts a new vector.
  if (spider.found) {
    mGroup = spider.found;
    mGroup->push_back(this);
  } else {
    mGroup = std::make_shared<Group>(Group{this});
  }
}

void TTextEdit::LeaveGroup() {
  if (!mGroup) return;
  // The other members share this vector, so the pointer must be erased from it; dropping the
  // reference alone would leave it behind for MoveFocusOn.
  mGroup->erase(std::remove(mGroup->begin(), mGroup->end(), this), mGroup->end());
  mGroup.reset();
}

bool TTextSpider::Visit(TWindow* window) {
  if (window != &mEntry && window->IsKindOf(TTextEdit::TypeId())) {
    const std::shared_ptr<TTextEdit::Group>& group = static_cast<TTextEdit*>(window)->GetGroup();
    if (group && std::find(group->begin(), group->end(), &mEntry) == group->end()) {
      found = group;
      // False ends the walk as soon as a group is found. Another entry without a group gives true,
      // so the search goes on with the next window.
      return false;
    }
    return true;
  }
  window->VisitChildren(*this, false);
  return !found;
}

uint32_t TTextEdit::LengthBeforeCursor() const {
  uint32_t at = 0;
  uint32_t step = 0;
  // UTF-8 is walked from the start, since the lead byte tells the length. For "aé" (3 bytes) and
  // the cursor at 3, the first step is 1, the second reaches the cursor, and the result is 2. A
  // step that would pass the cursor is cut to end at it.
  while (at < mCursor) {
    step = at < mContent.Length() ? LeadLength(static_cast<unsigned char>(mContent.CharAt(at))) : mCursor - at;
    if (at + step >= mCursor) {
      step = mCursor - at;
      break;
    }
    at += step;
  }
  return std::min(step, mCursor);
}

uint32_t TTextEdit::LengthAtCursor() const {
  if (mCursor >= mContent.Length()) return 0;
  const uint32_t length = LeadLength(static_cast<unsigned char>(mContent.CharAt(mCursor)));
  // A character cut off at the end yields only the bytes that are left, so Delete and the right
  // arrow stay within the content.
  return std::min(length, mContent.Length() - mCursor);
}

bool TTextEdit::Changed() {
  GetManager().PostMessage(std::make_unique<TWindowMessage>(kTextEditChanged, GetName(), nullptr));
  return true;
}

bool TTextEdit::OnChar(int32_t code) {
  const char byte[2] = {static_cast<char>(code & 0xFF), 0};
  // A code whose low byte is zero makes an empty text, which OnText refuses.
  return OnText(TString(byte));
}

bool TTextEdit::OnText(const TString& text) {
  if (text.IsEmpty()) return false;
  const auto c = static_cast<int8_t>(text.CharAt(0));
  const uint32_t cp = Utf8DecodeChar(text.CStr());
  if (c == kBackspace) {
    // Nothing stands before the cursor, so this only reports a refusal. AllowEdit here answers
    // false to it, and no message is posted unless an override says otherwise.
    if (mCursor == 0) return CheckChar(EditKind::kRefused, cp) && Changed();
    if (!AllowEdit(EditKind::kMove, static_cast<uint32_t>(c))) return false;
    const uint32_t length = LengthBeforeCursor();
    mContent = mContent.Substr(0, mCursor - length) + mContent.Substr(mCursor);
    mCursor -= length;
    UpdateDisplay();
    return Changed();
  }
  if (c == kTab) {
    // AllowEdit here refuses Tab, so the focus moves on; an override that accepts Tab gets the
    // change message instead.
    if (CheckChar(EditKind::kTab, cp)) return Changed();
    MoveFocusOn();
    return false;
  }
  if (c == kEnter) return CheckChar(EditKind::kEnter, cp) && Changed();
  if (c >= 0 && c < 32) return false;
  // As a signed byte, anything from 128 up is negative. Such characters need the UTF-8 setting or
  // a password entry.
  if (c < 0 && !mUtf8 && !mPassword) return false;
  // Only one whole, well-formed character goes in.
  const uint32_t length = WholeCharacterLength(text, 0);
  if (length == 0) return false;
  const TString character = text.Substr(0, length);
  // Ignored characters are swallowed before the length and font checks: the content stays, yet the
  // change message is still posted.
  if (!mIgnore.IsEmpty() && mIgnore.Find(character) >= 0) return Changed();
  if (!CheckChar(EditKind::kInsert, cp)) return false;
  mContent = mContent.Substr(0, mCursor) + character + mContent.Substr(mCursor);
  mCursor += length;
  UpdateDisplay();
  return Changed();
}

void TTextEdit::MoveFocusOn() {
  if (!mGroup || mGroup->empty()) return;
  const auto self = std::find(mGroup->begin(), mGroup->end(), this);
  if (self == mGroup->end()) return;
  const size_t count = mGroup->size();
  const size_t start = static_cast<size_t>(self - mGroup->begin());
  TTextEdit* next = this;
  for (size_t step = 1; step < count; ++step) {
    // The index wraps round: in a group of 3, the entry at index 2 tries 0 and then 1. If no other
    // entry is enabled, the focus stays here.
    TTextEdit* candidate = (*mGroup)[(start + step) % count];
    if (candidate->IsEnabledInModal()) {
      next = candidate;
      break;
    }
  }
  GetManager().SetFocus(next);
}

bool TTextEdit::OnKeyDown(int32_t key, uint32_t modifiers) {
  JoinGroup();
  const auto code = static_cast<int8_t>(key);
  // This is the return value for keys without an action of their own: true ends the climb in
  // TWindowInput::KeyDown, false offers the key to the parents. A plain letter is therefore kept,
  // while one with Ctrl or Alt goes on.
  const bool passOn = (modifiers & (kModifierCtrl | kModifierAlt | kModifierExtended)) == 0;
  switch (code) {
    case kLeft:
      if (mCursor == 0) {
        // The answer is not needed; the call lets an override learn that the cursor could not
        // move.
        AllowEdit(EditKind::kRefused, static_cast<uint32_t>(key));
        return true;
      }
      if (!AllowEdit(EditKind::kMove, static_cast<uint32_t>(key))) return passOn;
      mCursor -= LengthBeforeCursor();
      UpdateDisplay();
      return true;
    case kRight:
      if (mCursor >= mContent.Length()) {
        AllowEdit(EditKind::kRefused, static_cast<uint32_t>(key));
        return true;
      }
      if (!AllowEdit(EditKind::kMove, static_cast<uint32_t>(key))) return passOn;
      mCursor += LengthAtCursor();
      UpdateDisplay();
      return true;
    case kDelete:
      if (mCursor < mContent.Length()) {
        mContent = mContent.Substr(0, mCursor) + mContent.Substr(mCursor + LengthAtCursor());
        UpdateDisplay();
      } else {
        AllowEdit(EditKind::kRefused, static_cast<uint32_t>(key));
      }
      return true;
    default:
      break;
  }
  if (code >= kFirstUnhandledKey) return false;
  if ((code == kKeyV && (modifiers & kModifierCtrl) != 0) || code == kPaste) return Paste(passOn);
  return passOn;
}

bool TTextEdit::Paste(bool passOn) {
  if (!CheckChar(EditKind::kPaste, 0)) return passOn;
  const TString clip = GetManager().GetHost().GetClipboardText();
  if (clip.IsEmpty() || (!mUtf8 && !IsPlainAscii(clip))) return passOn;
  const std::vector<TString> ignored = Characters(mIgnore);
  TString kept;
  int32_t taken = 0;
  for (const TString& character : Characters(clip)) {
    if (taken >= mMaxLength) break;
    // Characters are counted before they are filtered, so dropped ones use up the limit too. With
    // a limit of 3 and "-" ignored, "a-bc" yields "ab".
    ++taken;
    if (std::find(ignored.begin(), ignored.end(), character) != ignored.end()) continue;
    if (static_cast<unsigned char>(character.CharAt(0)) < 32) continue;
    kept += character;
  }
  // A paste replaces the whole content instead of inserting at the cursor. If every character was
  // filtered out, the entry ends up empty.
  SetLabel("");
  if (!kept.IsEmpty()) SetLabel(kept);
  return true;
}

bool TTextEdit::AllowEdit(EditKind kind, uint32_t) {
  switch (kind) {
    case EditKind::kInsert:
      if (mUtf8) return true;
      // Without UTF-8 the limit is in bytes and stays one below mMaxLength: with 10, a content of
      // 8 bytes accepts another (9 < 10), but one of 9 does not. With UTF-8, CheckChar has already
      // counted the characters.
      if (static_cast<int32_t>(mContent.Length()) + 1 < mMaxLength) return true;
      AllowEdit(EditKind::kRefused, 0);
      return false;
    case EditKind::kMove:
    case EditKind::kPaste:
      return true;
    default:
      return false;
  }
}

bool TTextEdit::CheckChar(EditKind kind, uint32_t codePoint) {
  if (kind == EditKind::kInsert) {
    bool accepted = true;
    if (mUtf8 && static_cast<int32_t>(CharacterCount(mContent)) >= mMaxLength) {
      accepted = false;
    } else if (TWindowKindServices* services = TWindowKindServices::Of(*this);
               services != nullptr && GetLayout() != nullptr) {
      TVecFont* font = services->Fonts().GetFont(GetLayout()->GetFontName());
      // A character is refused only if both the layout's font and the default font lack its glyph.
      // Without a layout or a loaded font there is nothing to test, and it is accepted.
      if (font != nullptr && font->FindGlyph(codePoint) < 0) {
        TVecFont* fallback = services->Fonts().GetFont(TFontCache::kDefaultFontFile);
        accepted = fallback != nullptr && fallback->FindGlyph(codePoint) >= 0;
      }
    }
    if (!accepted) {
      if (codePoint < 128) {
        AllowEdit(EditKind::kRefused, codePoint);
      } else {
        // This goes through CheckChar so that an override sees the real code point; the last line
        // passes AllowEdit a 32 in place of anything from 128 up.
        CheckChar(EditKind::kRefused, codePoint);
      }
      return false;
    }
  }
  return AllowEdit(kind, codePoint < 128 ? codePoint : 32);
}
