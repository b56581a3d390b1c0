#pragma once

#include "core/platform/log/out_of_memory_words.h"

// Memory that runs out where nothing can take the failure (a drawing
// thread's work, a call from a C library, a destructor) would end the
// process in an abort, saying nothing and leaving a core file as large as
// the game. Once installed, such an end says why instead, on standard error
// and as the log's last line, and the process ends at once with exit code 1
// (saved progress is as the last save left it: saves replace their file
// whole). Any other uncaught exception ends the process as before.
void InstallOutOfMemoryEnd();
