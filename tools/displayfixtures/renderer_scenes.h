#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "fixture_scenes.h"

namespace displayfixtures {

// A small picture drawn through the engine's renderer: the background of
// BackgroundPixel in the back buffer, then a 2-D block with a blend mode,
// sampling and addressing as the renderer's callers give them, and a list of
// 2-D triangles (vertex layout 2: x, y, z, a reserved word, diffuse,
// specular, u, v). The numbers are the renderer's own (blend mode 0 to 4,
// filter 0 point / 1 linear, address 0 clamp / 1 wrap / 2 mirror).
struct RendererScene {
  std::string name;
  uint32_t width = 24;
  uint32_t height = 24;
  int32_t blendMode = 0;
  int32_t filter = 1;
  int32_t address = 0;
  // The game's hints as in normal play.
  bool newSubtractive = true;
  bool newRenderBlend = true;
  // Drawn into a render target of mode 4 (the alpha pass) instead of the
  // frame; the picture is then the back buffer's grey levels.
  bool alphaPass = false;
  // The checker texture of the device scenes, or none.
  bool textured = true;
  std::vector<SceneVertex> triangles;  // rhw holds the reserved word
  int tolerance = 2;
};

std::vector<RendererScene> RendererScenes();

// The device scene that the renderer scene must come out as, written from
// the rules of the blend modes, filters and the 2-D pixel projection (the
// -0.5 texel offset), not from the engine's code.
Scene ExpectedDeviceScene(const RendererScene& scene);

inline std::string FixtureName(const RendererScene& scene) { return "renderer_" + scene.name + ".png"; }

}  // namespace displayfixtures
