/*
 * Rejects text at its first zero or 0xC0-and-above byte; empty text passes.
 */
#include "core/platform/image/plain_ascii.h"

bool IsPlainAscii(const char* text, unsigned length) {
  for (unsigned i = 0; i < length; ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte == 0 || byte >= 0xC0) return false;
  }
  return true;
}
