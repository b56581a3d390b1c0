/*
 * Drives a TRenderer over the display fixture and checks the order of its drawing blocks, what it
 * presents, where a quad lands, its frame rate and its viewport stack. SetUp builds the renderer
 * from the fixture's system and windows and gives it the game window. A test that draws must call
 * Open next, since the display mode is set only there. Results come back through mPresenter's last
 * frame, the log lines or the renderer's own getters.
 */
#include "core/render/renderer/renderer.h"

#include <functional>

#include "../display/display_fixture.h"
#include "../display/recording_display_host.h"

namespace {

class TRendererTest : public DisplayFixture {
 protected:
  void SetUp() override {
    DisplayFixture::SetUp();
    renderer = std::make_unique<TRenderer>(*mSystem, *mWindows, host, settings);
    renderer->Display().SetGameWindow(mWindow);
  }
  // A failed ASSERT here returns from Open only; the calling test records the failure and carries
  // on.
  void Open() {
    renderer->Display().SetDisplay(640, 480, false, false, false, false);
    ASSERT_TRUE(renderer->Display().IsDisplayReady());
  }

  // The renderer is constructed with host and settings, so both are declared before it: members
  // are destroyed in reverse order, and the renderer goes first.
  RecordingHost host;
  TSettingsStore settings;
  std::unique_ptr<TRenderer> renderer;
};

TEST_F(TRendererTest, BlocksOutOfOrderAreRefusedWithTheirLogLines) {
  Open();
  // The steps share one renderer, so each depends on the state left by those before it. EndDraw
  // runs while the 2-D block is still open, which is what makes the following End2d late.
  struct Step {
    const char* label;
    std::function<bool(TRenderer&)> call;
    bool result;
    // Null where the step succeeds without a message to look for.
    const char* line;
  } steps[] = {
      {"2-D outside a frame", [](TRenderer& r) { return r.Begin2d(); }, false,
       "ERROR: Calling Begin2d outside of a BeginDraw or BeginRenderTarget block!"},
      {"3-D outside a frame", [](TRenderer& r) { return r.Begin3d(); }, false,
       "ERROR: Calling Begin3d outside of a BeginDraw or BeginRenderTarget block!"},
      {"frame", [](TRenderer& r) { return r.BeginDraw(false); }, true, nullptr},
      {"2-D", [](TRenderer& r) { return r.Begin2d(); }, true, nullptr},
      {"2-D twice", [](TRenderer& r) { return r.Begin2d(); }, false, "Begin2d called when already in Begin2d state"},
      {"3-D inside 2-D", [](TRenderer& r) { return r.Begin3d(); }, false,
       "Begin3d called when already in Begin2d state"},
      {"end of the frame", [](TRenderer& r) { r.EndDraw(true); return true; }, true, nullptr},
      {"late end of 2-D", [](TRenderer& r) { r.End2d(); return !r.IsIn2d(); }, true,
       "ERROR: Calling End2d after EndDraw or EndRenderTarget!"},
      {"end of 3-D outside one", [](TRenderer& r) { r.End3d(); return true; }, true,
       "End3d called when not in Begin3d state"},
  };
  for (const Step& step : steps) {
    EXPECT_EQ(step.call(*renderer), step.result) << step.label;
    if (step.line) {
      EXPECT_TRUE(Logged(step.line)) << step.label;
    }
  }
  EXPECT_FALSE(renderer->IsDrawing());
}

TEST_F(TRendererTest, AFramePresentsTheBackBuffer) {
  Open();
  ASSERT_TRUE(renderer->BeginDraw(false));
  renderer->Display().Context().GetBackBuffer()->ColorFill(nullptr, 0x00123456u);
  // Counted just before EndDraw, so that the increase can come only from presenting this frame.
  const size_t before = mPresenter->FramesShown();
  renderer->EndDraw(true);
  EXPECT_GT(mPresenter->FramesShown(), before);
  EXPECT_EQ(mPresenter->LastFrame().At(320, 240) & 0xFFFFFFu, 0x123456u);

  // No display (or a broken one): the frame is skipped.
  renderer->Display().MarkDirectXBroken();
  EXPECT_FALSE(renderer->BeginDraw(false));
}

TEST_F(TRendererTest, A2dQuadLandsOnItsPixels) {
  Open();
  TColoredVertex quad[4];
  TVec2 corners[4] = {{0, 0}, {4, 0}, {4, 3}, {0, 3}};
  const TVec2 texture[2] = {{0, 0}, {1, 1}};
  const float green[3] = {0, 1, 0};
  // With the identity matrix and the position (10, 20), the 4 x 3 corners cover x 10 to 13 and y
  // 20 to 22.
  TVertexSet::BuildTexturedQuad(TVec2(10, 20), quad, corners, texture, TMatrix3(1, 0, 0, 0, 1, 0, 0, 0, 1), 1.0f,
                                green);
  const TVertexSet set = TVertexSet::CreateFormat2(quad, 4);
  using host::display::raster::PrimitiveType;

  ASSERT_TRUE(renderer->BeginDraw(false));
  renderer->Display().Context().GetBackBuffer()->ColorFill(nullptr, 0);
  renderer->DrawVertices(PrimitiveType::TRIANGLEFAN, set);
  EXPECT_TRUE(Logged("DrawVertices called when not in Begin2d or Begin3d state"));
  ASSERT_TRUE(renderer->Begin2d());
  renderer->DrawVertices(PrimitiveType::TRIANGLEFAN, set);
  renderer->End2d();
  renderer->EndDraw(true);
  const auto frame = mPresenter->LastFrame();
  EXPECT_EQ(frame.At(10, 20) & 0xFFFFFF, 0x00FF00u);
  EXPECT_EQ(frame.At(13, 22) & 0xFFFFFF, 0x00FF00u);
  // Right and bottom edges are exclusive: 10 + 4 = 14 is the first clear column and 20 + 3 = 23
  // the first clear row.
  EXPECT_EQ(frame.At(14, 22) & 0xFFFFFF, 0u);
  EXPECT_EQ(frame.At(13, 23) & 0xFFFFFF, 0u);
  EXPECT_EQ(frame.At(9, 20) & 0xFFFFFF, 0u);
}

TEST_F(TRendererTest, FrameRateIsMeasuredEvery15Frames) {
  Open();
  for (int frame = 0; frame < 15; ++frame) {
    // The clock moves before each frame, so the fifteenth frame begins 14 * 16 = 224 ms after the
    // first, and the rate is 15000 / 224, about 66.96.
    host.now += 16;
    renderer->BeginDraw(false);
    renderer->EndDraw(false);
  }
  // Fifteen frames span fourteen intervals of 16 ms.
  EXPECT_FLOAT_EQ(renderer->Fps(), 15000.0f / (14 * 16));
}

TEST_F(TRendererTest, TheViewportStackNeverPopsItsLastEntry) {
  EXPECT_EQ(renderer->GetViewport(), TRect());
  renderer->SetViewport(TRect(0, 0, 800, 600));
  EXPECT_EQ(renderer->GetViewport(), TRect(0, 0, 800, 600));
  // The first pop removes the pushed rectangle; the second finds only the entry that SetViewport
  // replaced and must leave it.
  renderer->PushViewport(TRect(10, 10, 20, 20));
  renderer->PopViewport();
  renderer->PopViewport();
  EXPECT_EQ(renderer->GetViewport(), TRect(0, 0, 800, 600));
}

}  // namespace
