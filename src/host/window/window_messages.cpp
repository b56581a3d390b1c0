/*
 * Turns message and key numbers into readable names by expanding the shared X-macro lists into
 * switch cases, so an entry added to a list is named here too.
 */
#include "host/window/window_messages.h"

#include "host/window/virtual_keys.h"

namespace host::window {

const char* MessageName(MessageId id) {
  switch (id) {
// Index 1 skips the leading k: kKeyDown gives "KeyDown".
#define HOST_WINDOW_MESSAGE_NAME(name, number) \
  case MessageId::name: return &(#name)[1];
    HOST_WINDOW_MESSAGES(HOST_WINDOW_MESSAGE_NAME)
#undef HOST_WINDOW_MESSAGE_NAME
  }
  return nullptr;
}

const char* VirtualKeyName(VirtualKey key) {
  switch (key) {
    case VirtualKey::kNone: return "None";
#define HOST_WINDOW_VIRTUAL_KEY_NAME(name, code) \
  case VirtualKey::name: return &(#name)[1];
    HOST_WINDOW_VIRTUAL_KEYS(HOST_WINDOW_VIRTUAL_KEY_NAME)
#undef HOST_WINDOW_VIRTUAL_KEY_NAME
  }
  return nullptr;
}

}  // namespace host::window
