#pragma once

#include <cstdint>

// A byte source for the XML reader. A pushed-back character is only a step
// back: the source does not store the value, it re-reads its own byte.
class TGetChar {
 public:
  virtual ~TGetChar() = default;

  // Steps back one byte; returns c, or -1 when nothing can be stepped back.
  virtual int UnGetChar(int c) = 0;
  // The next byte as 0 to 255, or -1 at the end.
  virtual int GetChar() = 0;
  // Back to the first byte.
  virtual void Rewind() = 0;

  // Reads one UTF-8 character: its lead byte and the continuation bytes that
  // the lead byte announces go to `bytes`, their number to `count`; fewer
  // when the input ends first or a byte that is no continuation byte comes
  // (it is left for the next character, so text that is not UTF-8 is read
  // byte by byte, as written). Returns the lead byte, or -1 at the end (with
  // a count of 1).
  int GetUtf8Char(uint8_t bytes[4], int& count);
  // Steps back `count` bytes, last first; returns the last UnGetChar result.
  int UnGetBuffer(const uint8_t* bytes, int count);
};
