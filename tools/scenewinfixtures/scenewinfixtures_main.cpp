// Writes the reference pictures that the scene window's drawing tests
// compare against:
//   scenewinfixtures <folder>
// Each picture is drawn by the display fixtures' plain reference rasteriser
// from triangles written out from the drawing rules, not by the engine.
#include <cstdio>
#include <string>

#include "scene_window_pictures.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: scenewinfixtures <folder>\n");
    return 2;
  }
  int status = 0;
  for (const auto& picture : scenewinfixtures::SceneQuadPictures()) {
    const std::string path = std::string(argv[1]) + "/" + scenewinfixtures::FixtureName(picture);
    if (!host::display::memory::WritePng(path, displayfixtures::ExpectedPicture(picture.expected), false)) {
      std::fprintf(stderr, "cannot write %s\n", path.c_str());
      status = 1;
    }
  }
  return status;
}
