#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "base/math/vec3.h"
#include "core/platform/assets/asset.h"
#include "core/platform/text/string.h"
#include "core/render/content/content_renderer.h"

// A triangle mesh as read from a ".mesh" file: lit, textured vertices and a
// 16-bit index list, three indices per triangle.
struct TMeshData {
  std::vector<TLitVertex> vertices;
  std::vector<uint16_t> indices;
  TString fileName;
};

// The ".mesh" file: "TRIS", u16 vertex count V, u16 triangle count T, then
// V vertices of eight i16 (x, y, z, nx, ny, nz, u, v, each in thousandths)
// and 3T u16 corner indices. Little-endian throughout.
inline constexpr size_t kMeshHeaderSize = 8;
inline constexpr size_t kMeshVertexSize = 16;
inline constexpr size_t kMeshTriangleSize = 6;

// The engine's mesh asset, shared through the asset cache under its file
// name. The mesh stays in system memory and is handed to the renderer on
// every draw.
class TModel : public TAsset {
  DECLARE_KIND(TModel, TAsset)

 public:

  // The model cached under `name`, or a new one read from that file and
  // cached; empty when the file cannot be read.
  static std::shared_ptr<TModel> Get(const TString& name);

  // The mesh is read again from its file after a display reset, so a
  // changed file shows its new contents.
  void Restore() override { Reload(); }

  // Reads the file into new mesh data. False when the name has no ".mesh",
  // the file cannot be opened (logged), the tag is not "TRIS", or the counts
  // or indices do not fit the data present (logged).
  bool Init(const TString& fileName);
  bool Reload();
  // Parses a whole ".mesh" file held in memory; false (logged) when it is
  // malformed. `name` is used for the log line only.
  static bool Parse(const char* data, size_t size, const TString& name, TMeshData& mesh);

  // Draws the mesh as one triangle list with the renderer's current state.
  void Draw(IContentRenderer& renderer) const;
  // Casts the ray under the pixel (x, y) through the renderer's current
  // world, view and projection transforms, the way Draw puts the triangles
  // on the screen, against every triangle. The distance runs from 0 at the
  // near plane to 1 at the far plane. With `nearest` a hit counts only when
  // nearer than the value it holds, which it then takes; without, any hit
  // counts. `hitPoint` ends as the point, in the model's own coordinates, on
  // the last triangle hit.
  bool HitTest(const IContentRenderer& renderer, uint32_t x, uint32_t y, float* nearest,
               TVec3& hitPoint) const;

  const TMeshData* Mesh() const { return mMesh.get(); }

 private:
  std::unique_ptr<TMeshData> mMesh;
  TString mFileName;
};
