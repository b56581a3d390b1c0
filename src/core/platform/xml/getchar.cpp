#include "core/platform/xml/getchar.h"

int TGetChar::GetUtf8Char(uint8_t bytes[4], int& count) {
  count = 1;
  const int lead = GetChar();
  if (lead < 0) return -1;
  bytes[0] = static_cast<uint8_t>(lead);
  const int further = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
  for (int i = 0; i < further; ++i) {
    const int c = GetChar();
    if (c < 0) break;
    // A byte that cannot continue the character (text that is not UTF-8,
    // such as a Latin-1 letter before a "<") starts the next one: taking it
    // here would swallow markup.
    if ((c & 0xC0) != 0x80) {
      UnGetChar(c);
      break;
    }
    bytes[count++] = static_cast<uint8_t>(c);
  }
  return lead;
}

int TGetChar::UnGetBuffer(const uint8_t* bytes, int count) {
  int result = -1;
  for (int i = count - 1; i >= 0; --i) result = UnGetChar(bytes[i]);
  return result;
}
