// Writes the reference pictures that the display device's tests, the
// renderer's tests and the scene graph's tests compare against:
//   displayfixtures <device folder> [<renderer folder> [<scene folder>]]
// Each picture is drawn by the plain reference rasteriser, not by the
// device, so that a wrong rule in the device shows as a difference.
#include <cstdio>
#include <string>

#include "tool_command_line.h"
#include "tool_output.h"
#include "fixture_scenes.h"
#include "reference_rasterizer.h"
#include "renderer_scenes.h"
#include "scene_pictures.h"

const tool_command_line::ToolDescription kTool{"displayfixtures", "<device folder> [<renderer folder> [<scene folder>]]",
    "Draws the display tests' reference pictures with the plain reference rasteriser\ninto existing folders.\n", 1, 3};

int main(int argc, char** argv) {
  if (const auto status = tool_command_line::Check(kTool, argc, argv)) return *status;
  const std::string folder = argv[1];
  int status = 0;
  for (const auto& scene : displayfixtures::FixtureScenes()) {
    const std::string path = folder + "/" + displayfixtures::FixtureName(scene);
    if (std::string why; !host::display::memory::WritePng(path, displayfixtures::RenderReference(scene), true, &why)) {
      tool_output::SayFailure(path, why);
      status = 1;
    }
  }
  if (argc >= 3) {
    const std::string rendererFolder = argv[2];
    for (const auto& scene : displayfixtures::RendererScenes()) {
      const std::string path = rendererFolder + "/" + displayfixtures::FixtureName(scene);
      const auto expected = displayfixtures::ExpectedPicture(scene);
      if (std::string why; !host::display::memory::WritePng(path, expected, scene.renderTargetMode >= 0, &why)) {
        tool_output::SayFailure(path, why);
        status = 1;
      }
    }
  }
  if (argc == 4 && !displayfixtures::WriteScenePictures(argv[3], tool_output::SayFailure)) status = 1;
  return status;
}
