#pragma once

// Memory that runs out where nothing can take the failure (a drawing
// thread's work, a call from a C library, a destructor) would end the
// process in an abort, saying nothing and leaving a core file as large as
// the game. Once installed, such an end says why instead, on standard error
// and as the log's last line, and the process ends at once with exit code 1
// (saved progress is as the last save left it: saves replace their file
// whole). Any other uncaught exception ends the process as before.
void InstallOutOfMemoryEnd();

// Says why the game ends for want of memory (`words`, on standard error and
// in the log), unless an end for want of memory was said already: memory
// that runs out again as the game shuts down (in order, or at once as
// above) is the same failure, named once.
void SayOutOfMemoryEnd(const char* words);
