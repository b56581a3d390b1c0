#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/math/rect.h"
#include "base/math/vec2.h"
#include "core/render/display/vertex_set.h"
#include "framework/scene/nodes/draw_state.h"

class TRenderer;
class TTexture;
class VLuaMethodTable;
class VLuaTable;

// The part of a texture's padded surface that a mesh spreads over, as
// texture coordinates: the image itself, narrowed to the draw state's source
// rectangle when it has one. All zero without a texture.
struct MeshTextureWindow {
  float umin = 0.0f;
  float vmin = 0.0f;
  float umax = 0.0f;
  float vmax = 0.0f;

  // An image of width x height pixels in a padded surface of paddedWidth x
  // paddedHeight. A surface without area gives the empty window.
  static MeshTextureWindow For(int32_t width, int32_t height, int32_t paddedWidth, int32_t paddedHeight,
                               const VDrawSpec& drawState);
  // The window of a texture (its current frame for an animation); the empty
  // window for none.
  static MeshTextureWindow For(const TTexture* texture, const VDrawSpec& drawState);
};

// A rectangular grid of vertices that a node draws its texture through.
// Each vertex has a position in the node's units and texture coordinates as
// fractions of the drawn image, so moving single vertices bends the image
// while the texture stays fixed to the grid. The grid is built from a number
// of subdivisions (covering the unit square, texture coordinates equal to
// positions), laid over rectangles, moved to new origins and edited vertex
// by vertex. A node class carries it as a mix-in; it can give each vertex a
// draw state of its own (GetVertexTransform) that moves and tints it.
class IMeshRenderable {
 public:
  struct Vertex {
    TVec2 pos;
    TVec2 uv;
  };

  // Draws address vertices with 16-bit indices: no grid is larger.
  static constexpr int64_t kMaxVertices = 65536;

  virtual ~IMeshRenderable() = default;

  // Builds the grid from the description's "mesh" table when it has one.
  virtual void ReadMesh(const VLuaTable& description);
  // Writes the grid into `table`'s "mesh" sub-table (made when missing):
  // "hdiv", "vdiv" and one entry {column, row, pos = {x, y}, uv = {u, v}}
  // per vertex, columns outermost. Nothing without a grid. InitMesh builds
  // the same grid again from it.
  virtual void WriteMesh(const VLuaTable& table) const;
  // A grid of "hdiv" + 1 by "vdiv" + 1 vertices, then the table's entries
  // under number keys: {column, row, pos = {x, y}, uv = {u, v}}, each
  // overriding that vertex's position and texture coordinates where given.
  virtual void InitMesh(const VLuaTable& table);
  // Back to no grid.
  virtual void ClearMesh();
  // A new grid of h + 1 columns and v + 1 rows (each at least 1) over the
  // unit square. A grid of more than kMaxVertices is refused with a log
  // line and the current grid stays.
  virtual void SetSubdivisions(int32_t h, int32_t v);
  int32_t GetColumns() const { return mColumns; }
  int32_t GetRows() const { return mRows; }
  bool HasGrid() const { return !mVertices.empty(); }
  size_t GetVertexCount() const { return mVertices.size(); }
  // Moves every vertex so that the point `offset` away from the vertex at
  // (column, row) becomes the origin; nothing for a vertex outside the grid.
  virtual void SetOrigin(int32_t column, int32_t row, const TVec2& offset);
  // Lays the grid over the rectangle by each vertex's texture coordinates.
  virtual void SetRect(const TRect& rect);
  virtual void SetVertexPos(int32_t column, int32_t row, const TVec2& pos);
  virtual void SetVertexUV(int32_t column, int32_t row, const TVec2& uv);
  // The vertex at (column, row), or null outside the grid.
  virtual Vertex* FindVertex(int32_t column, int32_t row);
  const Vertex* FindVertex(int32_t column, int32_t row) const {
    return const_cast<IMeshRenderable*>(this)->FindVertex(column, row);
  }
  // The draw state of one vertex, or null: none in the base.
  virtual const VDrawSpec* GetVertexTransform(int32_t column, int32_t row) const {
    (void)column;
    (void)row;
    return nullptr;
  }

  // The grid's vertices as the renderer draws them (layout 1): each placed by
  // its own draw state when it has one, coloured by the draw state's tint (times
  // its own), textured over the window.
  std::vector<TColoredVertex> BuildDrawnVertices(const MeshTextureWindow& window, const VDrawSpec& drawState) const;
  // The triangle strips that cover a grid, along its longer side (rows when
  // there are more rows than columns); none for a single row or column.
  static std::vector<std::vector<uint16_t>> StripIndices(int32_t columns, int32_t rows);
  // Draws the grid with the texture (may be empty) under the draw state's
  // transform, tint, source rectangle and blend, inside the renderer's open
  // 2-D block. A grid of one row or one column, or a transform that is not
  // finite, draws nothing.
  void RenderMesh(TRenderer& renderer, const std::shared_ptr<TTexture>& texture, const VDrawSpec& drawState) const;

  // "InitMesh", "ClearMesh", "SetSubdivisions", "SetOrigin", "SetRect",
  // "SetVertexPos", "SetVertexUV" and "GetVertex" (wrap_mesh_renderable.cpp).
  void RegisterMeshMethods(VLuaMethodTable& methods);

 private:
  std::vector<Vertex> mVertices;
  int32_t mColumns = 0;
  int32_t mRows = 0;
};
