#include "host/os/path_case.h"

#include <gtest/gtest.h>

#include <string>

#include "file_test_support.h"

namespace host::os {
namespace {

TEST_F(CaseTree, ResolvesEachComponentIgnoringCaseAndBackslashes) {
  const std::string root = mRoot.Path();
  const struct {
    std::string asked;
    std::string found;
  } cases[] = {
      {root + "/Data/Sub/File.TXT", root + "/Data/Sub/File.TXT"},
      {root + "\\data\\SUB\\file.txt", root + "/Data/Sub/File.TXT"},
      {root + "/DATA/sub/", root + "/Data/Sub/"},
      {root + "/data/TWIN.txt", root + "/Data/TWIN.txt"},  // exact spelling wins
      {root + "/data/Twin.TXT", root + "/Data/TWIN.txt"},  // else the first in byte order
      {root + "/data/new/Name.dat", root + "/Data/new/Name.dat"},  // missing parts kept as given
  };
  for (const auto& c : cases) EXPECT_EQ(ResolvePathCase(c.asked), c.found) << c.asked;
}

}  // namespace
}  // namespace host::os
