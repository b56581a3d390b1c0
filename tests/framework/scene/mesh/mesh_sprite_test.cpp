// The mesh sprite on the memory display: a sprite object until it has a
// grid, then drawn through it; its vertex transforms over time; its subtree
// frozen into a texture of its own and drawn again after a display restore.
#include <gtest/gtest.h>

#include <map>

#include "core/platform/tasks/task_list.h"
#include "framework/scene/controller/scene_saver.h"
#include "framework/scene/mesh/mesh_sprite.h"
#include "framework/scene/sprites/sprite_node_types.h"
#include "scene_display_fixture.h"
#include "scene_pictures.h"

namespace {

// Each test gets a 4 x 4 checker texture and its own restore task list. The scene context holds a
// plain pointer to that list, so a test can look at what a sprite queued there and run it by hand.
class MeshSpriteTest : public SceneDisplayFixture {
 protected:
  void SetUp() override {
    SceneDisplayFixture::SetUp();
    sceneContext->restoreTasks = &restoreTasks;
    const displayfixtures::Scene device = displayfixtures::ExpectedDeviceScene(displayfixtures::MeshGridScene());
    // The device scene keeps its texels row by row, four to a row, so pixel (1, 2) of the file is
    // texel 9.
    AddPng("checker.png", 4, 4, [&](int x, int y) { return device.texels[static_cast<size_t>(y * 4 + x)]; });
    checker = TTexture::Get(*context, "checker.png", 0);
    ASSERT_TRUE(checker);
  }
  void TearDown() override {
    // Clears the tasks that sprites queued while the display and the scene context still stand;
    // the base TearDown resets the context afterwards.
    restoreTasks.Clear();
    SceneDisplayFixture::TearDown();
  }

  // The sprite starts without a grid and shows the checker as a quad centred on its position, so
  // its local rectangle is (-2, -2, 2, 2).
  std::shared_ptr<VMeshSprite> MakeSprite() {
    auto sprite = VMeshSprite::CastFrom(VSceneNode::CreateFromFactory(&VMeshSprite::Create));
    sprite->SetSceneContext(sceneContext);
    sprite->SetTexture(checker);
    return sprite;
  }
  // The quad is centred on the given position: a child at (6, 1) covers (4, -1) to (8, 3) in its
  // parent.
  std::shared_ptr<VSprite> MakeChild(float x, float y) {
    auto child = VSprite::CastFrom(VSceneNode::CreateFromFactory(&VSprite::Create));
    child->SetTexture(checker);
    child->SetPositionXY(x, y);
    return child;
  }
  // Repaints the background first, so frames can be compared with one another. A failed ASSERT
  // leaves this helper alone, not the calling test, which goes on with whatever the back buffer
  // holds.
  void DrawFrame(VSceneNode& node) {
    FillBackground();
    ASSERT_TRUE(renderer->BeginDraw(false));
    ASSERT_TRUE(renderer->Begin2d());
    node.HandleEvent(DrawEvent(), VDrawSpec(), true);
    renderer->End2d();
    renderer->EndDraw(false);
  }
  // Copies the rows without their padding, so the result has width times height entries. The pitch
  // counts pixels here, since it is added to a uint32_t pointer. A failed lock gives an empty
  // vector, which callers must rule out before indexing.
  static std::vector<uint32_t> Pixels(TTexture& texture) {
    uint32_t* pixels = nullptr;
    int32_t pitch = 0;
    if (!texture.Lock(&pixels, &pitch)) return {};
    std::vector<uint32_t> out;
    for (int32_t y = 0; y < texture.GetHeight(); ++y)
      out.insert(out.end(), pixels + static_cast<size_t>(y) * pitch, pixels + static_cast<size_t>(y) * pitch + texture.GetWidth());
    texture.Unlock();
    return out;
  }

  TTaskList restoreTasks;
  std::shared_ptr<TTexture> checker;
};

TEST_F(MeshSpriteTest, IsASpriteObjectUntilItHasAGridThenDrawsThroughIt) {
  std::map<std::string, VSceneNode::Factory> types;
  RegisterSpriteNodeTypes([&](const std::string& name, VSceneNode::Factory factory) { types[name] = factory; });
  EXPECT_EQ(types["MeshSprite"], &VMeshSprite::Create);

  auto sprite = MakeSprite();
  for (base::TypeToken token : {VSpriteObject::TypeId(), VSprite::TypeId(), V2DNode::TypeId()})
    EXPECT_TRUE(sprite->IsKindOf(token));
  EXPECT_STREQ(sprite->GetClassName(), "VMeshSprite");
  EXPECT_EQ(sprite->GetLocalRect(), TRect(-2, -2, 2, 2));
  // One cell in each direction makes 2 x 2 vertices, so vertex (1, 1) is the corner at (100, 50).
  sprite->SetSubdivisions(1, 1);
  sprite->SetRect(TRect(0, 0, 100, 50));
  EXPECT_EQ(sprite->GetLocalRect(), TRect(0, 0, 100, 50));
  sprite->SetVertexPos(1, 1, TVec2(120.7f, -3.9f));
  // The rectangle follows the outermost vertices, with fractions cut toward zero: 120.7 gives 120
  // and -3.9 gives -3. The left edge 0 and the bottom 50 come from vertices that did not move.
  EXPECT_EQ(sprite->GetLocalRect(), TRect(0, -3, 120, 50));
  sprite->SetTexture(nullptr);
  // A grid counts as a texture by itself, so the answer turns false when the grid is cleared, and
  // the local rectangle is then empty.
  EXPECT_TRUE(sprite->HasTexture());
  sprite->ClearMesh();
  EXPECT_FALSE(sprite->HasTexture());
  EXPECT_EQ(sprite->GetLocalRect(), TRect());

  // Through the grid the sprite draws the grid's reference picture.
  const displayfixtures::MeshGridSetup setup;
  sprite->SetTexture(checker);
  sprite->ReadDescription(*Table("{mesh = {hdiv = 2, vdiv = 2}}"));
  sprite->SetRect(TRect(0, 0, 20, 20));
  // Two cells in each direction make 3 x 3 vertices, so (1, 1) is the middle one. It is moved
  // after SetRect has laid out the grid.
  sprite->SetVertexPos(1, 1, TVec2(setup.movedCentre[0], setup.movedCentre[1]));
  sprite->SetPositionXY(setup.offset[0], setup.offset[1]);
  // The fixture's four tint values go in by two calls: colour through SetTint, the fourth through
  // SetAlpha.
  sprite->SetTint(setup.tint[0], setup.tint[1], setup.tint[2], 0);
  sprite->SetAlpha(setup.tint[3]);
  DrawFrame(*sprite);
  ExpectPicture(displayfixtures::MeshGridPictureName(), displayfixtures::MeshGridScene().tolerance);
}

TEST_F(MeshSpriteTest, VertexTransformsRunAsTheTransformUpdate) {
  auto sprite = MakeSprite();
  sprite->ReadDescription(*Table("{mesh = {hdiv = 1, vdiv = 1}, transform = {{x = 1, y = 1, {2, 0, 1, 10}}}}"));
  ASSERT_NE(sprite->GetVertexTracks(1, 1), nullptr);
  // The run lasts 1000 ms. The last argument of the updates below is the time elapsed so far: 400
  // and 800 are inside the run and answer true, 1200 is past it and answers false.
  sprite->DoTransform(1000, false);
  EXPECT_TRUE(sprite->Update("transform", 0, 400, 400));
  EXPECT_TRUE(sprite->Update("transform", 0, 400, 800));
  EXPECT_FALSE(sprite->Update("transform", 0, 400, 1200));
  // The overshoot is cut off: 1200 of 1000 ms leaves the time at 1.0, not 1.2, so the vertex ends
  // exactly on its last key.
  EXPECT_EQ(sprite->GetTransformTime(), 1.0f);
  // An update under another name is not taken for the transform and reports nothing left to run.
  EXPECT_FALSE(sprite->Update("other", 0, 400, 400));
  ASSERT_NE(sprite->GetVertexTransform(1, 1), nullptr);
  EXPECT_EQ(sprite->GetVertexTransform(1, 1)->transform.m[3][0], 10.0f);
}

// A saved mesh sprite declares its grid: read back, it has the same
// vertices. Its vertex tracks are not saved.
TEST_F(MeshSpriteTest, SavedGridReadsBackToTheSameVertices) {
  auto sprite = MakeSprite();
  // The quotes in the name must come through the saved Lua text escaped, or the text would not
  // read back.
  sprite->SetName("bent \"one\"");
  sprite->ReadDescription(*Table("{mesh = {hdiv = 2, vdiv = 1}, transform = {{x = 1, y = 1, {2, 0, 1, 10}}}}"));
  sprite->SetRect(TRect(0, 0, 90, 40));
  // These coordinates are exact binary fractions, so they can pass through decimal text and still
  // compare equal without a tolerance.
  sprite->SetVertexPos(1, 1, TVec2(47.25f, 52.5f));
  sprite->SetVertexPos(2, 0, TVec2(-8.0f, 3.75f));
  sprite->SetVertexUV(0, 1, TVec2(0.125f, 0.875f));

  VSceneTypeNames names;
  names.Register(VMeshSprite::TypeId(), "MeshSprite");
  const std::string saved = VSceneSaver(names, lua.get()).SaveNode(*sprite, 0, SceneTextWriter::Options{true, -1});
  EXPECT_EQ(saved.find("transform"), std::string::npos) << saved;
  // The saved text calls a function named after the type. Defined like this, it hands back its
  // argument, and the declaration evaluates to the plain table that ReadDescription takes.
  ASSERT_EQ(Eval("function MeshSprite(t) return t end"), "");
  ASSERT_EQ(saved.back(), '\n');
  auto copy = VMeshSprite::CastFrom(VSceneNode::CreateFromFactory(&VMeshSprite::Create));
  // Cutting at the last semicolon drops the statement's end and the newline, leaving an expression
  // that Table can assign.
  copy->ReadDescription(*Table(saved.substr(0, saved.rfind(';'))));

  EXPECT_EQ(copy->GetName(), sprite->GetName());
  // The sizes are asserted, not just expected, because the loop dereferences what FindVertex
  // answers. Two cells by one make 3 x 2 vertices.
  ASSERT_EQ(copy->GetColumns(), 3);
  ASSERT_EQ(copy->GetRows(), 2);
  for (int32_t c = 0; c < 3; ++c) {
    for (int32_t r = 0; r < 2; ++r) {
      SCOPED_TRACE(testing::Message() << c << "," << r);
      EXPECT_EQ(copy->FindVertex(c, r)->pos, sprite->FindVertex(c, r)->pos);
      EXPECT_EQ(copy->FindVertex(c, r)->uv, sprite->FindVertex(c, r)->uv);
    }
  }
  EXPECT_EQ(copy->GetVertexTracks(1, 1), nullptr);
}

TEST_F(MeshSpriteTest, RenderToTextureFreezesTheSubtreeIntoAnImage) {
  auto sprite = MakeSprite();
  sprite->AddChild(MakeChild(6, 1));
  // Switching off an image that was never made changes nothing.
  sprite->RenderToTexture(false);
  EXPECT_EQ(sprite->GetTexture(), checker);
  EXPECT_FALSE(sprite->ShowsImage());

  // The colour pass draws over the back buffer as it stands: the same
  // screen below each time.
  FillBackground();
  sprite->RenderToTexture(true);
  ASSERT_TRUE(sprite->ShowsImage());
  const std::shared_ptr<TTexture> image = sprite->GetTexture();
  ASSERT_NE(image, checker);
  // The sprite's quad (-2, -2, 2, 2) and the child's (4, -1, 8, 3).
  EXPECT_EQ(image->GetWidth(), 10);
  EXPECT_EQ(image->GetHeight(), 5);
  // The two quads together span (-2, -2) to (8, 3), hence 10 x 5 pixels. The offset is the top
  // left corner negated: it says where the sprite's origin lies inside the image.
  EXPECT_EQ(sprite->GetImageOffset(), TVec2(2, 2));
  EXPECT_FALSE(sprite->RendersChildren());
  const std::vector<uint32_t> first = Pixels(*image);
  ASSERT_EQ(first.size(), 50u);
  // The checker's first texel at the image's corner; transparent between
  // the two quads.
  EXPECT_EQ(first[0], 0xFFFF0000u);
  // Pixel 5 of the top row is local x = 3, past the sprite's right edge at 2 and before the
  // child's left edge at 4.
  EXPECT_EQ(first[5] >> 24, 0u);
  EXPECT_FALSE(restoreTasks.IsEmpty());

  // Made again, or after a display restore: the same image, from the
  // sprite's own texture and children.
  FillBackground();
  sprite->RenderToTexture(true);
  EXPECT_EQ(Pixels(*sprite->GetTexture()), first);
  FillBackground();
  // Running the list by hand stands in for a display restore. The list must not be empty
  // afterwards, so that a further restore is served as well.
  restoreTasks.Run(TTaskPass::kOrdinary);
  ASSERT_TRUE(sprite->ShowsImage());
  EXPECT_EQ(Pixels(*sprite->GetTexture()), first);
  EXPECT_FALSE(restoreTasks.IsEmpty());

  sprite->RenderToTexture(false);
  EXPECT_EQ(sprite->GetTexture(), checker);
  EXPECT_TRUE(sprite->RendersChildren());
  // With the sprite live again there is no image to refresh, and the call says so.
  EXPECT_FALSE(sprite->RefreshImage());
}

// Shown as the sprite's quad, the image covers what the live subtree drew,
// wherever the sprite stands in its parent (an image of 8 x 4 pixels, which
// fills its texture's surface).
TEST_F(MeshSpriteTest, TheImageLiesWhereTheContentWas) {
  // Neighbouring texels differ by 60 in red or green, so an image lying one pixel off would far
  // exceed the tolerance of 2 below. Full alpha keeps the background from mixing in.
  AddPng("opaque.png", 4, 4, [](int x, int y) { return 0xFF000000u | (x * 60u) << 16 | (y * 60u) << 8 | 0x80u; });
  const std::shared_ptr<TTexture> opaque = TTexture::Get(*context, "opaque.png", 0);
  auto root = std::make_shared<V2DNode>();
  auto sprite = MakeSprite();
  sprite->SetTexture(opaque);
  sprite->SetPositionXY(7, 9);
  // At (4, 0) the child covers x from 2 to 6 and touches the sprite's quad, which ends at 2;
  // together they span 8 x 4.
  auto child = MakeChild(4, 0);
  child->SetTexture(opaque);
  sprite->AddChild(child);
  root->AddChild(sprite);
  DrawFrame(*root);
  const host::display::memory::Picture live = BackBuffer();
  FillBackground();
  sprite->RenderToTexture(true);
  ASSERT_TRUE(sprite->ShowsImage());
  DrawFrame(*root);
  const host::display::memory::Picture shown = BackBuffer();
  int worst = 0;
  // The whole screen is compared, so stray drawing outside the sprite counts too. The channels are
  // cast to int because an unsigned difference would wrap instead of going negative.
  for (size_t i = 0; i < live.pixels.size(); ++i)
    for (int shift : {16, 8, 0})
      worst = std::max(worst, std::abs(static_cast<int>((live.pixels[i] >> shift) & 0xFF) -
                                       static_cast<int>((shown.pixels[i] >> shift) & 0xFF)));
  EXPECT_LE(worst, 2);
  // Guards against two equally empty pictures: the sprite's centre must differ from the
  // background.
  EXPECT_NE(live.At(7, 9), displayfixtures::BackgroundPixel(7, 9));
}

// Nothing to draw (no texture, no visible children) makes no texture: the
// sprite stays live.
TEST_F(MeshSpriteTest, RenderToTextureWithoutBoundsStaysLive) {
  auto sprite = MakeSprite();
  sprite->SetTexture(nullptr);
  auto child = MakeChild(0, 0);
  // The child does have a texture, so its being hidden is what leaves the subtree without bounds.
  child->SetVisible(false);
  sprite->AddChild(child);
  sprite->RenderToTexture(true);
  EXPECT_FALSE(sprite->ShowsImage());
  EXPECT_EQ(sprite->GetTexture(), nullptr);
  EXPECT_TRUE(sprite->RendersChildren());
  // No image was made, so nothing may be queued for a display restore.
  EXPECT_TRUE(restoreTasks.IsEmpty());
}

}  // namespace
