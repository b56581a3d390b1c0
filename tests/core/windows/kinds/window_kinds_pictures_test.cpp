// The windows drawn on the memory display through the window tree's drawing
// and compared with their reference pictures (data/): images with flips and
// a quarter turn, a button in its four states, a slider's rail and thumb and
// a text entry with its cursor. A picture that differs is written beside
// the test as actual_<name>.png.
#include <gtest/gtest.h>

#include "../../render/display/display_fixture.h"
#include "../../render/display/recording_display_host.h"
#include "../window_test_support.h"
#include "core/platform/settings/settings_store.h"
#include "core/render/renderer/renderer.h"
#include "core/render/text/default_font.h"
#include "core/render/text/font_cache.h"
#include "core/render/texture/texture.h"
#include "core/render/texture/texture_context.h"
#include "core/windows/kinds/button.h"
#include "core/windows/kinds/image.h"
#include "core/windows/kinds/slider.h"
#include "core/windows/kinds/text_edit.h"
#include "core/windows/kinds/window_kind_services.h"
#include "core/windows/kinds/window_tree_drawing.h"
#include "host/display/memory/png_file.h"

namespace {

using host::display::memory::Picture;

// Colours are 0xAARRGGBB, fully opaque, so drawing them leaves their exact value in the picture.
constexpr uint32_t kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF, kWhite = 0xFFFFFFFF;
constexpr uint32_t kBackground = 0xFF202020;

// Builds a real renderer over a recording host and a window tree over a fake one. A test adds
// windows to the screen, Draw turns the tree into a picture, and the picture is checked at single
// points and against its reference.
class WindowPictures : public DisplayFixture {
 protected:
  static constexpr int32_t kWidth = 96;
  static constexpr int32_t kHeight = 64;

  void SetUp() override {
    DisplayFixture::SetUp();
    renderer = std::make_unique<TRenderer>(*mSystem, *mWindows, host, settings);
    renderer->Display().SetGameWindow(mWindow);
    renderer->Display().SetDisplay(kWidth, kHeight, false, false, false, false);
    // A fatal failure here keeps the test body from running, so no test draws on a display that is
    // not ready.
    ASSERT_TRUE(renderer->Display().IsDisplayReady());
    renderer->SetViewport(TRect(0, 0, kWidth, kHeight));
    textures = TTextureContext::Create(*renderer, settings, nullptr);
    manager = std::make_unique<TWindowManager>(windowHost);
    services = std::make_unique<TWindowKindServices>(windowHost, renderer.get(), textures, fonts, nullptr);
    manager->SetServices(services.get());
    screen = manager->SetScreen(std::make_unique<TScreen>(*manager));
    screen->SetSize(kWidth, kHeight);
    // The screen must not paint its own area, since the tests expect Draw's background wherever no
    // window draws.
    screen->SetNeverFill(true);
  }
  void TearDown() override {
    // Takes things down in the reverse order of building: the manager uses the services, which
    // hold the renderer's bare pointer and the textures. `screen` dangles from here on.
    manager.reset();
    services.reset();
    textures.reset();
    renderer.reset();
    DisplayFixture::TearDown();
  }

  // A texture of `width` x `height` whose quarters are red, green (top),
  // blue and white (bottom).
  std::shared_ptr<TTexture> Quarters(int32_t width, int32_t height) {
    auto texture = TTexture::CreateRenderTarget(*textures, width, height, true);
    uint32_t* pixels = nullptr;
    // Counted in pixels, as it is used to index the uint32_t array directly.
    int32_t pitch = 0;
    if (!texture || !texture->Lock(&pixels, &pitch)) return nullptr;
    for (int32_t y = 0; y < height; ++y)
      for (int32_t x = 0; x < width; ++x)
        pixels[y * pitch + x] = y < height / 2 ? (x < width / 2 ? kRed : kGreen) : (x < width / 2 ? kBlue : kWhite);
    // The lock has to be given back before the texture can be drawn.
    texture->Unlock();
    return texture;
  }
  std::shared_ptr<TTexture> Solid(int32_t width, int32_t height, uint32_t colour) {
    auto texture = TTexture::CreateRenderTarget(*textures, width, height, true);
    uint32_t* pixels = nullptr;
    int32_t pitch = 0;
    if (!texture || !texture->Lock(&pixels, &pitch)) return nullptr;
    for (int32_t y = 0; y < height; ++y)
      for (int32_t x = 0; x < width; ++x) pixels[y * pitch + x] = colour;
    texture->Unlock();
    return texture;
  }

  template <class Window>
  Window& Add(TWindow& parent, std::unique_ptr<Window> child, int32_t x, int32_t y) {
    // Taken before the move, because the parent owns the child afterwards. The reference is good
    // for as long as the child stays in the tree.
    Window& added = *child;
    parent.AddChild(std::move(child), false);
    added.MoveTo(x, y);
    return added;
  }

  Picture Draw() {
    auto& back = *renderer->Display().Context().GetBackBuffer();
    host::display::LockedArea area;
    EXPECT_EQ(back.Lock(nullptr, area), host::display::Result::DD_OK);
    // One row of background in ARGB, converted into the back buffer's own format for each line.
    // The tree is drawn over it, so untouched pixels keep this colour.
    const std::vector<uint32_t> row(back.Width(), kBackground);
    for (uint32_t y = 0; y < back.Height(); ++y)
      host::display::RowFromArgb(back.Format(), row.data(), area.bits + static_cast<size_t>(y) * area.pitch,
                                 static_cast<int>(back.Width()));
    // The buffer must be unlocked before the renderer begins to draw into it.
    back.Unlock();
    EXPECT_TRUE(renderer->BeginDraw(false));
    DrawWindowTree(*manager, *services);
    renderer->EndDraw(false);
    Picture out;
    out.width = back.Width();
    out.height = back.Height();
    // Read after EndDraw, when the drawing is complete, and converted back to ARGB whatever the
    // buffer's format.
    out.pixels = back.ReadArgb();
    return out;
  }

  // Compares with data/<name>.png channel by channel within `tolerance`.
  void ExpectReference(const Picture& actual, const std::string& name, int tolerance = 2) {
    Picture expected;
    const std::string path = std::string(ENGINE_WINDOW_PICTURES_DIR) + "/" + name + ".png";
    const bool read = host::display::memory::ReadPng(path, expected);
    // Two channels differ by at most 255, so 256 stands for a picture that could not be read or
    // has another size. It fails under these tolerances and skips the comparison. Alpha is not
    // compared, only the bytes at shifts 16, 8 and 0.
    int worst = read ? 0 : 256;
    if (read && (expected.width != actual.width || expected.height != actual.height)) worst = 256;
    for (uint32_t y = 0; read && worst < 256 && y < actual.height; ++y)
      for (uint32_t x = 0; x < actual.width; ++x)
        for (int shift : {16, 8, 0})
          worst = std::max(worst, std::abs(static_cast<int>((actual.At(x, y) >> shift) & 0xFF) -
                                           static_cast<int>((expected.At(x, y) >> shift) & 0xFF)));
    EXPECT_LE(worst, tolerance) << name;
    if (worst > tolerance) host::display::memory::WritePng("actual_" + name + ".png", actual);
  }

  RecordingHost host;
  TSettingsStore settings;
  FakeWindowHost windowHost;
  TFontCache fonts{DefaultFontImage()};
  std::unique_ptr<TRenderer> renderer;
  std::shared_ptr<TTextureContext> textures;
  std::unique_ptr<TWindowKindServices> services;
  std::unique_ptr<TWindowManager> manager;
  // Owned by the manager; only valid while that lives.
  TScreen* screen = nullptr;
};

TEST_F(WindowPictures, ImagesWithFlipsAndAQuarterTurn) {
  // Each quarter is 8 x 4 pixels.
  const auto texture = Quarters(16, 8);
  struct Case {
    int32_t x;
    uint32_t flip;
    bool rotate;
  };
  // The images stand 20 pixels apart at y = 4, so a point's place in its image is x minus 2, 22,
  // 42 or 62, and y minus 4.
  for (const Case& c : {Case{2, 0, false}, Case{22, TImage::kFlipHorizontal, false}, Case{42, TImage::kFlipVertical, false},
                        Case{62, 0, true}}) {
    auto& image = Add(*screen, std::make_unique<TImage>(*manager), c.x, 4);
    image.SetTexture(texture, 1.0f);
    image.SetFlip(c.flip);
    image.SetRotate(c.rotate);
  }
  const Picture picture = Draw();
  // Each quarter where its flip puts it (sampled inside the quarters).
  EXPECT_EQ(picture.At(4, 5), kRed);
  EXPECT_EQ(picture.At(16, 10), kWhite);
  // Two pixels in and one down is the top left quarter, red when unflipped. The horizontal flip
  // brings green there, and in the next image the vertical flip brings blue.
  EXPECT_EQ(picture.At(24, 5), kGreen);
  EXPECT_EQ(picture.At(36, 5), kRed);
  EXPECT_EQ(picture.At(44, 5), kBlue);
  EXPECT_EQ(picture.At(56, 10), kGreen);
  // Turned a quarter: 8 wide and 16 high, inside its window.
  uint32_t turned = 0;
  // Counts the pixels drawn in columns 62 to 69 and rows 4 to 19. All 128 must be covered, so a
  // turn that is off by one pixel shows up as a smaller count.
  for (uint32_t y = 4; y < 20; ++y)
    for (uint32_t x = 62; x < 70; ++x) turned += picture.At(x, y) != kBackground;
  EXPECT_EQ(turned, 8u * 16u);
  ExpectReference(picture, "image_flips_and_turn");
}

TEST_F(WindowPictures, AButtonInItsFourStates) {
  // One face for each layer: 0 is shown when normal, 1 when pressed, 2 when hovered over.
  const uint32_t faces[3] = {0xFF4060C0, 0xFF203080, 0xFF80A0FF};
  for (int i = 0; i < 4; ++i) {
    auto& button = Add(*screen, std::make_unique<TButton>(*manager), 4 + i * 22, 8);
    for (int layer = 0; layer < 3; ++layer) {
      auto image = std::make_unique<TImage>(*manager);
      image->SetTexture(Solid(20, 12, faces[layer]), 1.0f);
      // The selected layer is the one that takes the next child, so it has to be chosen before
      // AddChild.
      button.SelectLayer(layer);
      button.AddChild(std::move(image), true);
    }
    button.FitToChildren();
    // Ends the selection of a single layer, so that what follows applies to the button as a whole.
    button.SelectLayer(TLayeredWindow::kAllLayers);
    button.SetVisualState(TButton::State::kNormal);
    if (i == 1) button.SetVisualState(TButton::State::kPressed);
    if (i == 2) button.SetVisualState(TButton::State::kHover);
    if (i == 3) button.SetFlags(button.GetFlags() & ~static_cast<uint32_t>(kWindowEnabled));  // disabled: hidden
  }
  const Picture picture = Draw();
  // The buttons are 20 wide and start at 4, 26, 48 and 70, so each point lies 6 pixels inside its
  // button. The last one is disabled and leaves the background.
  EXPECT_EQ(picture.At(10, 12), faces[0]);
  EXPECT_EQ(picture.At(32, 12), faces[1]);
  EXPECT_EQ(picture.At(54, 12), faces[2]);
  EXPECT_EQ(picture.At(76, 12), kBackground);
  ExpectReference(picture, "button_states");
}

TEST_F(WindowPictures, ASlidersRailAndThumb) {
  auto& slider = Add(*screen, std::make_unique<TSlider>(*manager), 10, 4);
  // Only the length is given. The width comes from the images: the thumb is 12 wide and the 6 wide
  // rail sits in its middle, at x = 13 to 18.
  slider.SetSize(0, 56);
  slider.SetRailImages(Solid(6, 4, kRed), Solid(6, 4, kGreen), Solid(6, 4, kBlue));
  slider.SetThumbImages(Solid(12, 8, kWhite), nullptr);
  slider.SetValue(0.5f, true);
  auto& across = Add(*screen, std::make_unique<TSlider>(*manager), 30, 20);
  // Being wide and flat does not make a slider horizontal.
  across.SetSize(60, 0);
  ASSERT_FALSE(across.IsHorizontal());
  const Picture picture = Draw();
  EXPECT_EQ(picture.At(13, 5), kRed) << "the top piece";
  EXPECT_EQ(picture.At(13, 20), kGreen) << "the stretched middle";
  // The slider covers y = 4 to 59, with end pieces 4 high at 4 to 7 and 56 to 59. The green piece
  // is stretched over what lies between.
  EXPECT_EQ(picture.At(13, 58), kBlue) << "the bottom piece";
  // The thumb is 8 high and can travel 56 - 8 = 48. Half of that is 24, added to the slider's top
  // at 4, and another 4 reach the thumb's middle.
  EXPECT_EQ(picture.At(15, 4 + 24 + 4), kWhite) << "the thumb half way";
  ExpectReference(picture, "slider_rail_and_thumb");
}

TEST_F(WindowPictures, ATextEntryWithItsCursor) {
  windowHost.mNow = 500;  // the cursor's visible half of the blink
  // The same clock for the platform time and the window host, so the blink does not depend on when
  // the test runs.
  SetPlatformTimeSource([this] { return windowHost.mNow; });
  auto& dialog = *manager->PushModal(std::make_unique<TModalWindow>(*manager));
  auto& entry = Add(dialog, std::make_unique<TTextEdit>(*manager), 4, 8);
  ASSERT_TRUE(entry.CreateLayout("", 88, 24, 0, "__DEFAULT", 16, TColorF(1, 1, 1, 1)));
  entry.SetLabel("Ab");
  manager->SetFocus(&entry);
  windowHost.mNow = 1000;  // 500 ms into the blink: shown
  // Needed after moving the clock: it puts the cursor into the layout's text, where the next check
  // looks for its mark.
  entry.UpdateDisplay();
  EXPECT_NE(entry.GetLayout()->GetText().Find("<cursor>"), -1);
  // Text gets a wider tolerance than the flat colours of the other pictures.
  ExpectReference(Draw(), "text_entry_cursor", 8);
  // The time source captures this fixture and must not stay set once the fixture is gone.
  SetPlatformTimeSource(nullptr);
}

}  // namespace
