// Writes the image decoder test fixtures:
//   imagefixtures <output folder>
#include <cstdio>
#include <filesystem>

#include "fixture_set.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: imagefixtures <output folder>\n");
    return 2;
  }
  std::error_code error;
  std::filesystem::create_directories(argv[1], error);
  return WriteImageFixtures(argv[1]) ? 0 : 1;
}
