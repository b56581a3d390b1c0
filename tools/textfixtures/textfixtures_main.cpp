// Writes the reference pictures of drawn text that the text tests compare
// against:
//   textfixtures <output folder>
#include <cstdio>
#include <string>

#include "text_scenes.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: textfixtures <output folder>\n");
    return 2;
  }
  const std::string folder = argv[1];
  int status = 0;
  for (const auto& scene : textfixtures::TextScenes()) {
    const std::string path = folder + "/" + textfixtures::FixtureName(scene);
    if (!host::display::memory::WritePng(path, textfixtures::DrawTextScene(scene), true)) {
      std::fprintf(stderr, "cannot write %s\n", path.c_str());
      status = 1;
    }
  }
  return status;
}
