/*
 * Checks a textured vertex grid from its building to the vertices and strips it is drawn with.
 * SetSubdivisions makes a unit grid whose positions and texture coordinates agree; SetRect,
 * SetOrigin and the vertex setters then change it, from C++ or through Lua methods and tables. For
 * drawing, BuildDrawnVertices combines the grid with a texture window, the node's state and the
 * vertices' own states, while StripIndices gives the index strips. The last test feeds in extreme
 * counts, NaN and infinities.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>

#include "../3d/nodes3d_fixture.h"
#include "framework/scene/mesh/mesh_renderable.h"

namespace {

// A grid carried by a Lua-visible object, with per-vertex draw states the
// test sets.
class MeshCarrier : public ILuaMappable, public IMeshRenderable {
 public:
  void RegisterLuaMethods(VLuaMethodTable& methods) override { RegisterMeshMethods(methods); }
  // Null means that the vertex has no state of its own. The pointer leads into the map, so it
  // lasts as long as the entry does.
  const VDrawSpec* GetVertexTransform(int32_t column, int32_t row) const override {
    const auto found = own.find({column, row});
    return found == own.end() ? nullptr : &found->second;
  }
  std::map<std::pair<int32_t, int32_t>, VDrawSpec> own;
};

using MeshRenderableTest = Nodes3DTest;

std::string Positions(const IMeshRenderable& mesh) {
  std::string text;
  for (int32_t r = 0; r < mesh.GetRows(); ++r) {
    for (int32_t c = 0; c < mesh.GetColumns(); ++c) {
      const IMeshRenderable::Vertex* v = mesh.FindVertex(c, r);
      // Tenths are cut off, not rounded: 1/3 prints as 3 and 2/3 as 6. There is no null check on
      // v, since the loops stay inside the grid.
      text += "(" + std::to_string(static_cast<int>(v->pos.x * 10)) + "," +
              std::to_string(static_cast<int>(v->pos.y * 10)) + ")";
    }
  }
  return text;
}

TEST_F(MeshRenderableTest, SubdivisionsMakeAUnitGridAndItsStrips) {
  const struct {
    int32_t h, v;
    int32_t columns, rows;
    const char* positions;  // tenths
    std::vector<std::vector<uint16_t>> strips;
  } cases[] = {
      {2, 1, 3, 2, "(0,0)(5,0)(10,0)(0,10)(5,10)(10,10)", {{3, 0, 4, 1, 5, 2}}},
      {1, 2, 2, 3, "(0,0)(10,0)(0,5)(10,5)(0,10)(10,10)", {{0, 1, 2, 3, 4, 5}}},
      {1, 1, 2, 2, "(0,0)(10,0)(0,10)(10,10)", {{2, 0, 3, 1}}},
      {2, 2, 3, 3, "(0,0)(5,0)(10,0)(0,5)(5,5)(10,5)(0,10)(5,10)(10,10)", {{3, 0, 4, 1, 5, 2}, {6, 3, 7, 4, 8, 5}}},
      // A single column: nothing to divide (no NaN) and nothing drawn.
      {-5, 3, 1, 4, "(0,0)(0,3)(0,6)(0,10)", {}},
      {0, 0, 1, 1, "(0,0)", {}},
  };
  // A strip covers one row of cells and takes the lower vertex before the upper: 3, 0, 4, 1, 5, 2
  // for three columns. The grid of two columns and three rows gets one strip down its length
  // instead of two across. A negative count works as 0, so -5 and 3 give one column of four
  // vertices.
  for (const auto& c : cases) {
    MeshCarrier mesh;
    mesh.SetSubdivisions(c.h, c.v);
    EXPECT_EQ(mesh.GetColumns(), c.columns) << c.h << "," << c.v;
    EXPECT_EQ(mesh.GetRows(), c.rows) << c.h << "," << c.v;
    EXPECT_EQ(Positions(mesh), c.positions) << c.h << "," << c.v;
    for (int32_t r = 0; r < mesh.GetRows(); ++r)
      for (int32_t col = 0; col < mesh.GetColumns(); ++col)
        EXPECT_EQ(mesh.FindVertex(col, r)->uv, mesh.FindVertex(col, r)->pos);
    EXPECT_EQ(IMeshRenderable::StripIndices(mesh.GetColumns(), mesh.GetRows()), c.strips) << c.h << "," << c.v;
  }
}

TEST_F(MeshRenderableTest, RectOriginAndVertexEdits) {
  MeshCarrier mesh;
  mesh.SetSubdivisions(2, 1);
  mesh.SetRect(TRect(0, 0, 200, 100));
  EXPECT_EQ(mesh.FindVertex(1, 0)->pos, TVec2(100, 0));
  // SetOrigin shifts the whole grid back by the vertex's position plus the given offset: vertex
  // (1, 1) at (100, 100) lands on (0, 0), and (0, 0) on (-100, -100). The later offset (5, 5) then
  // puts vertex (1, 1) at 0 - 5 = -5.
  mesh.SetOrigin(1, 1, TVec2(0, 0));
  EXPECT_EQ(mesh.FindVertex(1, 1)->pos, TVec2(0, 0));
  EXPECT_EQ(mesh.FindVertex(0, 0)->pos, TVec2(-100, -100));
  mesh.SetOrigin(1, 1, TVec2(5, 5));
  EXPECT_EQ(mesh.FindVertex(1, 1)->pos, TVec2(-5, -5));
  mesh.SetVertexPos(2, 1, TVec2(7, 8));
  mesh.SetVertexUV(2, 1, TVec2(0.25f, 0.5f));
  EXPECT_EQ(mesh.FindVertex(2, 1)->pos, TVec2(7, 8));
  EXPECT_EQ(mesh.FindVertex(2, 1)->uv, TVec2(0.25f, 0.5f));
  // Outside the grid nothing changes.
  const std::string before = Positions(mesh);
  mesh.SetVertexPos(3, 0, TVec2(1, 1));
  mesh.SetOrigin(0, 2, TVec2(1, 1));
  mesh.SetVertexUV(-1, 0, TVec2(1, 1));
  EXPECT_EQ(Positions(mesh), before);
  EXPECT_EQ(mesh.FindVertex(3, 0), nullptr);
  EXPECT_EQ(mesh.FindVertex(0, -1), nullptr);
  mesh.ClearMesh();
  EXPECT_FALSE(mesh.HasGrid());
  EXPECT_EQ(mesh.GetColumns(), 0);
}

TEST_F(MeshRenderableTest, TextureWindowFollowsThePaddingAndTheSourceRectangle) {
  VDrawSpec plain;
  VDrawSpec cropped;
  cropped.SetSourceRect(TRect(16, 0, 48, 32));
  VDrawSpec beyond;
  beyond.SetSourceRect(TRect(80, 40, 100, 90));
  const struct {
    const char* name;
    int32_t w, h, pw, ph;
    // A reference, so the states above have to outlive the table.
    const VDrawSpec& drawState;
    MeshTextureWindow expected;
  } cases[] = {
      {"padded", 64, 32, 64, 64, plain, {0, 0, 1, 0.5f}},
      {"source", 64, 32, 64, 64, cropped, {0.25f, 0, 0.75f, 0.5f}},
      {"source beyond the image", 64, 32, 64, 64, beyond, {1, 0.5f, 1, 0.5f}},
      {"surface without area", 64, 32, 0, 0, cropped, {0, 0, 0, 0}},
  };
  // Edges are divided by the padded size, pw and ph: 16 / 64 = 0.25 and 48 / 64 = 0.75. A source
  // rectangle is limited to the image, so 80..100 becomes 64..64 and both u edges are 1. A surface
  // without area gives zeros.
  for (const auto& c : cases) {
    const MeshTextureWindow w = MeshTextureWindow::For(c.w, c.h, c.pw, c.ph, c.drawState);
    EXPECT_EQ(w.umin, c.expected.umin) << c.name;
    EXPECT_EQ(w.vmin, c.expected.vmin) << c.name;
    EXPECT_EQ(w.umax, c.expected.umax) << c.name;
    EXPECT_EQ(w.vmax, c.expected.vmax) << c.name;
  }
  EXPECT_EQ(MeshTextureWindow::For(nullptr, plain).umax, 0.0f);
}

TEST_F(MeshRenderableTest, DrawnVerticesTakeTheirOwnStateAndTheTint) {
  MeshCarrier mesh;
  mesh.SetSubdivisions(1, 1);
  mesh.SetRect(TRect(0, 0, 10, 20));
  VDrawSpec moved;
  moved.transform.Translate(3, 4, 0);
  moved.tint = {0.5f, 1, 1, 0.5f};
  mesh.own[{1, 1}] = moved;
  VDrawSpec drawState;
  drawState.tint = {1, 0.5f, 1, 1};
  // The vertices come row by row, so index 3 is (1, 1), the one with its own state.
  const std::vector<TColoredVertex> drawn = mesh.BuildDrawnVertices({0.25f, 0, 0.75f, 0.5f}, drawState);
  ASSERT_EQ(drawn.size(), 4u);
  EXPECT_EQ(drawn[0].diffuse, 0xFFFF7FFFu);
  EXPECT_EQ(drawn[1].x, 10.0f);
  EXPECT_EQ(drawn[1].u, 0.75f);
  EXPECT_EQ(drawn[2].v, 0.5f);
  EXPECT_EQ(drawn[3].x, 13.0f);
  EXPECT_EQ(drawn[3].y, 24.0f);
  // Both tints multiply: red and alpha 0.5 come from the vertex, green 0.5 from the node, and each
  // 127.5 is cut to 0x7F.
  EXPECT_EQ(drawn[3].diffuse, 0x7F7F7FFFu);
  EXPECT_EQ(drawn[3].specular, 0u);
}

TEST_F(MeshRenderableTest, MeshTablesBuildAndWriteGrids) {
  MeshCarrier mesh;
  // An entry is column, row and optional pos and uv; what it leaves out keeps its unit grid value.
  // The entry under name is not read, so (0, 1) stays in place.
  mesh.InitMesh(*Table("{hdiv = 1, vdiv = 1, {1, 1, pos = {50, 60}}, {0, 0, uv = {0.5}}, {7, 0, pos = {1, 1}},"
                       " {'x', 0, pos = {9, 9}}, name = {0, 1, pos = {9, 9}}, 5}"));
  EXPECT_EQ(mesh.GetColumns(), 2);
  EXPECT_EQ(mesh.FindVertex(1, 1)->pos, TVec2(50, 60));
  EXPECT_EQ(mesh.FindVertex(1, 1)->uv, TVec2(1, 1));
  EXPECT_EQ(mesh.FindVertex(0, 0)->uv, TVec2(0.5f, 0));
  EXPECT_EQ(mesh.FindVertex(0, 1)->pos, TVec2(0, 1));

  const std::shared_ptr<VLuaTable> saved = Table("{}");
  mesh.WriteMesh(*saved);
  MeshCarrier copy;
  copy.ReadMesh(*saved);
  EXPECT_EQ(Positions(copy), Positions(mesh));
  EXPECT_EQ(copy.FindVertex(0, 0)->uv, TVec2(0.5f, 0));
  // The saved table is the global desc, so Lua sees what WriteMesh stored. Entries are written
  // column by column: the second is (0, 1), and 1, 1, 0, 1 and its y of 1 join to 11011.
  ASSERT_EQ(Eval("e = desc.mesh[2]; s = desc.mesh.hdiv .. desc.mesh.vdiv .. e[1] .. e[2] .. e.pos[2]"), "");
  EXPECT_EQ(Value("s"), "11011");

  MeshCarrier none;
  const std::shared_ptr<VLuaTable> empty = Table("{}");
  none.WriteMesh(*empty);
  none.ReadMesh(*empty);
  EXPECT_FALSE(none.HasGrid());
}

TEST_F(MeshRenderableTest, LuaMethodsEditAndReadVertices) {
  MeshCarrier mesh;
  Publish(mesh, "m");
  ASSERT_EQ(Eval("m.SetSubdivisions(2, 1); m.SetRect({0, 0, 200, 100}); m.SetVertexPos(0, 1, {-4, 9})\n"
                 "m.SetVertexUV(2, 0, {0.5, 0.25}); m.SetOrigin(1, 0, {0, 10})\n"
                 "a = m.GetVertex(0, 1); b = m.GetVertex({2, 0}); c = m.GetVertex(5, 0)\n"
                 "s = a.pos.x .. ',' .. a.pos.y .. ' ' .. b.uv.x .. ',' .. b.uv.y .. ' ' .. tostring(c)"),
            "");
  // SetOrigin takes off (100, 0) plus (0, 10), so (-4, 9) becomes (-104, -1). A vertex beyond the
  // grid reads as nil, while the negative or mistyped arguments below raise an error.
  EXPECT_EQ(Value("s"), "-104,-1 0.5,0.25 nil");
  EXPECT_EQ(Eval("m.InitMesh(7)"), "");
  // A non-table argument still builds a grid, the single vertex of zero divisions.
  EXPECT_EQ(mesh.GetColumns(), 1);
  EXPECT_EQ(mesh.GetRows(), 1);
  EXPECT_EQ(Eval("m.ClearMesh(); d = m.GetVertex(0, 0)"), "");
  EXPECT_FALSE(mesh.HasGrid());
  for (const char* call : {"m.GetVertex(-1, 0)", "m.GetVertex({0, -2})", "m.GetVertex('a')", "m.GetVertex(1)",
                           "m.GetVertex(1, {})"}) {
    EXPECT_NE(Eval(call).find("bad argument #1 to `GetVertex' (expected 'table' or 'number,number')"), std::string::npos) << call;
  }
}

// Bad input ends in the failure paths: no allocation from a count that was
// not checked, no NaN or division by zero reaching the vertices.
TEST_F(MeshRenderableTest, BadInputKeepsTheGridSound) {
  MeshCarrier mesh;
  mesh.SetSubdivisions(3, 3);
  const struct {
    const char* name;
    int32_t h, v;
    bool accepted;
  } sizes[] = {
      {"largest grid, one row", 65535, 0, true},
      {"256 x 256 vertices", 255, 255, true},
      {"one vertex too many", 256, 255, false},
      {"largest counts", std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::max(), false},
      {"one huge count", std::numeric_limits<int32_t>::max(), 0, false},
      {"smallest counts", std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::min(), true},
  };
  // The limit is 65536 vertices, as many as uint16_t strip indices can address: 256 * 256 fits,
  // 257 * 256 = 65792 does not. Each round starts from a 4 x 4 grid, so a refused size shows as 16
  // unchanged vertices.
  for (const auto& s : sizes) {
    mesh.SetSubdivisions(3, 3);
    mesh.SetSubdivisions(s.h, s.v);
    if (s.accepted) {
      // Widened first, so that the product cannot overflow int32_t.
      EXPECT_EQ(int64_t{mesh.GetColumns()} * mesh.GetRows(), static_cast<int64_t>(mesh.GetVertexCount())) << s.name;
    } else {
      EXPECT_EQ(mesh.GetColumns(), 4) << s.name;
      EXPECT_EQ(mesh.GetVertexCount(), 16u) << s.name;
    }
  }
  EXPECT_NE(LogText().find("Mesh grid of 257 x 256 vertices refused"), std::string::npos);
  EXPECT_TRUE(IMeshRenderable::StripIndices(65537, 1).empty());
  EXPECT_TRUE(IMeshRenderable::StripIndices(300, 300).empty());

  // Tables: huge divisions, NaN and infinite coordinates, wrong types.
  Publish(mesh, "m");
  ASSERT_EQ(Eval("m.InitMesh({hdiv = 1e300, vdiv = 0/0})"), "");
  EXPECT_EQ(mesh.GetVertexCount(), 1u);
  ASSERT_EQ(Eval("m.InitMesh({hdiv = 1, vdiv = 1, {0/0, 1, pos = {5, 5}}, {1, 1, pos = {0/0, 1/0}, uv = {-1/0}}})\n"
                 "m.SetVertexPos(0, 0, {0/0, 1/0}); m.SetVertexPos(1e300, -1e300, {1, 1}); m.SetOrigin(0/0, 0, {1/0})\n"
                 "m.SetRect({1e300, -1e300, 0/0})"),
            "");
  for (int32_t r = 0; r < 2; ++r) {
    for (int32_t c = 0; c < 2; ++c) {
      const IMeshRenderable::Vertex* v = mesh.FindVertex(c, r);
      EXPECT_TRUE(std::isfinite(v->pos.x) && std::isfinite(v->pos.y)) << c << "," << r;
      EXPECT_TRUE(std::isfinite(v->uv.x) && std::isfinite(v->uv.y)) << c << "," << r;
    }
  }
  // A NaN tint packs as 0, not as an undefined conversion.
  VDrawSpec drawState;
  drawState.tint = {std::nanf(""), 2.0f, -1.0f, 1.0f};
  // Red NaN gives 0, green 2 is clamped to 0xFF and blue -1 to 0.
  EXPECT_EQ(mesh.BuildDrawnVertices({}, drawState)[0].diffuse, 0xFF00FF00u);
}

}  // namespace
