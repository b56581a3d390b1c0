#pragma once

#include <fcntl.h>
#include <unistd.h>

// Sends standard error to /dev/null for a scope: content readers name every
// broken file there, which would bury the fuzzer's own output.
class StderrQuiet {
 public:
  StderrQuiet() : mSaved(dup(2)) {
    const int null = open("/dev/null", O_WRONLY);
    if (null >= 0) {
      dup2(null, 2);
      close(null);
    }
  }
  ~StderrQuiet() {
    if (mSaved >= 0) {
      dup2(mSaved, 2);
      close(mSaved);
    }
  }
  StderrQuiet(const StderrQuiet&) = delete;
  StderrQuiet& operator=(const StderrQuiet&) = delete;

 private:
  int mSaved;
};
