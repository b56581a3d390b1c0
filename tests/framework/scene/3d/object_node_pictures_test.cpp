// Object nodes drawn and picked with the engine renderer on the memory
// display: the lit reference picture written by tools/displayfixtures from
// the lighting rules, the render states each node sets, and picking.
#include <gtest/gtest.h>

#include "../mesh/scene_display_fixture.h"
#include "framework/scene/3d/light_node.h"
#include "framework/scene/3d/object_node.h"
#include "framework/scene/window/scene_window.h"
#include "scene_pictures.h"

namespace {

using host::display::raster::RenderState;

// The root of a 3-D tree that switches the renderer's lights for the light
// nodes below it, as a 3-D scene window does.
class LitRoot : public V3DNode, public ISceneLights {
 public:
  explicit LitRoot(TRenderer& renderer) : mRenderer(renderer) {}
  void SetLight(uint32_t index, const TLightData* light) override { mRenderer.SetLight(index, light); }

 private:
  TRenderer& mRenderer;
};

class ObjectNodePictures : public SceneDisplayFixture {
 protected:
  void SetUp() override {
    SceneDisplayFixture::SetUp();
    const std::vector<uint8_t> mesh = displayfixtures::LitObjectMeshFile(setup);
    AddFile("pyramid.mesh", std::string(mesh.begin(), mesh.end()));
    root = std::make_shared<LitRoot>(*renderer);
    root->SetSceneContext(sceneContext);
  }

  // A node of the class made from the description and attached under `parent`.
  template <typename Node>
  std::shared_ptr<Node> Add(const VSceneNode::NodePtr& parent, const std::string& description) {
    auto node = std::static_pointer_cast<Node>(VSceneNode::CreateFromFactory(&Node::Create));
    parent->AddChild(node);
    node->ReadDescription(*Table(description));
    return node;
  }

  // The material, the light and the pyramid of the reference set-up, from
  // the model file or as an inline triangle list.
  std::string ObjectDescription(bool inlineMesh) const {
    auto colour = [](const float* c) {
      return "{" + std::to_string(c[0]) + "," + std::to_string(c[1]) + "," + std::to_string(c[2]) + "," +
             std::to_string(c[3]) + "}";
    };
    std::string text = "{material = {diffuse = " + colour(setup.diffuse) + ", ambient = " + colour(setup.ambient) +
                       ", emissive = " + colour(setup.emissive) + "}, ";
    if (!inlineMesh) return text + "model = 'pyramid.mesh'}";
    static const int kFaces[4][3] = {{0, 1, 2}, {0, 2, 3}, {0, 3, 4}, {0, 4, 1}};
    text += "mesh = {mode = 4";
    for (int f = 0; f < 4; ++f) {
      for (int corner : kFaces[f]) {
        const auto& p = setup.corners[corner];
        const auto& n = setup.normals[f];
        text += ", {pos = {" + std::to_string(p[0] / 1000.0) + "," + std::to_string(p[1] / 1000.0) + "," +
                std::to_string(p[2] / 1000.0) + "}, normal = {" + std::to_string(n[0] / 1000.0) + "," +
                std::to_string(n[1] / 1000.0) + "," + std::to_string(n[2] / 1000.0) + "}}";
      }
    }
    return text + "}}";
  }
  std::string LightDescription() const {
    const float* d = setup.lightDirection;
    const float* c = setup.lightDiffuse;
    return "{type = 0, direction = {" + std::to_string(d[0]) + "," + std::to_string(d[1]) + "," + std::to_string(d[2]) +
           "}, diffuse = {" + std::to_string(c[0]) + "," + std::to_string(c[1]) + "," + std::to_string(c[2]) + "," +
           std::to_string(c[3]) + "}}";
  }

  // An orthographic camera of one unit a pixel about the display's centre,
  // y up, depth z / 20 + 0.5, for the tests that draw without a window.
  void SetCamera() {
    TMatrix4 projection;
    projection.m[0][0] = 1.0f / 12;
    projection.m[1][1] = 1.0f / 12;
    projection.m[2][2] = 1.0f / 20;
    projection.m[3][2] = 0.5f;
    renderer->Display().SetProjectionTransform(projection);
    renderer->SetViewTransform(TMatrix4());
    renderer->SetWorldTransform(TMatrix4());
  }

  // One frame with a 3-D block in which the root's tree draws with `state`.
  void DrawFrame(const VDrawSpec& state = VDrawSpec()) {
    FillBackground();
    ASSERT_TRUE(renderer->BeginDraw(false));
    ASSERT_TRUE(renderer->Begin3d());
    SetCamera();
    renderer->SetAmbientLight(TColorF(0.2f, 0.2f, 0.2f, 1.0f));
    root->HandleEvent(DrawEvent(), state, true);
    renderer->End3d();
    renderer->EndDraw(false);
  }

  bool BackgroundOnly() {
    const host::display::memory::Picture drawn = BackBuffer();
    for (uint32_t y = 0; y < kSide; ++y)
      for (uint32_t x = 0; x < kSide; ++x)
        if ((drawn.At(x, y) & 0xFFFFFF) != (displayfixtures::BackgroundPixel(x, y) & 0xFFFFFF)) return false;
    return true;
  }

  const displayfixtures::LitObjectSetup setup{};
  std::shared_ptr<LitRoot> root;
};

// The pyramid in a 3-D scene window that fills the display, lit by a light
// node, from the model file and from an inline mesh.
TEST_F(ObjectNodePictures, ALitObjectWithAMaterialMatchesItsReference) {
  for (bool inlineMesh : {false, true}) {
    SCOPED_TRACE(inlineMesh ? "inline mesh" : "model");
    auto window = std::make_shared<VSceneWindow>(SceneWindowMode::k3D);
    window->SetSceneContext(sceneContext);
    window->ReadDescription(*Table("{camera = {pos = {0, 0, " + std::to_string(-setup.cameraDistance) +
                                   "}, at = {0, 0, 0}, up = {0, 1, 0}}}"));
    window->SetWindowSize(kSide, kSide);
    window->SetProjection(setup.nearPlane, setup.farPlane, setup.fieldOfView);
    const float* a = setup.windowAmbient;
    window->SetAmbientLight(TColorF(a[0], a[1], a[2], 1.0f));
    window->SetBgColor(TColorF());
    auto light = Add<VLightNode>(window, LightDescription());
    auto object = Add<VObjectNode>(light, ObjectDescription(inlineMesh));
    ASSERT_EQ(static_cast<bool>(object->GetModel()), !inlineMesh);
    FillBackground();
    ASSERT_TRUE(renderer->BeginDraw(false));
    window->RenderPass(*sceneRenderer);
    renderer->EndDraw(false);
    ExpectPicture(displayfixtures::LitObjectPictureName(), displayfixtures::LitObjectScene().tolerance);
  }
}

// Each object node sets its own states: the material tinted by the state,
// depth test and writes only for the normal and opaque blends, the cull
// mode (unknown values draw both faces).
TEST_F(ObjectNodePictures, SetsItsRenderStates) {
  using host::display::raster::Cull;
  const struct {
    const char* name;
    const char* keys;
    VTint tint;
    uint8_t blend;
    bool depth;
    Cull cull;
  } cases[] = {
      {"defaults", "", {}, VDrawSpec::kInheritBlend, false, Cull::CCW},
      {"normal blend", "", {}, 0, true, Cull::CCW},
      {"opaque blend, half alpha", "", {1, 1, 1, 0.5f}, 1, true, Cull::CCW},
      {"additive blend", "", {}, 2, false, Cull::CCW},
      {"no depth", "ztest = false, zwrite = false,", {}, 0, false, Cull::CCW},
      {"no culling", "cull = 1,", {}, 0, true, Cull::NONE},
      {"clockwise", "cull = 2,", {}, 0, true, Cull::CW},
      {"unknown cull", "cull = 9,", {}, 0, true, Cull::NONE},
  };
  for (const auto& c : cases) {
    root->RemoveAllChildren();
    auto object = Add<VObjectNode>(root, std::string("{") + c.keys +
                                             " model = 'pyramid.mesh', material = {diffuse = {1, 0.5, 1, 1},"
                                             " ambient = {0.5, 0.5, 0.5, 0.5}, reflect = 3}}");
    VDrawSpec state;
    state.tint = c.tint;
    state.blend = c.blend;
    DrawFrame(state);
    EXPECT_EQ(RenderState(RenderState::ZENABLE) != 0, c.depth) << c.name;
    EXPECT_EQ(RenderState(RenderState::ZWRITEENABLE) != 0, c.depth) << c.name;
    EXPECT_EQ(RenderState(RenderState::CULLMODE), static_cast<uint32_t>(c.cull)) << c.name;
    host::display::raster::Material drawn;
    Device().GetMaterial(drawn);
    EXPECT_EQ(drawn.diffuse, TColorF(1, 0.5f, 1, c.tint.a)) << c.name;
    EXPECT_EQ(drawn.ambient, TColorF(0.5f, 0.5f, 0.5f, 0.5f * c.tint.a)) << c.name;
    EXPECT_EQ(drawn.power, 3.0f) << c.name;
  }
}

// What must not draw: a node without a model or mesh (its children still
// draw), an inline mesh of a primitive kind the renderer does not know, a
// transform that is not finite. The display keeps drawing afterwards.
TEST_F(ObjectNodePictures, NodesWithNothingValidToDrawDrawNothing) {
  const struct {
    const char* name;
    const char* description;
    float scale;
  } cases[] = {
      {"nothing", "{}", 1.0f},
      {"unknown primitive kind", "{mesh = {mode = 99, {pos = {-10, -10, 0}}, {pos = {0, 10, 0}}, {pos = {10, -10, 0}}}}",
       1.0f},
      {"no primitive kind", "{mesh = {mode = 0, {pos = {-10, -10, 0}}, {pos = {0, 10, 0}}, {pos = {10, -10, 0}}}}",
       1.0f},
      {"NaN transform", "{model = 'pyramid.mesh', material = {emissive = {1, 1, 1, 1}, diffuse = {0, 0, 0, 1}}}",
       std::nanf("")},
  };
  for (const auto& c : cases) {
    root->RemoveAllChildren();
    auto object = Add<VObjectNode>(root, c.description);
    object->Scale(c.scale, c.scale, c.scale);
    DrawFrame();
    EXPECT_TRUE(BackgroundOnly()) << c.name;
  }
  // A child of a node that draws nothing is drawn, and the display works.
  root->RemoveAllChildren();
  auto empty = Add<VObjectNode>(root, "{}");
  Add<VObjectNode>(empty, "{model = 'pyramid.mesh', material = {emissive = {1, 1, 1, 1}, diffuse = {0, 0, 0, 1}},"
                          " mesh = {mode = 99}}");
  DrawFrame();
  EXPECT_EQ(BackBuffer().At(12, 8), 0xFFFFFFFFu);
}

// Picking goes through the model's own ray test, which reads the
// renderer's camera and the world transform the node sets.
TEST_F(ObjectNodePictures, PicksTheModelsTrianglesWhenAsked) {
  auto unpickable = Add<VObjectNode>(root, "{model = 'pyramid.mesh'}");
  auto child = Add<VObjectNode>(unpickable, "{model = 'pyramid.mesh', pick = true, scale = {1, 1, 2}}");
  // A plain 3-D node's transform takes part in drawing, not in picking: its
  // child is hit at its full size.
  auto plain = Add<V3DNode>(root, "{scale = {0.1, 0.1, 0.1}}");
  auto pickable = Add<VObjectNode>(plain, "{model = 'pyramid.mesh', pick = true}");
  SetCamera();
  VDrawSpec given;
  given.tint = {0.5f, 0.5f, 0.5f, 1};
  given.transform.Scale(1, 1, 1.5f);
  const struct {
    const char* name;
    VSceneNode* node;
    VScenePoint point;
    VSceneNode* expected;
  } cases[] = {
      {"centre", root.get(), {12, 12}, pickable.get()},
      {"near a base corner", root.get(), {3, 21}, pickable.get()},
      {"outside the base", root.get(), {1, 1}, nullptr},
      {"off the display", root.get(), {-5, 40}, nullptr},
      {"child of an unpickable node", unpickable.get(), {12, 12}, child.get()},
  };
  for (const auto& c : cases) {
    VDrawSpec hitState;
    EXPECT_EQ(c.node->HitTest(c.point, given, &hitState).get(), c.expected) << c.name;
    // The state handed back is the one the hit node was given.
    if (c.expected == pickable.get()) {
      EXPECT_EQ(hitState.tint, given.tint) << c.name;
      EXPECT_EQ(hitState.transform, given.transform) << c.name;
    }
  }
  child->SetVisible(false);
  EXPECT_EQ(unpickable->HitTest({12, 12}, given, nullptr), nullptr);
  VDrawSpec hitState;
  ASSERT_EQ(child->HitTest({12, 12}, given, &hitState), child);
  EXPECT_EQ(hitState.transform, given.transform);
}

// A moved or turned object is picked where it is drawn: every pixel that
// the frame shows covered by the object picks it, every other pixel picks
// nothing, apart from pixels on the outline, where the rasteriser's fill
// rule and the ray test may decide a shared edge differently.
TEST_F(ObjectNodePictures, PicksAMovedOrTurnedObjectWhereItIsDrawn) {
  const struct {
    const char* name;
    const char* keys;
    TVec3 parentOffset;
  } cases[] = {
      {"in place", "", {}},
      {"translated", "x = 7, y = -4,", {}},
      {"rotated", "rotation = {0, 0, 0.5},", {}},
      {"rotated and translated", "rotation = {0.4, 0.3, 0.5}, x = -6,", {}},
      {"under a translated parent state", "rotation = {0, 0, 0.3},", {5, 3, 0}},
  };
  for (const auto& c : cases) {
    root->RemoveAllChildren();
    auto object = Add<VObjectNode>(root, std::string("{") + c.keys +
                                             " model = 'pyramid.mesh', pick = true, cull = 1,"
                                             " material = {emissive = {1, 1, 1, 1}, diffuse = {0, 0, 0, 1}}}");
    VDrawSpec state;
    state.transform.Translate(c.parentOffset);
    DrawFrame(state);
    const host::display::memory::Picture drawn = BackBuffer();
    auto covered = [&](int32_t x, int32_t y) {
      if (x < 0 || y < 0 || x >= static_cast<int32_t>(kSide) || y >= static_cast<int32_t>(kSide)) return false;
      const auto ux = static_cast<uint32_t>(x), uy = static_cast<uint32_t>(y);
      return (drawn.At(ux, uy) & 0xFFFFFF) != (displayfixtures::BackgroundPixel(ux, uy) & 0xFFFFFF);
    };
    int coveredInside = 0;
    for (int32_t y = 0; y < static_cast<int32_t>(kSide); ++y) {
      for (int32_t x = 0; x < static_cast<int32_t>(kSide); ++x) {
        const bool isCovered = covered(x, y);
        bool outline = false;
        for (int32_t dy = -1; dy <= 1; ++dy)
          for (int32_t dx = -1; dx <= 1; ++dx) outline = outline || covered(x + dx, y + dy) != isCovered;
        if (outline) continue;
        coveredInside += isCovered ? 1 : 0;
        EXPECT_EQ(root->HitTest({x, y}, state, nullptr) == object, isCovered)
            << c.name << " at " << x << "," << y;
      }
    }
    EXPECT_GT(coveredInside, 50) << c.name;
  }
}

}  // namespace
