// packmaker: writes a pack file (".lvp") holding every file below a folder,
// named by its path relative to the folder.
//
//   packmaker <folder> <pack.lvp>

#include <cstdio>
#include <string>

#include "tool_command_line.h"
#include "pack_writer.h"

const tool_command_line::ToolDescription kTool{"packmaker", "<folder> <pack.lvp>",
    "Packs every file under the folder into a read-only asset pack.\n", 2, 2};

int main(int argc, char** argv) {
  if (const auto status = tool_command_line::Check(kTool, argc, argv)) return *status;
  packmaker::PackWriter writer;
  std::string error;
  if (!writer.AddFolder(argv[1], &error)) {
    std::fprintf(stderr, "packmaker: %s\n", error.c_str());
    return 1;
  }
  if (!writer.Write(argv[2], &error)) {
    std::fprintf(stderr, "packmaker: %s\n", error.c_str());
    return 1;
  }
  std::printf("packmaker: %zu files written to %s\n", writer.Count(), argv[2]);
  return 0;
}
