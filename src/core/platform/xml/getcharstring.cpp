/*
 * Walks a position over the caller's bytes; at either end it stays put.
 */
#include "core/platform/xml/getcharstring.h"

int TGetCharString::UnGetChar(int c) {
  if (mPosition == 0) return -1;
  --mPosition;
  return c;
}

int TGetCharString::GetChar() {
  if (mPosition >= mLength) return -1;
  return static_cast<unsigned char>(mData[mPosition++]);
}
