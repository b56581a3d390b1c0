#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "fixture_scenes.h"
#include "renderer_scenes.h"

// The scene graph's pictures: what a node drawing through the renderer must
// leave on a 24 x 24 memory display. The set-ups are shared with the tests,
// which build the nodes from them; the expected pictures are written here
// from the rules (grid strips, fixed-function lighting, the projections),
// not from the engine's code.
namespace displayfixtures {

// A textured sprite drawn through a 3 x 3 vertex grid: the grid is laid over
// (0, 0, 20, 20), its centre vertex moved, and the node placed at `offset`
// with a tint. The texture is the renderer scenes' 4 x 4 checker.
struct MeshGridSetup {
  float rect[4] = {0, 0, 20, 20};
  float movedCentre[2] = {13, 7};
  float offset[2] = {2, 2};
  float tint[4] = {1.0f, 0.75f, 1.0f, 0.875f};  // r, g, b, a
  int32_t subdivisions = 2;
};

// A pyramid model seen from its apex by the look-at camera of a 3-D scene
// window that fills the display (at (0, 0, -distance), looking at the
// origin, y up, a field of view of a quarter turn), lit by one directional
// light, with the window's ambient colour and a material that has an
// emissive part. Positions and normals are in thousandths, as the ".mesh"
// file stores them.
struct LitObjectSetup {
  // Apex, then base corners top-left, top-right, bottom-right, bottom-left.
  std::array<std::array<int16_t, 3>, 5> corners = {{{371, 213, -8000}, {-10000, 10000, 0}, {10000, 10000, 0},
                                                     {10000, -10000, 0}, {-10000, -10000, 0}}};
  // The outward normal of each face: top, right, bottom, left.
  std::array<std::array<int16_t, 3>, 4> normals = {
      {{0, 625, -781}, {625, 0, -781}, {0, -625, -781}, {-625, 0, -781}}};
  float diffuse[4] = {0.8f, 0.6f, 0.2f, 1.0f};
  float ambient[4] = {0.3f, 0.3f, 0.5f, 1.0f};
  float emissive[4] = {0.1f, 0.0f, 0.1f, 0.0f};
  float windowAmbient[3] = {0.2f, 0.2f, 0.2f};
  float lightDiffuse[4] = {1.0f, 1.0f, 0.8f, 1.0f};
  float lightDirection[3] = {-0.3f, -0.6f, 0.7416198f};
  float cameraDistance = 12.5f;
  float fieldOfView = 1.5707964f;
  float nearPlane = 0.1f;
  float farPlane = 1000.0f;
};

// The ".mesh" file of the pyramid: four faces of three vertices each, the
// face's normal on each of its vertices.
std::vector<uint8_t> LitObjectMeshFile(const LitObjectSetup& setup);

RendererScene MeshGridScene();
Scene LitObjectScene();

inline std::string MeshGridPictureName() { return "scene_mesh_grid.png"; }
inline std::string LitObjectPictureName() { return "scene_lit_object.png"; }

// Writes both pictures into `folder`, each whole or not at all; false when
// one cannot be written, each such picture given to `failed` with its path
// and the reason.
bool WriteScenePictures(const std::string& folder,
                        const std::function<void(const std::string&, const std::string&)>& failed);

}  // namespace displayfixtures
