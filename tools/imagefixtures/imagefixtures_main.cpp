// Writes the image decoder test fixtures:
//   imagefixtures <output folder>
#include <cstdio>
#include <filesystem>

#include "tool_command_line.h"
#include "fixture_set.h"

const tool_command_line::ToolDescription kTool{"imagefixtures", "<output folder>",
    "Writes the small image files that the image decoder tests read into the folder\n(made when missing).\n", 1, 1};

int main(int argc, char** argv) {
  // A status from Check ends the program before argv[1] is used.
  if (const auto status = tool_command_line::Check(kTool, argc, argv)) return *status;
  std::error_code error;
  // This overload reports failure through the error code instead of throwing filesystem_error; the
  // exit status comes from WriteImageFixtures.
  std::filesystem::create_directories(argv[1], error);
  return WriteImageFixtures(argv[1]) ? 0 : 1;
}
