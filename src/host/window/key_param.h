#pragma once

#include <cstdint>

namespace host::window {

// The second parameter of key and character messages, field by field. The
// bit layout is the classic desktop one, which the event pump reads (bit 24
// tells extended keys, bit 29 Alt) and which a hosting page may send.
//   X(field, first bit, width in bits)
#define HOST_WINDOW_KEY_PARAM_FIELDS(X) \
  X(repeatCount, 0, 16)                 \
  X(scanCode, 16, 8)                    \
  X(extended, 24, 1)                    \
  X(altDown, 29, 1)                     \
  X(previousDown, 30, 1)                \
  X(released, 31, 1)

struct KeyParam {
  std::uint32_t repeatCount = 1;   // key-repeat count of this message
  std::uint32_t scanCode = 0;      // the keyboard's set-1 scan code
  std::uint32_t extended = 0;      // 1 for the extended keys (right Ctrl, arrows off the keypad, ...)
  std::uint32_t altDown = 0;       // 1 while Alt is held
  std::uint32_t previousDown = 0;  // 1 when the key was already down (auto-repeat, or any key up)
  std::uint32_t released = 0;      // 1 for key-up messages

  // The packed parameter; each field is cut to its width.
  constexpr std::intptr_t Pack() const {
    std::uint32_t bits = 0;
#define HOST_WINDOW_KEY_PARAM_PACK(field, first, width) \
  bits |= (field & ((1u << width) - 1u)) << first;
    HOST_WINDOW_KEY_PARAM_FIELDS(HOST_WINDOW_KEY_PARAM_PACK)
#undef HOST_WINDOW_KEY_PARAM_PACK
    return static_cast<std::intptr_t>(bits);
  }

  // The fields of a packed parameter (its low 32 bits).
  static constexpr KeyParam Unpack(std::intptr_t param) {
    const auto bits = static_cast<std::uint32_t>(param);
    KeyParam result;
#define HOST_WINDOW_KEY_PARAM_UNPACK(field, first, width) \
  result.field = (bits >> first) & ((1u << width) - 1u);
    HOST_WINDOW_KEY_PARAM_FIELDS(HOST_WINDOW_KEY_PARAM_UNPACK)
#undef HOST_WINDOW_KEY_PARAM_UNPACK
    return result;
  }

  friend constexpr bool operator==(const KeyParam&, const KeyParam&) = default;
};

}  // namespace host::window
