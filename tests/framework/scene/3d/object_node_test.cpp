/*
 * Covers the data side of object nodes without a renderer: registration, defaults, description
 * tables, inline meshes, materials and the animation callback. The tests create a node through its
 * factory, feed it a table from the fixture's Lua state and read the result back through getters
 * or Lua globals. Malformed tables are as important here as good ones, because a description must
 * leave the node with defined values whatever it holds.
 */
#include <gtest/gtest.h>

#include <map>

#include "framework/scene/3d/node_types_3d.h"
#include "framework/scene/3d/object_node.h"
#include "nodes3d_fixture.h"

namespace {

std::shared_ptr<VObjectNode> MakeObject() {
  return VObjectNode::CastFrom(VSceneNode::CreateFromFactory(&VObjectNode::Create));
}

// Turns a vertex into position/normal/uv text in hundredths, cut to whole numbers, so 0.25 prints
// as 25. Values must be finite here, since converting NaN or infinity to int is undefined; the
// mesh reader has to replace them first.
std::string VertexText(const TMeshVertex& v) {
  auto n = [](float f) { return std::to_string(static_cast<int>(f * 100)); };
  return n(v.x) + "," + n(v.y) + "," + n(v.z) + "/" + n(v.nx) + "," + n(v.ny) + "," + n(v.nz) + "/" + n(v.u) + "," +
         n(v.v);
}

using ObjectNodeTest = Nodes3DTest;

TEST_F(ObjectNodeTest, IsAThreeDNodeDeclaredAsObject3D) {
  std::map<std::string, VSceneNode::Factory> types;
  Register3DNodeTypes([&](const std::string& name, VSceneNode::Factory factory) { types[name] = factory; });
  ASSERT_EQ(types.count("Object3D"), 1u);
  const VSceneNode::NodePtr node = VSceneNode::CreateFromFactory(types["Object3D"]);
  EXPECT_STREQ(node->GetClassName(), "VObjectNode");
  EXPECT_TRUE(node->IsKindOf(V3DNode::TypeId()));
  EXPECT_TRUE(V3DNode::CastFrom(node));
  // The cast is checked at run time: a plain V3DNode is not an object node, so the result is
  // empty.
  EXPECT_FALSE(VObjectNode::CastFrom(VSceneNode::CreateFromFactory(&V3DNode::Create)));
  EXPECT_EQ(node->GetSpaceMask(), SceneSpace::k3D);

  auto object = VObjectNode::CastFrom(node);
  EXPECT_EQ(object->GetCullMode(), 3);
  EXPECT_EQ(object->GetPrimitiveMode(), 5);
  EXPECT_FALSE(object->IsPickable());
  EXPECT_EQ(object->GetMaterial()->diffuse, TColorF());
}

TEST_F(ObjectNodeTest, ReadsItsDescription) {
  auto object = MakeObject();
  object->ReadDescription(*Table(
      "{name = 'box', pick = true, cull = 1, zwrite = false, x = 5, material = {diffuse = {1, 0.5}, reflect = 4},"
      " mesh = {mode = 4, {pos = {0, 0, 0}}, {pos = {1, 0, 0}}, {pos = {0, 1, 0}, normal = {0, 0, -1}, uv = {1, 0.5}}}}"));
  EXPECT_EQ(object->GetName(), "box");
  EXPECT_TRUE(object->IsPickable());
  EXPECT_EQ(object->GetCullMode(), 1);
  EXPECT_EQ(object->GetPosition(), TVec3(5, 0, 0));
  // Components missing from a colour table read as 0, alpha included.
  EXPECT_EQ(object->GetMaterial()->diffuse, TColorF(1, 0.5f, 0, 0));
  // The material's "reflect" key is stored in the power field.
  EXPECT_EQ(object->GetMaterial()->power, 4.0f);
  EXPECT_EQ(object->GetPrimitiveMode(), 4);
  ASSERT_EQ(object->GetInlineVertices().size(), 3u);
  // A vertex without normal or uv gets zeros for them.
  EXPECT_EQ(VertexText(object->GetInlineVertices()[1]), "100,0,0/0,0,0/0,0");
  EXPECT_EQ(VertexText(object->GetInlineVertices()[2]), "0,100,0/0,0,-100/100,50");
  // Without a scene context nothing loads: no model, no texture.
  EXPECT_FALSE(object->GetModel());
  EXPECT_FALSE(object->GetTexture());
  // The description is one of the node's callback tables.
  EXPECT_EQ(object->GetCallbackTableCount(), 1u);
}

TEST_F(ObjectNodeTest, InlineMeshTables) {
  const struct {
    const char* mesh;
    std::vector<std::string> vertices;
    int32_t mode;
  } cases[] = {
      {"{{pos = {1, 2, 3}}, 7, {uv = {0.5, 0.25}}}", {"100,200,300/0,0,0/0,0", "0,0,0/0,0,0/50,25"}, 5},
      {"{mode = 6, {pos = 'x', normal = {1}}, {pos = {0/0, 1/0, -1/0}}}", {"0,0,0/100,0,0/0,0", "0,0,0/0,0,0/0,0"}, 6},
      {"{}", {}, 5},
      {"{{pos = {1}}, {pos = {2}}, [5] = {pos = {5}}}", {"100,0,0/0,0,0/0,0", "200,0,0/0,0,0/0,0"}, 5},
      {"'not a table'", {}, 5},
  };
  for (const auto& c : cases) {
    auto object = MakeObject();
    object->ReadDescription(*Table(std::string("{mesh = ") + c.mesh + "}"));
    std::vector<std::string> got;
    for (const TMeshVertex& v : object->GetInlineVertices()) got.push_back(VertexText(v));
    EXPECT_EQ(got, c.vertices) << c.mesh;
    EXPECT_EQ(object->GetPrimitiveMode(), c.mode) << c.mesh;
  }
}

// The array part is counted before anything is allocated; one past the
// limit stores nothing.
TEST_F(ObjectNodeTest, OversizedInlineMeshIsRefused) {
  // 65536 entries are one more than the limit of 65535.
  ASSERT_EQ(Eval("big = {}; for i = 1, 65536 do big[i] = {pos = {i, 0, 0}} end"), "");
  auto object = MakeObject();
  object->ReadDescription(*Table("{mesh = big}"));
  EXPECT_TRUE(object->GetInlineVertices().empty());
  EXPECT_NE(LogText().find("Inline mesh refused: more than 65535 vertices"), std::string::npos);
  // Clearing the last entry brings the array to exactly the limit, which is accepted. The same
  // node reads it, so an earlier refusal does not block a later mesh.
  ASSERT_EQ(Eval("big[65536] = nil"), "");
  object->ReadDescription(*Table("{mesh = big}"));
  EXPECT_EQ(object->GetInlineVertices().size(), 65535u);
}

TEST_F(ObjectNodeTest, MaterialRoundTripsThroughLua) {
  auto object = MakeObject();
  Publish(*object, "o");
  // The second call replaces only the keys it contains: ambient, emissive and reflect survive from
  // the first. A specular value that is not a table reads as zero colour, and the final call with
  // nil changes nothing.
  ASSERT_EQ(Eval("o.SetMaterialData({ambient = {0.125, 0.25, 0.5, 0.75}, emissive = {1, 1, 1, 1}, reflect = 7})\n"
                 "o.SetMaterialData({diffuse = {1, 0, 0}, specular = 5})\n"
                 "m = o.GetMaterialData()\n"
                 "s = m.diffuse.r .. m.diffuse[4] .. ',' .. m.ambient.g .. ',' .. m.emissive[1] .. ',' .. m.reflect\n"
                 "o.SetMaterialData(m); o.SetMaterialData(nil); n = o.GetName()"),
            "");
  // The leading "10" is diffuse red 1 followed by alpha 0, because the three-component diffuse
  // supplied no alpha.
  EXPECT_EQ(Value("s"), "10,0.25,1,7");
  EXPECT_EQ(Value("n"), "");
  EXPECT_EQ(object->GetMaterial()->ambient.a, 0.75f);
  EXPECT_EQ(object->GetMaterial()->specular, TColorF());
  EXPECT_EQ(object->GetMaterial()->power, 7.0f);
}

// The description's "onanimcomplete" hears the end of the play thread.
TEST_F(ObjectNodeTest, TheEndOfThePlayThreadFiresOnAnimComplete) {
  auto object = MakeObject();
  object->ReadDescription(*Table("{name = 'spinner', onanimcomplete = function(node, name) heard = node.GetName() .. ':' .. name end}"));
  // Calling the completion hook directly avoids running an animation; the Lua handler receives the
  // node's proxy and the name passed here.
  object->OnPlayComplete("Spin");
  EXPECT_EQ(Value("heard"), "spinner:Spin");
}

}  // namespace
