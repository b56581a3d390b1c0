#pragma once
// How a developer program ends when something fails where no code of its own
// can take the failure: memory that runs out (in any thread, in a library
// it calls, or while an exception is being made), an exception nothing
// catches, or standard output that cannot be written. Each ends the program
// with exit code 1 and a line on standard error that says what failed and
// why, instead of an abort; the files it wrote before are whole, the others
// stay as they were (each output is written whole or not at all).

#include <string_view>

namespace tool_failure_end {

// Installs the ends for the program named `programName` (the first word of
// each line it says): "<name>: not enough memory; ...", "<name>: <what the
// exception says>", and "<name>: standard output: <the system's reason>"
// when what the program printed (its --help, its summary) could not be
// written as it ends. Code that catches a failed allocation still does.
// The process is readied as the game's is, first: a write past the limit on
// file sizes (ulimit -f) or to a pipe whose reader is gone ("| head -1")
// fails with its reason, which the program names, instead of ending it by
// a signal; a standard stream the program started without is the null
// device. Standard output keeps the reason of a write it refused, so that
// it is named also where the program's own code met the failure first.
// Called before the program opens anything.
void Install(std::string_view programName);

// Writes out what the program printed so far; false when standard output
// did not take all of it, which is then said (once) as above. A program
// that flushes its output itself calls this, to end with 1 on a failure.
bool FlushStandardOutput();

// Whether an allocation has failed since Install, even one that the code
// asking for it took in its stride: what was made then may lack a part.
bool MemoryRanOut();

}  // namespace tool_failure_end
