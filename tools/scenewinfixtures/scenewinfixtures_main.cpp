// Writes the reference pictures that the scene window's drawing tests
// compare against:
//   scenewinfixtures <folder>
// Each picture is drawn by the display fixtures' plain reference rasteriser
// from triangles written out from the drawing rules, not by the engine.
#include <cstdio>
#include <string>

#include "tool_command_line.h"
#include "tool_output.h"
#include "scene_window_pictures.h"

const tool_command_line::ToolDescription kTool{"scenewinfixtures", "<folder>",
    "Draws the scene window tests' expected pictures into an existing folder.\n", 1, 1};

int main(int argc, char** argv) {
  if (const auto status = tool_command_line::Check(kTool, argc, argv)) return *status;
  int status = 0;
  for (const auto& picture : scenewinfixtures::SceneQuadPictures()) {
    const std::string path = std::string(argv[1]) + "/" + scenewinfixtures::FixtureName(picture);
    if (std::string why;
        !host::display::memory::WritePng(path, displayfixtures::ExpectedPicture(picture.expected), false, &why)) {
      tool_output::SayFailure(path, why);
      status = 1;
    }
  }
  return status;
}
