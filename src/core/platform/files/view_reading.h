#pragma once

// Reading and seeking shared by the back ends that read from memory (memory
// blocks and pack entries).
#include "core/platform/files/tfile_data.h"

namespace view_reading {

// The position after a seek: origin 0 adds the offset to the position, 1
// sets it, 2 adds it to the size, any other origin leaves the position.
// Positions are unsigned: one beyond the size (a position before the start
// counts as beyond) becomes the size. inside tells whether the target lay
// within the size.
unsigned SeekPosition(unsigned position, unsigned size, int offset, TFileSeekOrigin origin, bool* inside = nullptr);

// Reads up to count bytes from base + position, never past size, advancing
// the position. Binary modes copy; text mode (1) delivers every byte but CR.
// cutShort tells whether the read was cut at the end. The bytes delivered.
int Read(const unsigned char* base, unsigned size, unsigned& position, TFileMode mode, void* buffer, int count,
         bool& cutShort);

}  // namespace view_reading
