#pragma once

#include <string>
#include <vector>

namespace test_support {

// How a program run to its end went: its exit status (-1 when it did not
// exit by itself) and the peak resident memory of its process in kilobytes
// (-1 when it could not be started).
struct ProgramEnd {
  int status = -1;
  long peakKilobytes = -1;
};

// Runs the program `args[0]` with `args` and exactly the environment `env`,
// its standard output written to the file `out` and its standard error to
// `err` (both made afresh), and waits for its end.
ProgramEnd RunToItsEnd(const std::vector<std::string>& args, const std::vector<std::string>& env,
                       const std::string& out, const std::string& err);

}  // namespace test_support
