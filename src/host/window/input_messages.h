#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "host/window/key_param.h"
#include "host/window/virtual_keys.h"
#include "host/window/window_types.h"

namespace host::window {

// Builders of the input messages a backend posts, shared by the SDL backend
// and by tests that stand in for a user through the memory backend.

// A key press or release. With Alt held (bits.altDown), and for F10, it is a
// system key message (kSysKeyDown / kSysKeyUp), as menus expect; a release
// always carries previousDown and released.
Message KeyMessage(WindowHandle window, VirtualKey key, bool down, KeyParam bits);

// The Unicode code points of UTF-8 text; a malformed or truncated sequence,
// an encoded surrogate or a value above U+10FFFF gives U+FFFD for its bytes.
std::vector<char32_t> DecodeUtf8(std::string_view utf8);

// One kChar per UTF-16 unit of the text: characters above U+FFFF come as a
// high and a low surrogate in two messages.
std::vector<Message> CharacterMessages(WindowHandle window, std::string_view utf8);
// The kChar messages of one code point (one or two).
void AppendCharacterMessages(WindowHandle window, char32_t codePoint, std::vector<Message>& out);

// A mouse message at a client position with the MouseKeyFlag bits held.
Message MouseMessage(WindowHandle window, MessageId id, int x, int y, std::uint32_t keys);
// A wheel turn of `steps` notches (positive away from the user).
Message WheelMessage(WindowHandle window, int steps, int x, int y, std::uint32_t keys);
// An extra-button press or release (button 1 or 2).
Message ExtraButtonMessage(WindowHandle window, int button, bool down, int x, int y,
                           std::uint32_t keys);

// The messages of a window gaining or losing the user's input
// (kActivateApp, then kActivate).
std::vector<Message> ActivationMessages(WindowHandle window, bool active);
// kSize for a minimised window, and kWindowPosChanged with an empty
// placement (a minimised window counts as hidden).
std::vector<Message> MinimizeMessages(WindowHandle window);
// kSize for a restored window of the client size, and kWindowPosChanged
// with its outer placement.
std::vector<Message> RestoreMessages(WindowHandle window, const Rect& outer, int clientWidth,
                                     int clientHeight);

}  // namespace host::window
