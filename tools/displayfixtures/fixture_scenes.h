#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/display/memory/png_file.h"
#include "host/display/pixel_format.h"
#include "host/display/raster/render_states.h"

namespace displayfixtures {

// A pre-transformed vertex (the 32-byte layout 0x1C4).
struct SceneVertex {
  float x, y, z, rhw;
  uint32_t diffuse, specular;
  float u, v;
};

// A small picture drawn by the display device: a patterned background, one
// optional texture, the states under test and a triangle list. The fixture
// tool draws the same scene with its own plain reference rasteriser; the
// tests draw it on the device and compare.
struct Scene {
  std::string name;
  uint32_t width = 24;
  uint32_t height = 24;
  host::display::PixelFormat target = host::display::PixelFormat::kX8R8G8B8;
  // Texture (A8R8G8B8), none when empty.
  uint32_t textureWidth = 0, textureHeight = 0;
  std::vector<uint32_t> texels;
  bool bilinear = false;
  host::display::raster::TextureAddress address = host::display::raster::TextureAddress::CLAMP;
  uint32_t border = 0;
  bool blend = false;
  host::display::raster::Blend srcBlend = host::display::raster::Blend::ONE;
  host::display::raster::Blend dstBlend = host::display::raster::Blend::ZERO;
  // Stage 0: texture times vertex colour when textured, else the vertex
  // colour.
  std::vector<SceneVertex> triangles;
  // The alpha test of the engine's display (drawn alpha at least 1/255).
  bool alphaTest = false;
  // Stage 0's alpha is the constant factor (opaque) instead of the
  // modulated alpha.
  bool alphaFromFactor = false;
  // The colour drawn is the source alpha as a grey level (the alpha pass
  // of a render target); the alpha drawn is then 1.
  bool colourFromAlpha = false;
  // Largest difference per channel the device may show against the
  // reference (its fixed-point filter weights and per-term rounding).
  int tolerance = 2;
};

// The background every scene starts from (0xAARRGGBB at x, y): bands of
// colour with varying alpha, so that every blend factor shows.
uint32_t BackgroundPixel(uint32_t x, uint32_t y);

std::vector<Scene> FixtureScenes();

// The scene as the display device draws it (a memory device), read back.
host::display::memory::Picture DrawOnDevice(const Scene& scene);

// The file name of the scene's fixture.
inline std::string FixtureName(const Scene& scene) { return "display_" + scene.name + ".png"; }

}  // namespace displayfixtures
