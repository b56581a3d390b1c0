// packmaker: writes a pack file (".lvp") holding every file below a folder,
// named by its path relative to the folder.
//
//   packmaker <folder> <pack.lvp>

#include <cstdio>
#include <string>

#include "pack_writer.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: packmaker <folder> <pack.lvp>\n");
    return 2;
  }
  packmaker::PackWriter writer;
  if (!writer.AddFolder(argv[1])) {
    std::fprintf(stderr, "packmaker: cannot read every file of %s (names are at most 255 bytes)\n", argv[1]);
    return 1;
  }
  std::string error;
  if (!writer.Write(argv[2], &error)) {
    std::fprintf(stderr, "packmaker: %s\n", error.c_str());
    return 1;
  }
  std::printf("packmaker: %zu files written to %s\n", writer.Count(), argv[2]);
  return 0;
}
