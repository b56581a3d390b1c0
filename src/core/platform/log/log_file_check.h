#pragma once

#include "core/platform/text/string.h"

// Why the log file (SetLogFile, log.h) cannot be written: the system's
// reason, such as a folder standing in its place; empty when it can be or
// nothing is logged. Opening it to find out makes a missing file and loses
// nothing written. A problem found is the caller's to say: the lines lost
// from then on are not said again until the log takes a line.
TString LogFileProblem();
