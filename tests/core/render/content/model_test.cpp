/*
 * Tests model loading, drawing, picking and sharing without touching real mesh files. Helpers
 * build the bytes of a mesh in memory, the fixture registers them under a file name, and a model
 * then reads them by that name. A recording renderer stands in for the device: draws are counted
 * from its list, and picking reads the matrices and screen set on it. The registered bytes belong
 * to the fixture, so they must stay at one address for as long as the name is in use.
 */
#include "core/render/content/model.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cstdint>
#include <string>
#include <vector>

#include "base/math/matrix4.h"
#include "core/platform/assets/asset_manager.h"
#include "core/platform/files/asset_lookup.h"
#include "core/platform/files/data_folders.h"
#include "recording_renderer.h"

namespace {

// A position in the file's units, thousandths, so 1500 is read back as 1.5.
struct Corner {
  int16_t x, y, z;
};

// A ".mesh" file: one vertex per corner (normals and texture coordinates
// numbered so that their order shows), indices as given.
std::string MeshFile(const std::vector<Corner>& corners, const std::vector<uint16_t>& indices,
                     const char* tag = "TRIS") {
  // Exactly four characters are taken, so a tag must have at least four.
  std::string bytes(tag, 4);
  // Low byte first. Negative coordinates arrive in two's complement: -1000 becomes 0xFC18 and is
  // written as 18 FC.
  auto put = [&bytes](uint16_t v) {
    bytes += static_cast<char>(v & 0xFF);
    bytes += static_cast<char>(v >> 8);
  };
  put(static_cast<uint16_t>(corners.size()));
  // The header counts triangles, not indices: six indices are written as 2.
  put(static_cast<uint16_t>(indices.size() / 3));
  for (const Corner& c : corners) {
    // Eight values make 16 bytes a vertex: the position, then 1 to 5 for the normal and the
    // texture coordinates.
    for (int16_t value : {c.x, c.y, c.z, int16_t{1}, int16_t{2}, int16_t{3}, int16_t{4}, int16_t{5}}) {
      put(static_cast<uint16_t>(value));
    }
  }
  for (uint16_t i : indices) put(i);
  return bytes;
}

// Two triangles around the z axis, at z = 0.5 and z = 0.25.
std::string TwoLayers() {
  // The farther layer comes first, so a search for the nearest hit has to replace its first find.
  return MeshFile({{-1000, -1000, 500}, {1000, -1000, 500}, {0, 1000, 500},
                   {-1000, -1000, 250}, {1000, -1000, 250}, {0, 1000, 250}},
                  {0, 1, 2, 3, 4, 5});
}

class ModelTest : public ::testing::Test {
 protected:
  // Registering a null pointer takes the name back. This body runs before the members are
  // destroyed, so the bytes still exist while their names are removed.
  ~ModelTest() override {
    for (const char* name : registered) RegisterMemoryFileAs(name, nullptr, 0);
  }
  void Register(const char* name, std::string bytes) {
    // The registration points into this string. Growing the vector would move the strings, and a
    // short one carries its characters along, so tests reserve room for every file first.
    files.push_back(std::move(bytes));
    RegisterMemoryFileAs(name, files.back().data(), static_cast<unsigned>(files.back().size()));
    // Only the pointer is kept, so the name must outlive the fixture; string literals do.
    registered.push_back(name);
  }

  std::vector<std::string> files;
  std::vector<const char*> registered;
  RecordingRenderer renderer;
};

TEST_F(ModelTest, ReadsCoordinatesInThousandthsAndDrawsOneTriangleList) {
  files.reserve(4);
  Register("a.mesh", MeshFile({{1500, -1, 32767}, {-32768, 0, 0}, {0, 0, 1}, {0, 0, 2}},
                              {0, 1, 2, 2, 1, 3}));
  TModel model;
  ASSERT_TRUE(model.Init("a.mesh"));
  const TMeshData& mesh = *model.Mesh();
  ASSERT_EQ(mesh.vertices.size(), 4u);
  EXPECT_EQ(mesh.indices.size(), 6u);
  EXPECT_FLOAT_EQ(mesh.vertices[0].x, 1.5f);
  EXPECT_FLOAT_EQ(mesh.vertices[0].y, -0.001f);
  EXPECT_FLOAT_EQ(mesh.vertices[0].z, 32.767f);
  EXPECT_FLOAT_EQ(mesh.vertices[1].x, -32.768f);
  // The stored 1 and 5, first and last of the five extra values, show that nx opens the group and
  // v closes it.
  EXPECT_FLOAT_EQ(mesh.vertices[0].nx, 0.001f);
  EXPECT_FLOAT_EQ(mesh.vertices[0].v, 0.005f);

  model.Draw(renderer);
  ASSERT_EQ(renderer.draws.size(), 1u);
  EXPECT_EQ(renderer.draws[0].type, TPrimitiveType::TriangleList);
  EXPECT_EQ(renderer.draws[0].indices, (std::vector<uint16_t>{0, 1, 2, 2, 1, 3}));
  EXPECT_EQ(renderer.draws[0].vertices.size(), 4u);

  // A model that was never initialised adds no draw, so the count stays at 1.
  TModel empty;
  empty.Draw(renderer);
  EXPECT_EQ(renderer.draws.size(), 1u);
}

TEST_F(ModelTest, RefusesBadFiles) {
  const std::string good = TwoLayers();
  struct Case {
    const char* name;
    std::string bytes;
  };
  const Case cases[] = {
      {"tag.mesh", MeshFile({{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}, {0, 1, 2}, "TRIX")},
      {"short.mesh", good.substr(0, good.size() - 1)},
      {"header.mesh", "TRIS\x01"},
      {"counts.mesh", std::string("TRIS\xff\xff\xff\xff", 8)},
      {"index.mesh", MeshFile({{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}, {0, 1, 3})},
  };
  files.reserve(std::size(cases) + 1);
  // The same bytes that load under a ".mesh" name, so the refusal below can only come from the
  // name.
  Register("good.data", good);
  for (const Case& c : cases) {
    Register(c.name, c.bytes);
    TModel model;
    EXPECT_FALSE(model.Init(c.name)) << c.name;
    // A failed Init must leave nothing to draw; the empty draw list is checked at the end.
    model.Draw(renderer);
  }
  TModel model;
  EXPECT_FALSE(model.Init("good.data"));  // no ".mesh" in the name
  EXPECT_FALSE(model.Init("missing.mesh"));
  EXPECT_TRUE(renderer.draws.empty());
}

TEST_F(ModelTest, HitTestFindsTheNearestTriangleUnderThePixel) {
  files.reserve(1);
  Register("layers.mesh", TwoLayers());
  TModel model;
  ASSERT_TRUE(model.Init("layers.mesh"));
  TVec3 point;

  float nearest = FLT_MAX;
  EXPECT_TRUE(model.HitTest(renderer, 50, 50, &nearest, point));
  EXPECT_FLOAT_EQ(nearest, 0.25f);

  // The distance passed in is also the limit: both layers lie beyond 0.1, so there is no hit and
  // the value stays as it was.
  float closer = 0.1f;
  EXPECT_FALSE(model.HitTest(renderer, 50, 50, &closer, point));
  EXPECT_FLOAT_EQ(closer, 0.1f);

  EXPECT_TRUE(model.HitTest(renderer, 50, 50, nullptr, point));
  EXPECT_FLOAT_EQ(point.z, 0.25f);  // the last triangle hit
  EXPECT_FALSE(model.HitTest(renderer, 0, 99, nullptr, point));  // outside both

  // The layer at model z 0.25 now stands at world z 0.5, and the distance follows the world.
  renderer.world.Scale(1.0f, 1.0f, 2.0f);  // the ray is half as long in model space
  nearest = FLT_MAX;
  EXPECT_TRUE(model.HitTest(renderer, 50, 50, &nearest, point));
  EXPECT_FLOAT_EQ(nearest, 0.5f);

  renderer.screen = TRect(0, 0, 0, 0);
  EXPECT_FALSE(model.HitTest(renderer, 0, 0, nullptr, point));
}

// Picking hits a triangle where the renderer draws it: the point's row
// vector times world, view and projection, divided by w, mapped onto the
// screen. The triangle is one-sided in x so that a mirror would show.
TEST_F(ModelTest, HitTestPicksTheTriangleWhereItIsDrawn) {
  files.reserve(1);
  Register("corner.mesh", MeshFile({{0, 0, 500}, {1000, 0, 500}, {0, 1000, 500}}, {0, 1, 2}));
  TModel model;
  ASSERT_TRUE(model.Init("corner.mesh"));

  TMatrix4 translated;
  translated.Translate(-0.5f, -0.5f, 0.0f);
  TMatrix4 rotated;  // a quarter turn about z takes x onto y
  rotated.RotateZ(1.5707964f);
  // This matrix has no inverse, so a pixel cannot be carried back into model space and must miss.
  TMatrix4 vanished;
  vanished.Scale(0.0f, 0.0f, 0.0f);
  TMatrix4 movedRight;
  movedRight.Translate(0.5f, 0.0f, 0.0f);
  // A camera 2 units before the model's plane with a 90-degree view: a
  // point (x, y) of the plane shows at device (x / 2.5, y / 2.5).
  const TMatrix4 lens = TMatrix4::Perspective(1.0f, 10.0f, 1.5707964f, 1.0f);
  const TMatrix4 eye = TMatrix4::LookAt({0, 0, -2}, {0, 0, 0.5f}, {0, 1, 0});
  const TMatrix4 identity;
  // The expected points follow from device x = px / 50 - 1 and y = 1 - py / 50. Pixel (40, 60)
  // gives (-0.2, -0.2), and undoing the translation by -0.5 gives (0.3, 0.3). In perspective,
  // pixel (55, 45) gives (0.1, 0.1), which times 2.5 is (0.25, 0.25).
  const struct {
    const char* name;
    TMatrix4 world, view, projection;
    uint32_t x, y;
    bool hit;
    TVec3 point;  // in model space
  } cases[] = {
      {"inside", identity, identity, identity, 60, 40, true, {0.2f, 0.2f, 0.5f}},
      {"its mirror image", identity, identity, identity, 40, 40, false, {}},
      {"translated: where it is drawn", translated, identity, identity, 40, 60, true, {0.3f, 0.3f, 0.5f}},
      {"translated: where it was", translated, identity, identity, 60, 40, false, {}},
      {"rotated: where it is drawn", rotated, identity, identity, 40, 40, true, {0.2f, 0.2f, 0.5f}},
      {"rotated: where it was", rotated, identity, identity, 60, 40, false, {}},
      {"perspective", identity, eye, lens, 55, 45, true, {0.25f, 0.25f, 0.5f}},
      {"perspective, moved right", movedRight, eye, lens, 65, 45, true, {0.25f, 0.25f, 0.5f}},
      {"perspective, where it was", movedRight, eye, lens, 45, 45, false, {}},
      {"scaled to nothing", vanished, identity, identity, 50, 50, false, {}},
  };
  for (const auto& c : cases) {
    renderer.world = c.world;
    renderer.view = c.view;
    renderer.projection = c.projection;
    TVec3 point;
    EXPECT_EQ(model.HitTest(renderer, c.x, c.y, nullptr, point), c.hit) << c.name;
    if (!c.hit) continue;
    EXPECT_NEAR(point.x, c.point.x, 1e-4f) << c.name;
    EXPECT_NEAR(point.y, c.point.y, 1e-4f) << c.name;
    EXPECT_NEAR(point.z, c.point.z, 1e-4f) << c.name;
  }
}

TEST_F(ModelTest, SharedThroughTheCacheAndReadAgainAfterAReset) {
  TAssetManager cache;
  TAssetManager::SetInstance(&cache);
  files.reserve(2);
  Register("shared.mesh", TwoLayers());
  std::shared_ptr<TModel> first = TModel::Get("shared.mesh");
  ASSERT_TRUE(first);
  EXPECT_EQ(TModel::Get("shared.mesh"), first);
  EXPECT_FALSE(TModel::Get("nothing.mesh"));

  // Replaces the bytes under the same name; the model already held must pick them up, going from
  // six indices to three.
  Register("shared.mesh", MeshFile({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 2}));
  cache.ReleaseAll();
  cache.RestoreAll();
  EXPECT_EQ(first->Mesh()->indices.size(), 3u);
  // The cache is local to this test, so the instance is cleared before it goes out of scope.
  TAssetManager::SetInstance(nullptr);
}

}  // namespace
