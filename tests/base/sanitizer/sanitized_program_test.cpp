// The leak check of a sanitized program, with the list of the system's own
// memory that every program carries: a leak of the project's code still
// fails the program, whichever unwinder records the stacks; what the list
// names does not.
#include <gtest/gtest.h>

#include <string>

#include "support/program_run.h"
#include "support/temp_folder.h"

namespace {

using test_support::TempFolder;

struct ProbeEnd {
  int status = -1;
  std::string err;
};

ProbeEnd RunLeakProbe(const TempFolder& folder, const std::string& mode,
                      const std::string& unwinder) {
  const std::string options = "ASAN_OPTIONS=detect_leaks=1:fast_unwind_on_malloc=" + unwinder;
  ProbeEnd end;
  end.status = test_support::RunToItsEnd({LEAK_PROBE_PROGRAM, mode}, {options}, folder / "out",
                                         folder / "err")
                   .status;
  end.err = folder.Read("err");
  return end;
}

TEST(SanitizedProgramTest, AProjectLeakFailsWithEitherUnwinderWhatTheListNamesDoesNot) {
  TempFolder folder("leak-probe");
  for (const char* unwinder : {"1", "0"}) {
    SCOPED_TRACE(std::string("fast_unwind_on_malloc=") + unwinder);
    const ProbeEnd project = RunLeakProbe(folder, "project", unwinder);
    EXPECT_NE(project.status, 0) << project.err;
    EXPECT_NE(project.err.find("detected memory leaks"), std::string::npos) << project.err;
    EXPECT_NE(project.err.find("LeakAProjectBlock"), std::string::npos) << project.err;

    const ProbeEnd runtime = RunLeakProbe(folder, "runtime", unwinder);
    EXPECT_EQ(runtime.status, 0) << runtime.err;
    EXPECT_EQ(runtime.err.find("detected memory leaks"), std::string::npos) << runtime.err;
    EXPECT_NE(runtime.err.find("libubsan.so"), std::string::npos) << "the list was not used:\n"
                                                                  << runtime.err;
  }
}

}  // namespace
