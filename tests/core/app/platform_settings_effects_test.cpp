#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/app/platform.h"
#include "core/render/renderer/renderer.h"
#include "core/render/texture/texture.h"
#include "core/render/texture/texture_context.h"
#include "host/window/memory/memory_window_backend.h"
#include "support/platform_test.h"

namespace {

// A platform on the memory window backend, embedded in a host window of the
// memory backend when asked, with its window made and its renderer started.
class PlatformSettingsEffectsTest : public test_support::PlatformTest {
 protected:
  void TearDown() override {
    mPlatform.reset();
    PlatformTest::TearDown();
  }

  void Start(bool embedded = false) {
    auto backend = std::make_unique<host::window::MemoryWindowBackend>();
    host::window::MemoryHostWindow& host = backend->CreateHostWindow();
    host.SetClientSize(960, 720);
    auto windows = std::make_unique<host::window::WindowSystem>(std::move(backend));
    TPlatformImpl::Options options;
    options.embedded = embedded;
    auto impl = std::make_unique<TPlatformImpl>(std::move(windows), options);
    if (embedded) {
      ASSERT_TRUE(impl->AttachHostWindow(host.NativeId()));
    }
    mPlatform = std::make_unique<TPlatform>(std::move(impl));
    mPlatform->Impl().CreateGameState();
    mPlatform->CreateMainWindow();
  }
  void OpenDisplay() {
    mPlatform->StartRenderer();
    mPlatform->SetDisplay(640, 480, false);
    ASSERT_TRUE(Display().IsDisplayReady());
  }
  TPlatformData& Display() { return mPlatform->GetRenderer()->Display(); }
  float Scale() {
    float scale = -1.0f;
    mPlatform->GetViewportScale(&scale);
    return scale;
  }
  // The device viewport that the renderer's viewport (10, 10, 110, 110) gives.
  TRect DeviceViewport() {
    mPlatform->GetRenderer()->SetViewport(TRect(10, 10, 110, 110));
    host::display::raster::Viewport v;
    Display().Context().GetDevice()->GetViewport(v);
    return TRect(static_cast<int32_t>(v.x), static_cast<int32_t>(v.y),
                 static_cast<int32_t>(v.x + v.width), static_cast<int32_t>(v.y + v.height));
  }
  // One empty render-target block.
  void DrawIntoATexture() {
    auto texture = TTexture::CreateRenderTarget(*mPlatform->Impl().TextureContext(), 16, 16, true);
    ASSERT_TRUE(texture);
    ASSERT_TRUE(mPlatform->GetRenderer()->BeginRenderTarget(texture, TRenderTargetMode::kOpaque));
    EXPECT_EQ(Scale(), 1.0f) << "drawing into a texture is never scaled";
    mPlatform->GetRenderer()->EndRenderTarget();
  }

  std::unique_ptr<TPlatform> mPlatform;
};

TEST_F(PlatformSettingsEffectsTest, WritesWithoutAPlatformOrADisplayOnlyStoreTheirValue) {
  TPlatform::SetConfig("vsync", "1");
  TPlatform::SetConfig("viewportscale", "2");
  EXPECT_EQ(TSettingsStore::Global().GetEffects(), nullptr);
  EXPECT_STREQ(TPlatform::GetConfig("viewportscale").CStr(), "2");

  Start();
  EXPECT_NE(TSettingsStore::Global().GetEffects(), nullptr);
  EXPECT_EQ(Scale(), 1.0f);
  EXPECT_FALSE(mPlatform->GetViewportScale(nullptr));
  TPlatform::SetConfig("vsync", "1");  // no renderer yet
  TPlatform::SetConfig("viewportscale", "3");
  OpenDisplay();
  EXPECT_FALSE(Display().Context().IsVSync()) << "the display does not read the store";
  EXPECT_EQ(Scale(), 1.0f);

  mPlatform.reset();
  EXPECT_EQ(TSettingsStore::Global().GetEffects(), nullptr);
  TPlatform::SetConfig("vsync", "1");
  TPlatform::SetConfig("viewportscale", "2");
}

TEST_F(PlatformSettingsEffectsTest, VSyncWritesReachTheDisplay) {
  Start();
  OpenDisplay();
  TPlatform::SetConfig("vsync", "1");
  EXPECT_TRUE(Display().Context().IsVSync());
  TPlatform::SetConfig("vsync", "0");
  EXPECT_FALSE(Display().Context().IsVSync());
}

// A written scale scales the device viewport; a texture block's end and a
// new display mode put the configured scale back. Text that is no scale
// changes nothing and is logged once per write.
TEST_F(PlatformSettingsEffectsTest, AWrittenViewportScaleHoldsUntilTheDisplayRestoresItsOwn) {
  Start();
  OpenDisplay();
  EXPECT_EQ(DeviceViewport(), TRect(10, 10, 110, 110));
  TPlatform::SetConfig("viewportscale", "2");
  EXPECT_EQ(Scale(), 2.0f);
  EXPECT_FALSE(mPlatform->GetViewportScale(nullptr)) << "not embedded";
  EXPECT_EQ(DeviceViewport(), TRect(20, 20, 220, 220));
  EXPECT_EQ(Display().Context().Placement().viewportScale, 1.0f);

  int logged = 0;
  for (const char* junk : {"", "abc", "0", "-1.5", "nan", "inf", "1e40"}) {
    TPlatform::SetConfig("viewportscale", junk);
    EXPECT_EQ(Scale(), 2.0f) << junk;
    EXPECT_EQ(LogCount("Setting viewportscale ignored"), ++logged) << junk;
  }
  EXPECT_EQ(DeviceViewport(), TRect(20, 20, 220, 220));

  DrawIntoATexture();
  EXPECT_EQ(Scale(), 1.0f);
  EXPECT_EQ(DeviceViewport(), TRect(10, 10, 110, 110));

  TPlatform::SetConfig("viewportscale", "1.5");
  EXPECT_EQ(Scale(), 1.5f);
  mPlatform->SetDisplay(640, 480, false);
  EXPECT_EQ(Scale(), 1.0f);
}

// Embedded in a host window 960 pixels wide, a 640-pixel display is shown
// at 1.5 times its size, and text scales with it.
TEST_F(PlatformSettingsEffectsTest, AnEmbeddedGameScalesToItsHostsWidth) {
  Start(true);
  OpenDisplay();
  EXPECT_TRUE(mPlatform->GetViewportScale(nullptr));
  EXPECT_EQ(Scale(), 1.5f);
  EXPECT_TRUE(Display().Context().Placement().embedded);
  EXPECT_EQ(DeviceViewport(), TRect(15, 15, 165, 165));
  TPlatform::SetConfig("viewportscale", "2");
  EXPECT_EQ(Scale(), 2.0f);
  DrawIntoATexture();
  EXPECT_EQ(Scale(), 1.5f) << "the configured scale is the host's ratio";
}

}  // namespace
