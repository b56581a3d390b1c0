// The scene window's drawing routines and its render to texture, drawn
// through the renderer on the memory display and compared with the
// pictures that tools/scenewinfixtures draws from the drawing rules.
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "fixture_scenes.h"
#include "framework/scene/3d/light_node.h"
#include "framework/scene/drawing/scene_drawing.h"
#include "framework/scene/effects/scene_glow.h"
#include "framework/scene/window/scene_window.h"
#include "scene_window_pictures.h"
#include "support/reference_picture.h"
#include "window_display_fixture.h"

namespace {

using host::display::memory::Picture;
using scenewinfixtures::SceneQuadPicture;

// A node that fills one rectangle of its window when drawn, lit by the
// renderer's lights when asked.
class FillingNode : public VSceneNode {
 public:
  FillingNode(TRect rect, TColorF fill, bool lit = false) : colour(fill), mRect(rect), mLit(lit) {}
  SceneSpace GetSpaceMask() const override { return SceneSpace::kBoth; }
  void OnEvent(const VSceneEvent& event, const VDrawSpec& state) override {
    if (!event.Is(SceneEventType::kDraw)) return;
    VDrawSpec own = state;
    own.SetFlag(DrawFlag::kLighting, mLit);
    VSceneDrawing::FillRect(event, mRect, colour, own);
  }
  TColorF colour;

 private:
  TRect mRect;
  bool mLit;
};

class SceneWindowPictures : public WindowDisplayFixture {
 protected:
  static constexpr int32_t kSide = 24;

  static VDrawSpec StateOf(const SceneQuadPicture& p) {
    VDrawSpec state(TVec2(p.translation[0], p.translation[1]), TVec2(p.scale, p.scale), 0.0f);
    state.tint = {p.tint[0], p.tint[1], p.tint[2], p.tint[3]};
    state.SetFlip(p.flipHorizontal, p.flipVertical);
    if (p.centreSet) state.SetCenter({p.centre[0], p.centre[1], 0.0f});
    state.blend = static_cast<uint8_t>(p.blend);
    return state;
  }

  Picture Draw(const SceneQuadPicture& p) {
    const TColorF colour(p.colour[0], p.colour[1], p.colour[2], p.colour[3]);
    const TRect rect(p.rect[0], p.rect[1], p.rect[2], p.rect[3]);
    std::shared_ptr<VSceneWindow> window;
    if (p.call == SceneQuadPicture::Call::kWindowTexture) {
      window = std::make_shared<VSceneWindow>(SceneWindowMode::k2D);
      window->SetSceneContext(services);
      window->SetWindowPos(p.rect[0], p.rect[1]);
      window->SetWindowSize(p.rect[2], p.rect[3]);
      window->AddChild(std::make_shared<FillingNode>(
          TRect(p.childRect[0], p.childRect[1], p.childRect[2], p.childRect[3]), colour));
      window->RenderToTexture(true);
      EXPECT_TRUE(window->GetRenderTexture());
    }
    std::shared_ptr<TTexture> texture;
    if (p.call == SceneQuadPicture::Call::kTextureQuad) {
      texture = MakeTexture(4, 4, displayfixtures::ExpectedDeviceScene(p.expected).texels);
      EXPECT_TRUE(texture);
    }
    // Drawing into a texture works on the back buffer: the frame's
    // background is laid down after it.
    std::vector<uint32_t> background;
    for (uint32_t y = 0; y < kSide; ++y)
      for (uint32_t x = 0; x < kSide; ++x) background.push_back(displayfixtures::BackgroundPixel(x, y));
    WriteBackBuffer(background);
    EXPECT_TRUE(adapter->BeginDraw());
    if (window) {
      window->RenderPass(*adapter);
    } else {
      EXPECT_TRUE(adapter->Begin2d());
      const VDrawSpec state = StateOf(p);
      switch (p.call) {
        case SceneQuadPicture::Call::kFillRect:
          VSceneDrawing::FillRect(*adapter, rect, colour, state);
          break;
        case SceneQuadPicture::Call::kFrameRect:
          VSceneDrawing::DrawFrameRect(*adapter, rect, colour, state, p.thickness, p.inside);
          break;
        default:
          VSceneDrawing::DrawTextureQuad(*adapter, texture, state);
          break;
      }
      adapter->End2d();
    }
    renderer->EndDraw(false);
    return BackBuffer();
  }
};

// Flat rectangles and outlines under a transform, tint and blend mode,
// images with tint, flips, registration point and blend, and a window
// frozen into a texture: each within a couple of levels of its picture (a
// wrong corner, colour, flip or blend is far outside).
TEST_F(SceneWindowPictures, EachDrawingMatchesItsReferencePicture) {
  for (const SceneQuadPicture& p : scenewinfixtures::SceneQuadPictures()) {
    SCOPED_TRACE(p.name);
    OpenDisplay(kSide, kSide);
    const std::string path = std::string(ENGINE_SOURCE_DIR "/tests/framework/scene/window/data") +
                             "/" + scenewinfixtures::FixtureName(p);
    test_support::ExpectMatchesReference(Draw(p), path, p.expected.tolerance, test_support::PictureAlpha::kIgnored);
  }
}

// A rectangle drawn with the lighting flag takes its colour from the
// window's ambient light and from the light nodes above it, and only from
// those around it.
TEST_F(SceneWindowPictures, LitRectanglesTakeTheWindowsAmbientAndTheLightsAboveThem) {
  OpenDisplay(kSide, kSide);
  const TColorF orange(1.0f, 0.5f, 0.0f, 1.0f);
  auto window = std::make_shared<VSceneWindow>(SceneWindowMode::k2D);
  window->SetWindowSize(kSide, kSide);
  auto light = VSceneNode::CreateFromFactory(&VLightNode::Create);
  TLightData& record = *static_cast<VLightNode&>(*light).GetLightRecord();
  record.diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
  record.direction = {0.0f, 0.0f, -1.0f};  // towards the viewer: onto the face
  window->AddChild(light);
  light->AddChild(std::make_shared<FillingNode>(TRect(2, 2, 10, 10), orange, true));
  window->AddChild(std::make_shared<FillingNode>(TRect(12, 2, 20, 10), orange, true));  // beside the light
  window->AddChild(std::make_shared<FillingNode>(TRect(2, 12, 10, 20), orange, false));  // not lit at all

  const auto near = [](uint32_t pixel, uint32_t expected) {
    for (int shift : {16, 8, 0}) {
      if (std::abs(int((pixel >> shift) & 0xFF) - int((expected >> shift) & 0xFF)) > 2) return false;
    }
    return true;
  };
  Picture frame = DrawFrame(*window);
  EXPECT_PRED2(near, frame.At(5, 5), 0xFFFF7F00u) << std::hex << frame.At(5, 5);
  EXPECT_PRED2(near, frame.At(15, 5), 0xFF000000u) << std::hex << frame.At(15, 5);
  EXPECT_PRED2(near, frame.At(5, 15), 0xFFFF7F00u) << std::hex << frame.At(5, 15);

  window->SetAmbientLight({0.5f, 0.5f, 0.5f, 1.0f});
  static_cast<VLightNode&>(*light).SetEnabled(false);
  frame = DrawFrame(*window);
  EXPECT_PRED2(near, frame.At(5, 5), 0xFF7F3F00u) << std::hex << frame.At(5, 5);
  EXPECT_PRED2(near, frame.At(15, 5), 0xFF7F3F00u) << std::hex << frame.At(15, 5);
}

// A frozen window shows its texture until it is frozen again; unfrozen it
// draws its live subtree.
TEST_F(SceneWindowPictures, AFrozenWindowShowsItsSubtreeAsItWasFrozen) {
  OpenDisplay(kSide, kSide);
  auto window = std::make_shared<VSceneWindow>(SceneWindowMode::k2D);
  window->SetSceneContext(services);
  window->SetWindowPos(4, 4);
  window->SetWindowSize(16, 16);
  auto fill = std::make_shared<FillingNode>(TRect(0, 0, 16, 16), TColorF(1.0f, 0.0f, 0.0f, 1.0f));
  window->AddChild(fill);
  window->RenderToTexture(true);
  fill->colour = {0.0f, 0.0f, 1.0f, 1.0f};
  EXPECT_EQ(DrawFrame(*window).At(10, 10) & 0xFFFFFFu, 0xFF0000u);
  window->RenderToTexture(true);
  EXPECT_EQ(DrawFrame(*window).At(10, 10) & 0xFFFFFFu, 0x0000FFu);
  fill->colour = {0.0f, 1.0f, 0.0f, 1.0f};
  window->RenderToTexture(false);
  EXPECT_FALSE(window->GetRenderTexture());
  const Picture live = DrawFrame(*window);
  EXPECT_EQ(live.At(10, 10) & 0xFFFFFFu, 0x00FF00u);
  EXPECT_EQ(live.At(2, 2) & 0xFFFFFFu, 0u);  // outside the window's viewport
}

// A frozen window whose size is not a power of two shows every pixel of its
// subtree where the subtree drew it: the texture's image is mapped onto
// the window's rectangle, not a rounded-up size.
TEST_F(SceneWindowPictures, AFrozenWindowOfAnySizeShowsItsPixelsOneToOne) {
  OpenDisplay(kSide, kSide);
  const auto colour = [](int32_t x, int32_t y) {
    return TColorF(static_cast<float>(x) / 16.0f, static_cast<float>(y) / 8.0f, 0.5f, 1.0f);
  };
  for (const auto& [width, height] : {std::pair{10, 5}, std::pair{8, 4}, std::pair{7, 9}}) {
    SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
    auto window = std::make_shared<VSceneWindow>(SceneWindowMode::k2D);
    window->SetSceneContext(services);
    window->SetWindowPos(3, 2);
    window->SetWindowSize(width, height);
    for (int32_t y = 0; y < height; ++y)
      for (int32_t x = 0; x < width; ++x)
        window->AddChild(std::make_shared<FillingNode>(TRect(x, y, x + 1, y + 1), colour(x, y)));
    const Picture live = DrawFrame(*window);
    window->RenderToTexture(true);
    ASSERT_TRUE(window->GetRenderTexture());
    const Picture frozen = DrawFrame(*window);
    for (uint32_t y = 0; y < static_cast<uint32_t>(height); ++y)
      for (uint32_t x = 0; x < static_cast<uint32_t>(width); ++x)
        EXPECT_EQ(frozen.At(3 + x, 2 + y) & 0xFFFFFFu, live.At(3 + x, 2 + y) & 0xFFFFFFu) << x << "," << y;
  }
}

// A glowing node is drawn again over itself by its glow level, through the
// renderer of the pass that draws it: its pixels grow brighter while it
// glows and come back when the glow is off.
TEST_F(SceneWindowPictures, AGlowDrawsTheNodeAgainOverItself) {
  OpenDisplay(kSide, kSide);
  TTaskList tasks;
  const VEffectContext context{tasks, {}};
  auto window = std::make_shared<VSceneWindow>(SceneWindowMode::k2D);
  window->SetWindowSize(kSide, kSide);
  auto fill = std::make_shared<FillingNode>(TRect(4, 4, 20, 20), TColorF(1.0f, 0.0f, 0.0f, 0.5f));
  window->AddChild(fill);
  const auto red = [&] { return (DrawFrame(*window).At(10, 10) >> 16) & 0xFF; };
  const uint32_t plain = red();
  EXPECT_NEAR(plain, 0x80, 2);  // half of red over black

  auto glow = VSceneGlow::CreateForNode(context, 1.0f, 0, TString("linear"));
  fill->AddSceneListener(glow);
  glow->SetNormalGlow();
  // The level moves on platform time: a swing of 0 ms is over once a
  // millisecond has passed.
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_NEAR(red(), 0xC0, 2);  // a second pass at the level's alpha: 0.5 + 0.5 * 0.5
  glow->SetOn(false);
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_NEAR(red(), plain, 1);
}

}  // namespace
