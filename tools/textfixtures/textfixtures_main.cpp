// Writes the reference pictures of drawn text, and of engine sprites drawn
// on a memory display, that the tests compare against:
//   textfixtures <text folder> [<sprite folder>]
#include <cstdio>
#include <string>

#include "tool_command_line.h"
#include "tool_failure_end.h"
#include "tool_output.h"
#include "sprite_scenes.h"
#include "text_scenes.h"

namespace {

// Draws and writes each scene, returning 1 if at least one failed and 0 otherwise. FixtureName is
// picked by the scene's type, so one body serves both text and sprite scenes.
template <typename Scenes, typename DrawScene>
int WriteAll(const std::string& folder, const Scenes& scenes, DrawScene draw) {
  int status = 0;
  for (const auto& scene : scenes) {
    const std::string path = folder + "/" + textfixtures::FixtureName(scene);
    const host::display::memory::Picture picture = draw(scene);
    // No pixels means there is nothing to write; the loop reports it and goes on, so one failure
    // does not cost the remaining pictures.
    if (picture.pixels.empty()) {
      tool_output::SayFailure(path, tool_failure_end::MemoryRanOut()
                                        ? "not enough memory to draw it"
                                        : "the display to draw it on could not be opened");
      status = 1;
      continue;
    }
    if (std::string why; !host::display::memory::WritePng(path, picture, true, &why)) {
      tool_output::SayFailure(path, why);
      status = 1;
    }
  }
  return status;
}

}  // namespace

const tool_command_line::ToolDescription kTool{"textfixtures", "<text folder> [<sprite folder>]",
    "Draws the reference pictures of text and of engine sprites into existing folders.\n", 1, 2};

int main(int argc, char** argv) {
  // The test is for the presence of a status, not its value, so a status of 0 also ends the run
  // here.
  if (const auto status = tool_command_line::Check(kTool, argc, argv)) return *status;
  int status = WriteAll(argv[1], textfixtures::TextScenes(), textfixtures::DrawTextScene);
  // With one or two arguments accepted, argc is 2 or 3 here. The |= keeps an earlier failure: 1 |
  // 0 stays 1.
  if (argc == 3) {
    status |= WriteAll(argv[2], textfixtures::SpriteScenes(), textfixtures::DrawSpriteScene);
  }
  return status;
}
