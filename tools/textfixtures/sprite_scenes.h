#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/display/memory/png_file.h"

namespace textfixtures {

// Engine sprites drawn through the renderer on a memory display: a sprite
// with children in front of and behind its texture, and text sprites.
struct SpriteScene {
  std::string name;
  // Largest difference per channel against the reference picture.
  int tolerance = 0;
};

std::vector<SpriteScene> SpriteScenes();

// The scene's frame (the back buffer after drawing); empty when the memory
// display could not be opened or the frame not begun.
host::display::memory::Picture DrawSpriteScene(const SpriteScene& scene);

inline std::string FixtureName(const SpriteScene& scene) { return "sprite_" + scene.name + ".png"; }

}  // namespace textfixtures
