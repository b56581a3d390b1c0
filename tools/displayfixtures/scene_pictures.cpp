/*
 * Computes the expected pictures of two scene graph nodes and writes them as PNG files.
 * MeshGridScene yields a renderer scene, which passes through ExpectedPicture and so receives the
 * 2-D half-pixel shift; LitObjectScene does its own lighting and projection and goes straight to
 * RenderReference. LitObjectMeshFile stores the same pyramid as a model file, using the same face
 * table as the picture.
 */
#include "scene_pictures.h"

#include <algorithm>
#include <cmath>

#include "host/display/memory/png_file.h"

#include "reference_rasterizer.h"

namespace displayfixtures {

using host::display::raster::Blend;

namespace {

constexpr uint32_t kSide = 24;

uint32_t PackColour(double r, double g, double b, double a) {
  auto byte = [](double v) { return static_cast<uint32_t>(std::clamp(v, 0.0, 1.0) * 255.0); };
  return byte(a) << 24 | byte(r) << 16 | byte(g) << 8 | byte(b);
}

// Low byte first, whatever the host's byte order; a negative value cast by the caller keeps its
// two's complement bits, so -8000 is stored as C0 E0.
void PutU16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v & 0xFF));
  out.push_back(static_cast<uint8_t>(v >> 8));
}

// The corners of each face: apex, then two base corners clockwise on screen.
constexpr int kFaces[4][3] = {{0, 1, 2}, {0, 2, 3}, {0, 3, 4}, {0, 4, 1}};

}  // namespace

// The tag and two counts take 8 bytes, then come twelve vertices of eight 16-bit words and twelve
// indices: 8 + 192 + 24 = 224 bytes.
std::vector<uint8_t> LitObjectMeshFile(const LitObjectSetup& setup) {
  std::vector<uint8_t> file = {'T', 'R', 'I', 'S'};
  PutU16(file, 12);
  PutU16(file, 4);
  for (int f = 0; f < 4; ++f) {
    for (int corner : kFaces[f]) {
      for (int16_t v : setup.corners[corner]) PutU16(file, static_cast<uint16_t>(v));
      for (int16_t v : setup.normals[f]) PutU16(file, static_cast<uint16_t>(v));
      PutU16(file, 0);
      PutU16(file, 0);
    }
  }
  // Corners are repeated for each face because the normals differ, so no vertex is shared and the
  // indices simply count up.
  for (uint16_t i = 0; i < 12; ++i) PutU16(file, i);
  return file;
}

RendererScene MeshGridScene() {
  const MeshGridSetup setup;
  // Vertices per side, one more than the cells. There must be at least one subdivision, since the
  // grid coordinates divide by n - 1.
  const int n = setup.subdivisions + 1;
  struct GridPoint {
    double x, y, u, v;
  };
  std::vector<GridPoint> grid;
  for (int r = 0; r < n; ++r) {
    for (int c = 0; c < n; ++c) {
      const double fu = double(c) / (n - 1), fv = double(r) / (n - 1);
      GridPoint p{setup.rect[0] + (setup.rect[2] - setup.rect[0]) * fu,
                  setup.rect[1] + (setup.rect[3] - setup.rect[1]) * fv, fu, fv};
      // Only the position moves, from (10, 10) to (13, 7); the texture coordinates stay at (0.5,
      // 0.5), so the picture is stretched around the centre.
      if (c == n / 2 && r == n / 2) {
        p.x = setup.movedCentre[0];
        p.y = setup.movedCentre[1];
      }
      grid.push_back(p);
    }
  }
  const uint32_t colour = PackColour(setup.tint[0], setup.tint[1], setup.tint[2], setup.tint[3]);
  auto vertex = [&](int c, int r) {
    const GridPoint& p = grid[static_cast<size_t>(r * n + c)];
    // The zeros for z and rhw are placeholders that ExpectedDeviceScene overwrites.
    return SceneVertex{float(p.x + setup.offset[0]), float(p.y + setup.offset[1]), 0.0f, 0.0f, colour, 0u,
                       float(p.u), float(p.v)};
  };
  RendererScene s;
  s.name = "mesh_grid";
  s.blendMode = 0;
  s.filter = 1;
  s.address = 0;
  // Each cell in two triangles split from its top-left to its bottom-right
  // corner, as the grid's strips along the rows cut it.
  for (int r = 0; r + 1 < n; ++r) {
    for (int c = 0; c + 1 < n; ++c) {
      // The two triangles wind in opposite directions, which RenderReference evens out. The choice
      // of diagonal matters: in a distorted cell the other one would give different texture
      // coordinates.
      s.triangles.insert(s.triangles.end(), {vertex(c, r + 1), vertex(c, r), vertex(c + 1, r + 1)});
      s.triangles.insert(s.triangles.end(), {vertex(c, r), vertex(c + 1, r + 1), vertex(c + 1, r)});
    }
  }
  s.tolerance = 3;
  return s;
}

Scene LitObjectScene() {
  const LitObjectSetup setup;
  Scene s;
  s.name = "lit_object";
  s.width = s.height = kSide;
  s.blend = true;
  s.srcBlend = Blend::SRCALPHA;
  s.dstBlend = Blend::INVSRCALPHA;
  s.alphaTest = true;
  const double dl = std::sqrt(setup.lightDirection[0] * setup.lightDirection[0] +
                              setup.lightDirection[1] * setup.lightDirection[1] +
                              setup.lightDirection[2] * setup.lightDirection[2]);
  for (int f = 0; f < 4; ++f) {
    const auto& n = setup.normals[f];
    // The stored normals are rounded to thousandths, so they are scaled to unit length before use.
    const double nl = std::sqrt(double(n[0]) * n[0] + double(n[1]) * n[1] + double(n[2]) * n[2]);
    double lambert = 0;
    // The light direction points away from the light, hence the minus. For the top face the sum is
    // about 0.954, and red becomes 0.1 + 0.3 * 0.2 + 0.8 * 0.954 = 0.923, stored as 235.
    for (int i = 0; i < 3; ++i) lambert -= (n[i] / nl) * (setup.lightDirection[i] / dl);
    lambert = std::max(0.0, lambert);
    double rgb[3];
    for (int i = 0; i < 3; ++i) {
      rgb[i] = setup.emissive[i] + setup.ambient[i] * setup.windowAmbient[i] +
               setup.diffuse[i] * setup.lightDiffuse[i] * lambert;
    }
    // All three corners get this colour, so each face is flat.
    const uint32_t colour = PackColour(rgb[0], rgb[1], rgb[2], setup.diffuse[3]);
    for (int corner : kFaces[f]) {
      const auto& p = setup.corners[corner];
      // The left-handed perspective of a square display: view depth z plus
      // the camera's distance, x and y scaled by the cotangent of half the
      // field of view and divided by the depth; then the viewport, y down.
      const double x = p[0] / 1000.0, y = p[1] / 1000.0, depth = p[2] / 1000.0 + setup.cameraDistance;
      const double cot = 1.0 / std::tan(setup.fieldOfView / 2.0);
      const double zn = setup.nearPlane, zf = setup.farPlane;
      s.triangles.push_back({float(kSide / 2.0 * (1 + x * cot / depth)), float(kSide / 2.0 * (1 - y * cot / depth)),
                             float(zf / (zf - zn) * (depth - zn) / depth), float(1.0 / depth), colour, 0u, 0.0f, 0.0f});
    }
  }
  s.tolerance = 2;
  return s;
}

bool WriteScenePictures(const std::string& folder,
                        const std::function<void(const std::string&, const std::string&)>& failed) {
  bool written = true;
  // A failure is reported and remembered but does not stop the next picture from being written.
  const auto write = [&](const std::string& name, const host::display::memory::Picture& picture) {
    const std::string path = folder + "/" + name;
    std::string why;
    if (host::display::memory::WritePng(path, picture, false, &why)) return;
    failed(path, why);
    written = false;
  };
  write(MeshGridPictureName(), ExpectedPicture(MeshGridScene()));
  write(LitObjectPictureName(), RenderReference(LitObjectScene()));
  return written;
}

}  // namespace displayfixtures
