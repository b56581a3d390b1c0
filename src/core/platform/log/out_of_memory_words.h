#pragma once

// Why the game ends for want of memory, said once in a run: memory that runs
// out again as the game shuts down (in order, or at once) is the same
// failure, and so is a display that cannot be made for want of it.

// Says `words` on standard error and in the log, unless an end for want of
// memory was said already.
void SayOutOfMemoryEnd(const char* words);

// Marks the end for want of memory as said; true when it was not said
// before, and the caller says it itself (where saying may need no memory).
bool MarkOutOfMemoryEndSaid() noexcept;
