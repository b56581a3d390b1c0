/*
 * Holds a grid of vertices, each with a position and a texture coordinate, moves it to and from
 * Lua tables and draws it as triangle strips. SetSubdivisions lays the grid out over the unit
 * square, and InitMesh or the setters then move single vertices. For a draw, RenderMesh takes the
 * index order from StripIndices and the final positions, colours and UVs from BuildDrawnVertices.
 * The code relies throughout on one storage order, row * columns + column, so a change to it has
 * to be made in all these places at once.
 */
#include "framework/scene/mesh/mesh_renderable.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "base/math/color_f.h"
#include "base/math/matrix4.h"
#include "core/platform/log/log.h"
#include "core/render/renderer/renderer.h"
#include "core/render/texture/texture.h"
#include "framework/core/binding/lua_table.h"
#include "framework/scene/mesh/finite_transform.h"
#include "lua/lua.h"

namespace {

// Element `element` of the table at `table` when it is a number a float
// holds; NaN and infinite numbers count as missing, so that they never
// reach a vertex.
bool RawNumberAt(lua_State* L, int table, int element, float& out) {
  lua_rawgeti(L, table, element);
  // The type is tested instead of asking for a conversion, so a string such as "1" counts as
  // missing. On failure `out` is left alone.
  const double number = lua_type(L, -1) == LUA_TNUMBER ? lua_tonumber(L, -1) : 0.0;
  const bool found = lua_type(L, -1) == LUA_TNUMBER && std::isfinite(number) && std::fabs(number) <= FLT_MAX;
  if (found) out = static_cast<float>(number);
  lua_pop(L, 1);
  return found;
}

// The grid index of a Lua number: truncated; NaN and values out of the
// 32-bit range read as -1 (outside every grid).
int32_t GridIndex(lua_State* L, int table, int element) {
  lua_rawgeti(L, table, element);
  int32_t index = -1;
  if (lua_type(L, -1) == LUA_TNUMBER) {
    const double number = lua_tonumber(L, -1);
    // The bounds lie just outside the 32-bit range and are exclusive because the cast drops the
    // fraction: -2147483648.5 still becomes a valid integer. NaN fails both comparisons, and 2.9
    // gives 2.
    if (number > -2147483649.0 && number < 2147483648.0) index = static_cast<int32_t>(number);
  }
  lua_pop(L, 1);
  return index;
}

// Field `key` of the entry at `entry` as {x, y}: each element that is a
// number replaces the current value. False when the field is no table.
bool ReadPair(lua_State* L, int entry, const char* key, TVec2& inOut) {
  lua_pushstring(L, key);
  // `entry` must be an absolute index: the key just pushed has shifted every index counted from
  // the top.
  lua_rawget(L, entry);
  const bool isTable = lua_istable(L, -1);
  if (isTable) {
    const int pair = lua_gettop(L);
    TVec2 value;
    RawNumberAt(L, pair, 1, value.x);
    RawNumberAt(L, pair, 2, value.y);
    inOut = value;
  }
  lua_pop(L, 1);
  return isTable;
}

void SetPairField(lua_State* L, const char* key, const TVec2& v) {
  lua_pushstring(L, key);
  lua_newtable(L);
  lua_pushnumber(L, v.x);
  lua_rawseti(L, -2, 1);
  lua_pushnumber(L, v.y);
  lua_rawseti(L, -2, 2);
  // The key and the finished pair now lie above the target table, hence -3; rawset pops both and
  // leaves the target on top for the next field.
  lua_rawset(L, -3);
}

TColorF TintColour(const VTint& tint) { return {tint.r, tint.g, tint.b, tint.a}; }

}  // namespace

MeshTextureWindow MeshTextureWindow::For(int32_t width, int32_t height, int32_t paddedWidth, int32_t paddedHeight,
                                         const VDrawSpec& drawState) {
  MeshTextureWindow window;
  if (paddedWidth <= 0 || paddedHeight <= 0) return window;
  const auto pw = static_cast<float>(paddedWidth);
  const auto ph = static_cast<float>(paddedHeight);
  // An image may fill only part of its padded texture: 100 pixels in 128 give a umax of 0.78125. A
  // source rectangle from 32 to 64 narrows that to 0.25 to 0.5, and one reaching to 120 is cut
  // back to 0.78125, so that the padding is not drawn.
  window.umax = static_cast<float>(width) / pw;
  window.vmax = static_cast<float>(height) / ph;
  if (drawState.HasFlag(DrawFlag::kSourceRect)) {
    const TRect source = drawState.GetSourceRect();
    const float umax = window.umax;
    const float vmax = window.vmax;
    window.umin = std::min(umax, static_cast<float>(source.left) / pw);
    window.vmin = std::min(vmax, static_cast<float>(source.top) / ph);
    window.umax = std::min(umax, static_cast<float>(source.right) / pw);
    window.vmax = std::min(vmax, static_cast<float>(source.bottom) / ph);
  }
  return window;
}

MeshTextureWindow MeshTextureWindow::For(const TTexture* texture, const VDrawSpec& drawState) {
  if (!texture) return {};
  int32_t paddedWidth = 0;
  int32_t paddedHeight = 0;
  texture->GetPaddedSize(paddedWidth, paddedHeight);
  return For(texture->GetWidth(), texture->GetHeight(), paddedWidth, paddedHeight, drawState);
}

void IMeshRenderable::ReadMesh(const VLuaTable& description) {
  const std::shared_ptr<VLuaTable> mesh = description.GetTable("mesh", false);
  if (mesh && mesh->IsTable()) InitMesh(*mesh);
}

void IMeshRenderable::WriteMesh(const VLuaTable& table) const {
  if (!HasGrid()) return;
  const std::shared_ptr<VLuaTable> mesh = table.GetTable("mesh", true);
  if (!mesh || !mesh->IsTable()) return;
  // Divisions are one less than vertices, and SetSubdivisions adds the one again: 4 columns are
  // written as 3 and read back as 4.
  mesh->SetNumber("hdiv", mColumns - 1);
  mesh->SetNumber("vdiv", mRows - 1);
  lua_State* L = mesh->GetState();
  if (!mesh->Push(L)) return;
  const int target = lua_gettop(L);
  int entry = 1;
  for (int32_t c = 0; c < mColumns; ++c) {
    for (int32_t r = 0; r < mRows; ++r) {
      // The entries are written column by column although storage runs by rows. Reading does not
      // depend on it, since each entry carries its own column and row.
      const Vertex& v = mVertices[static_cast<size_t>(r) * mColumns + c];
      lua_newtable(L);
      lua_pushnumber(L, c);
      lua_rawseti(L, -2, 1);
      lua_pushnumber(L, r);
      lua_rawseti(L, -2, 2);
      SetPairField(L, "pos", v.pos);
      SetPairField(L, "uv", v.uv);
      lua_rawseti(L, target, entry++);
    }
  }
  lua_settop(L, target - 1);
}

void IMeshRenderable::InitMesh(const VLuaTable& table) {
  // A virtual call, so an animated mesh resizes its track arrays here too. It has to come before
  // the entries, which can only change vertices that exist; missing divisions read as 0 and ask
  // for a single vertex.
  SetSubdivisions(table.GetInt("hdiv", 0), table.GetInt("vdiv", 0));
  lua_State* L = table.GetState();
  if (!L || !table.IsTable() || !table.Push(L)) return;
  const int mesh = lua_gettop(L);
  lua_pushnil(L);
  while (lua_next(L, mesh) != 0) {
    // Passes over named fields such as "hdiv". lua_type leaves the key unconverted, which lua_next
    // needs to find its place again.
    if (lua_type(L, -2) == LUA_TNUMBER && lua_istable(L, -1)) {
      const int entry = lua_gettop(L);
      if (Vertex* vertex = FindVertex(GridIndex(L, entry, 1), GridIndex(L, entry, 2))) {
        ReadPair(L, entry, "pos", vertex->pos);
        ReadPair(L, entry, "uv", vertex->uv);
      }
    }
    // Only the value is popped; the key stays for the next lua_next.
    lua_pop(L, 1);
  }
  lua_settop(L, mesh - 1);
}

void IMeshRenderable::ClearMesh() {
  mVertices.clear();
  mVertices.shrink_to_fit();
  mColumns = 0;
  mRows = 0;
}

void IMeshRenderable::SetSubdivisions(int32_t h, int32_t v) {
  // Counted in 64 bits: h + 1 of the largest h does not fit 32.
  const int64_t columns = std::max<int64_t>(int64_t{h} + 1, 1);
  const int64_t rows = std::max<int64_t>(int64_t{v} + 1, 1);
  // Each factor is at most 2^31, so the product fits 64 bits. The test comes before any member
  // changes, which is why a refused call leaves the old grid whole.
  if (columns * rows > kMaxVertices) {
    Log("Mesh grid of %lld x %lld vertices refused: at most %lld vertices", static_cast<long long>(columns),
        static_cast<long long>(rows), static_cast<long long>(kMaxVertices));
    return;
  }
  mColumns = static_cast<int32_t>(columns);
  mRows = static_cast<int32_t>(rows);
  mVertices.assign(static_cast<size_t>(columns * rows), Vertex{});
  // A single column or row has no extent to divide: it stays at 0.
  const float stepX = mColumns > 1 ? 1.0f / static_cast<float>(mColumns - 1) : 0.0f;
  const float stepY = mRows > 1 ? 1.0f / static_cast<float>(mRows - 1) : 0.0f;
  for (int32_t r = 0; r < mRows; ++r) {
    for (int32_t c = 0; c < mColumns; ++c) {
      Vertex& vertex = mVertices[static_cast<size_t>(r) * mColumns + c];
      // With 5 columns the step is 0.25, so column 3 lies at 0.75. The UV starts equal to the
      // position, which spreads the whole texture window over the grid.
      vertex.pos = {static_cast<float>(c) * stepX, static_cast<float>(r) * stepY};
      vertex.uv = vertex.pos;
    }
  }
}

void IMeshRenderable::SetOrigin(int32_t column, int32_t row, const TVec2& offset) {
  const Vertex* named = FindVertex(column, row);
  if (!named) return;
  // Copied out before the loop, because the named vertex is itself moved by it. That vertex ends
  // at minus the offset: from 0.5 with an offset of 0.25 it goes to 0.5 - 0.75 = -0.25.
  const TVec2 origin = named->pos + offset;
  for (Vertex& vertex : mVertices) vertex.pos = vertex.pos - origin;
}

void IMeshRenderable::SetRect(const TRect& rect) {
  const auto left = static_cast<float>(rect.left);
  const auto top = static_cast<float>(rect.top);
  // The extent in floats: the difference of two extreme integers overflows.
  const float width = static_cast<float>(rect.right) - left;
  const float height = static_cast<float>(rect.bottom) - top;
  for (Vertex& vertex : mVertices) {
    // Placed by UV, not by the former position: between 10 and 110 a u of 0.25 lands at 35.
    // Earlier position changes are lost, and changed UVs shift the vertex.
    vertex.pos = {left + width * vertex.uv.x, top + height * vertex.uv.y};
  }
}

void IMeshRenderable::SetVertexPos(int32_t column, int32_t row, const TVec2& pos) {
  if (Vertex* vertex = FindVertex(column, row)) vertex->pos = pos;
}

void IMeshRenderable::SetVertexUV(int32_t column, int32_t row, const TVec2& uv) {
  if (Vertex* vertex = FindVertex(column, row)) vertex->uv = uv;
}

IMeshRenderable::Vertex* IMeshRenderable::FindVertex(int32_t column, int32_t row) {
  if (column < 0 || column >= mColumns || row < 0 || row >= mRows) return nullptr;
  // The pointer goes stale when the grid is rebuilt or cleared.
  return &mVertices[static_cast<size_t>(row) * mColumns + column];
}

std::vector<TColoredVertex> IMeshRenderable::BuildDrawnVertices(const MeshTextureWindow& window,
                                                                const VDrawSpec& drawState) const {
  std::vector<TColoredVertex> drawn(mVertices.size());
  const uint32_t base = TintColour(drawState.tint).ToColor().Value();
  const float uspan = window.umax - window.umin;
  const float vspan = window.vmax - window.vmin;
  for (size_t i = 0; i < mVertices.size(); ++i) {
    const Vertex& vertex = mVertices[i];
    const auto column = static_cast<int32_t>(i % static_cast<size_t>(mColumns));
    const auto row = static_cast<int32_t>(i / static_cast<size_t>(mColumns));
    TColoredVertex& out = drawn[i];
    TVec3 position(vertex.pos.x, vertex.pos.y, 0.0f);
    out.diffuse = base;
    if (const VDrawSpec* own = GetVertexTransform(column, row)) {
      // The vertex's own transform acts first, in grid space; the transform of the whole mesh
      // follows in the renderer as the world transform.
      position = TMatrix4::TransformPoint(position, own->transform);
      const VTint& t = own->tint;
      // Multiplied from the unpacked tints and written over `base`, so the mesh tint counts once:
      // 0.5 and 0.5 give 0.25.
      out.diffuse = TColorF(t.r * drawState.tint.r, t.g * drawState.tint.g, t.b * drawState.tint.b, t.a * drawState.tint.a).ToColor().Value();
    }
    out.x = position.x;
    out.y = position.y;
    out.z = position.z;
    out.reserved = 0.0f;
    out.specular = 0;
    // The vertex UV is a fraction of the window: 0.5 in a window from 0.25 to 0.5 gives 0.375.
    out.u = window.umin + uspan * vertex.uv.x;
    out.v = window.vmin + vspan * vertex.uv.y;
  }
  return drawn;
}

std::vector<std::vector<uint16_t>> IMeshRenderable::StripIndices(int32_t columns, int32_t rows) {
  std::vector<std::vector<uint16_t>> strips;
  // A single row or column spans no triangle. The indices are 16 bits wide, so kMaxVertices must
  // not exceed 65536 or the casts below would wrap.
  if (columns < 2 || rows < 2 || int64_t{columns} * rows > kMaxVertices) return strips;
  // Strips follow the longer side, which needs fewer of them: 3 columns by 5 rows take 2 strips of
  // 10 indices, not 4 of 6.
  if (rows > columns) {
    // Down the rows, one strip per pair of neighbouring columns.
    for (int32_t s = 0; s + 1 < columns; ++s) {
      std::vector<uint16_t>& strip = strips.emplace_back(static_cast<size_t>(2 * rows));
      for (int32_t k = 0; k < 2 * rows; ++k) strip[k] = static_cast<uint16_t>((k / 2) * columns + (k % 2) + s);
    }
  } else {
    // Along the rows, one strip per pair of neighbouring rows.
    for (int32_t r = 0; r + 1 < rows; ++r) {
      std::vector<uint16_t>& strip = strips.emplace_back(static_cast<size_t>(2 * columns));
      // With 3 columns the first strip is 3, 0, 4, 1, 5, 2. Starting on the later row gives the
      // triangles the same winding as the other branch, whose first strip begins 0, 1, 3, 4.
      for (int32_t k = 0; k < 2 * columns; ++k) strip[k] = static_cast<uint16_t>((r + 1 - (k % 2)) * columns + k / 2);
    }
  }
  return strips;
}

void IMeshRenderable::RenderMesh(TRenderer& renderer, const std::shared_ptr<TTexture>& texture,
                                 const VDrawSpec& drawState) const {
  const std::vector<std::vector<uint16_t>> strips = StripIndices(mColumns, mRows);
  // Checked before the renderer is touched, so a skipped draw changes none of its state.
  if (strips.empty() || !IsFiniteTransform(drawState.transform)) return;
  const std::vector<TColoredVertex> drawn = BuildDrawnVertices(MeshTextureWindow::For(texture.get(), drawState), drawState);
  renderer.SetWorldTransform(drawState.transform);
  // An inherited blend (-1) leaves the renderer's blend state as it is.
  if (drawState.RendererBlend() >= 0) renderer.SetBlendMode(static_cast<int32_t>(drawState.RendererBlend()));
  renderer.SetTexture(texture);
  const TVertexSet set = TVertexSet::CreateFormat1(drawn.data(), static_cast<uint32_t>(drawn.size()));
  // One draw per strip, since running them together would add triangles between the end of one and
  // the start of the next.
  for (const std::vector<uint16_t>& strip : strips) {
    renderer.DrawIndexedVertices(host::display::raster::PrimitiveType::TRIANGLESTRIP, set, strip.data(),
                                 static_cast<uint32_t>(strip.size()));
  }
}
