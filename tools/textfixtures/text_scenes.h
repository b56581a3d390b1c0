#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/display/memory/png_file.h"

namespace textfixtures {

// A text drawn into the pixels of a texture with the built-in font: the
// layout's box and values, then how it is drawn.
struct TextScene {
  std::string name;
  std::string text;
  int32_t width = 120;  // box and picture
  int32_t height = 48;
  uint32_t flags = 0;
  int32_t fontSize = 16;
  uint32_t color = 0xFFFFFFFF;  // 0xAARRGGBB
  float rotation = 0.0f;        // degrees about (rotationX, rotationY)
  int32_t rotationX = 0, rotationY = 0;
  float firstShownLine = 0.0f;
  bool hover = false;  // the pointer rests on (hoverX, hoverY)
  int32_t hoverX = 0, hoverY = 0;
  float scale = 1.0f;
  float x = 0.0f, y = 0.0f;  // where the box's corner goes
  uint32_t clipHeight = 48;
  // Largest difference per channel against the reference picture.
  int tolerance = 0;
};

std::vector<TextScene> TextScenes();

// The scene drawn on a dark opaque background.
host::display::memory::Picture DrawTextScene(const TextScene& scene);

inline std::string FixtureName(const TextScene& scene) { return "text_" + scene.name + ".png"; }

}  // namespace textfixtures
