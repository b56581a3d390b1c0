#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "support/temp_folder.h"

namespace test_support {

// Puts every process-wide setting of the platform back to how a fresh process
// has it: the settings store emptied, with no effects installed and the real
// computer identity; the asset index, manifest exclusions, data folders,
// preview edition and built-in asset hook cleared; no log and no content
// error remembered as reported; the host clock as
// the platform time; no asset manager installed; plain process exit. What the
// platform keeps for the whole process by design (mounted packs, the decoder
// format table, the collation library, the legacy line-wrap flag) stays.
void ResetPlatformState();

// Base of the tests that use the platform's process-wide state. Each test
// runs in a fresh temporary folder that is also the current folder, with the
// log written to "log/logfile.txt" inside it; the platform's state is reset
// before and after the test, and the old current folder restored.
class PlatformTest : public ::testing::Test {
 protected:
  // A fixture that overrides these calls them first (SetUp) and last
  // (TearDown).
  void SetUp() override;
  void TearDown() override;

  // The path of `relative` inside the test folder.
  std::string Path(const std::string& relative) const { return mFolder / relative; }
  // Writes a file inside the test folder, making its folders.
  void Put(const std::string& relative, const std::string& bytes) const { mFolder.Write(relative, bytes); }
  // The bytes of a file inside the test folder; empty when it cannot be read.
  std::string Slurp(const std::string& relative) const { return mFolder.Read(relative); }
  // The log's text so far.
  std::string LogText() const { return Slurp("log/logfile.txt"); }
  // How often `needle` occurs in the log.
  int LogCount(const std::string& needle) const { return CountOccurrences(LogText(), needle); }

  TempFolder mFolder{"platform"};             // the test folder, the current folder meanwhile
  const std::string mRoot = mFolder.Path();  // its absolute path

 private:
  std::string mOldFolder;
};

}  // namespace test_support
