/*
 * Turns key, text, mouse and window events into the Message records that the rest of the window
 * code handles. Each builder packs its values into wParam and lParam and passes them through Make,
 * which leaves the last field of the message at 0. Text goes first through DecodeUtf8 and then,
 * one code point at a time, into kChar messages. Nothing here keeps state or posts anything; the
 * caller gets the messages back and must keep the order of a returned list.
 */
#include "host/window/input_messages.h"

#include <algorithm>

namespace host::window {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

Message Make(WindowHandle window, MessageId id, std::uintptr_t wParam, std::intptr_t lParam) {
  return Message{window, id, wParam, lParam, 0};
}

}  // namespace

Message KeyMessage(WindowHandle window, VirtualKey key, bool down, KeyParam bits) {
  // A release overrides whatever the caller put in these three fields; scan code, extended and Alt
  // bits pass through unchanged.
  if (!down) {
    bits.previousDown = 1;
    bits.released = 1;
    bits.repeatCount = 1;
  }
  // F10 counts as a system key even without Alt, on press and release alike, so both halves of a
  // keystroke get the same kind of message.
  const bool system = bits.altDown != 0 || key == VirtualKey::kF10;
  MessageId id = down ? (system ? MessageId::kSysKeyDown : MessageId::kKeyDown)
                      : (system ? MessageId::kSysKeyUp : MessageId::kKeyUp);
  return Make(window, id, static_cast<std::uintptr_t>(key), bits.Pack());
}

std::vector<char32_t> DecodeUtf8(std::string_view utf8) {
  std::vector<char32_t> out;
  std::size_t i = 0;
  while (i < utf8.size()) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    int length = 0;
    char32_t value = 0;
    // The lead byte gives the sequence length and the top bits of the value. A stray continuation
    // byte (0x80 to 0xBF) or 0xF8 and above matches no branch and leaves length at 0, which marks
    // it as malformed.
    if (lead < 0x80) {
      length = 1;
      value = lead;
    } else if ((lead & 0xE0) == 0xC0) {
      length = 2;
      value = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
      length = 3;
      value = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
      length = 4;
      value = lead & 0x07;
    }
    bool ok = length > 0 && i + length <= utf8.size();
    for (int k = 1; ok && k < length; ++k) {
      const auto next = static_cast<unsigned char>(utf8[i + k]);
      if ((next & 0xC0) != 0x80) {
        ok = false;
        // For E2 41 42 the second byte is no continuation, so only E2 is replaced and decoding
        // goes on at 41, giving U+FFFD, 'A', 'B'.
        length = k;  // resume at the byte that broke the sequence
        break;
      }
      value = (value << 6) | (next & 0x3F);
    }
    // The smallest value that needs each length, indexed by length. C0 80 decodes to 0, below
    // 0x80, so this overlong form is refused and its two bytes give one U+FFFD.
    static constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (ok && (value < kSmallest[length] || value > 0x10FFFF ||
               (value >= 0xD800 && value <= 0xDFFF))) {
      ok = false;
    }
    if (!ok) {
      out.push_back(kReplacement);
      // Moves on by at least one byte, so the loop ends on any input. The minimum stops a sequence
      // cut off by the end of the text, such as a final E2 82, from stepping past it.
      i += length > 0 ? std::min<std::size_t>(length, utf8.size() - i) : 1;
      continue;
    }
    out.push_back(value);
    i += length;
  }
  return out;
}

void AppendCharacterMessages(WindowHandle window, char32_t codePoint, std::vector<Message>& out) {
  const KeyParam bits;
  if (codePoint >= 0x10000) {
    // U+1F600 leaves the offset 0xF600: its upper ten bits 0x3D give D83D, its lower ten 0x200
    // give DE00.
    const char32_t offset = codePoint - 0x10000;
    out.push_back(Make(window, MessageId::kChar, 0xD800 + (offset >> 10), bits.Pack()));
    out.push_back(Make(window, MessageId::kChar, 0xDC00 + (offset & 0x3FF), bits.Pack()));
  } else {
    out.push_back(Make(window, MessageId::kChar, codePoint, bits.Pack()));
  }
}

std::vector<Message> CharacterMessages(WindowHandle window, std::string_view utf8) {
  std::vector<Message> out;
  for (char32_t c : DecodeUtf8(utf8)) AppendCharacterMessages(window, c, out);
  return out;
}

Message MouseMessage(WindowHandle window, MessageId id, int x, int y, std::uint32_t keys) {
  return Make(window, id, keys, PackPoint(x, y));
}

Message WheelMessage(WindowHandle window, int steps, int x, int y, std::uint32_t keys) {
  // The held keys go in the low half and the signed turn in the high half. The mask keeps just the
  // 32 packed bits in the wider wParam.
  const auto wParam = static_cast<std::uintptr_t>(PackPoint(static_cast<int>(keys),
                                                            steps * kWheelStep)) & 0xFFFFFFFFu;
  return Make(window, MessageId::kMouseWheel, wParam, PackPoint(x, y));
}

Message ExtraButtonMessage(WindowHandle window, int button, bool down, int x, int y,
                           std::uint32_t keys) {
  // Laid out like the wheel's parameter, with the button number in the high half in place of the
  // turn.
  const auto wParam = static_cast<std::uintptr_t>(PackPoint(static_cast<int>(keys), button)) &
                      0xFFFFFFFFu;
  return Make(window, down ? MessageId::kExtraButtonDown : MessageId::kExtraButtonUp, wParam,
              PackPoint(x, y));
}

std::vector<Message> ActivationMessages(WindowHandle window, bool active) {
  const auto kind = active ? ActivateKind::kActive : ActivateKind::kInactive;
  return {Make(window, MessageId::kActivateApp, active ? 1 : 0, 0),
          Make(window, MessageId::kActivate, static_cast<std::uintptr_t>(kind), 0)};
}

std::vector<Message> MinimizeMessages(WindowHandle window) {
  return {Make(window, MessageId::kSize, static_cast<std::uintptr_t>(SizeKind::kMinimized), 0),
          Make(window, MessageId::kWindowPosChanged, 0, 0)};
}

std::vector<Message> RestoreMessages(WindowHandle window, const Rect& outer, int clientWidth,
                                     int clientHeight) {
  // The position travels in wParam and the outer size in lParam, whereas kSize carries the client
  // size.
  const auto position = static_cast<std::uintptr_t>(PackPoint(outer.left, outer.top)) & 0xFFFFFFFFu;
  return {Make(window, MessageId::kSize, static_cast<std::uintptr_t>(SizeKind::kRestored),
               PackPoint(clientWidth, clientHeight)),
          Make(window, MessageId::kWindowPosChanged, position,
               PackPoint(outer.Width(), outer.Height()))};
}

}  // namespace host::window

