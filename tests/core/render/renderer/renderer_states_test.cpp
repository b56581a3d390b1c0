/*
 * Checks what the renderer's calls leave behind on the memory device: blend and stage states,
 * projection, lights, viewports, fills, index lists and selected textures. Most tests open a
 * renderer, make a few calls and then read the device's state, its call counts, the log or the
 * back buffer. The fault plan serves two ends: it makes a device call fail, and it counts calls,
 * which shows whether a request was stopped before the device. States persist between calls on one
 * renderer, so the order of steps inside a test matters.
 */
#include <cmath>

#include "core/platform/settings/settings_keys.h"
#include "core/render/texture/texture.h"
#include "core/render/texture/texture_context.h"
#include "host/display/caps.h"
#include "renderer_fixture.h"

namespace {

using host::display::DeviceCall;
using host::display::raster::Blend;
using host::display::raster::PrimitiveType;
using host::display::raster::RenderState;
using host::display::raster::TextureOp;
using host::display::raster::TextureStageState;
namespace arg = host::display::raster::texture_arg;

class RendererStates : public RendererFixture {};

// The device reports its states as plain 32-bit numbers, so the enum values are cast for
// comparison.
uint32_t B(Blend b) { return static_cast<uint32_t>(b); }
uint32_t Op(TextureOp op) { return static_cast<uint32_t>(op); }

TEST_F(RendererStates, BlendModesSetTheirFactorsAndStageStates) {
  OpenRenderer();
  // The table below holds with both hints switched on.
  renderer->SetRenderHint("new_subtractive", "1");
  renderer->SetRenderHint("new_render_blend", "1");
  struct Case {
    int32_t mode;
    uint32_t src, dst, blending;
    uint32_t alphaArg, alphaOp;
  } cases[] = {
      {0, B(Blend::SRCALPHA), B(Blend::INVSRCALPHA), 1, arg::kTexture, Op(TextureOp::MODULATE)},
      {2, B(Blend::SRCALPHA), B(Blend::ONE), 1, arg::kTexture, Op(TextureOp::MODULATE)},
      {3, B(Blend::ZERO), B(Blend::INVSRCCOLOR), 1, arg::kTFactor, Op(TextureOp::SELECTARG1)},
      {4, B(Blend::ZERO), B(Blend::SRCCOLOR), 1, arg::kTexture, Op(TextureOp::MODULATE)},
      // Opaque sets only the switch: the factors stay those of mode 4.
      {1, B(Blend::ZERO), B(Blend::SRCCOLOR), 0, arg::kTFactor, Op(TextureOp::SELECTARG1)},
      // An unknown mode sets no blend state and modulates alpha.
      {7, B(Blend::ZERO), B(Blend::SRCCOLOR), 0, arg::kTexture, Op(TextureOp::MODULATE)},
  };
  // The rows build on each other in one renderer. Modes 1 and 7 leave the factors alone, so they
  // still show ZERO and SRCCOLOR from mode 4, and mode 7 finds blending off because mode 1
  // switched it off. Reordering the rows changes the expected values.
  for (const Case& c : cases) {
    renderer->SetBlendMode(static_cast<TBlendMode>(c.mode));
    EXPECT_EQ(RenderState(RenderState::SRCBLEND), c.src) << c.mode;
    EXPECT_EQ(RenderState(RenderState::DESTBLEND), c.dst) << c.mode;
    EXPECT_EQ(RenderState(RenderState::ALPHABLENDENABLE), c.blending) << c.mode;
    EXPECT_EQ(StageState(TextureStageState::ALPHAARG1), c.alphaArg) << c.mode;
    EXPECT_EQ(StageState(TextureStageState::ALPHAOP), c.alphaOp) << c.mode;
    EXPECT_EQ(StageState(TextureStageState::COLOROP), Op(TextureOp::MODULATE)) << c.mode;
    EXPECT_EQ(RenderState(RenderState::TEXTUREFACTOR), 0xFFFFFFFFu) << c.mode;
  }
  // The renderer remembers the unknown mode as given, although no blend state was set for it.
  EXPECT_EQ(renderer->Display().GetBlendMode(), static_cast<TBlendMode>(7));
}

TEST_F(RendererStates, FiltersAddressingCullingAndHints) {
  OpenRenderer();
  renderer->SetTextureFilter(TTextureFilter::kPoint);
  EXPECT_EQ(StageState(TextureStageState::MINFILTER), 1u);
  EXPECT_EQ(StageState(TextureStageState::MIPFILTER), 2u);
  renderer->SetTextureFilter(static_cast<TTextureFilter>(2));
  // The value left by kPoint is still there.
  EXPECT_EQ(StageState(TextureStageState::MAGFILTER), 1u) << "an unknown filter changes nothing";

  renderer->Display().SetTextureAddressMode(TAddressMode::kMirror, static_cast<TAddressMode>(9));
  EXPECT_EQ(StageState(TextureStageState::ADDRESSU), 2u);
  EXPECT_EQ(StageState(TextureStageState::ADDRESSV), 3u) << "anything else clamps";
  renderer->SetCullMode(static_cast<TCullMode>(0));
  EXPECT_EQ(RenderState(RenderState::CULLMODE), 1u);
  renderer->SetCullMode(TCullMode::kClockwise);
  EXPECT_EQ(RenderState(RenderState::CULLMODE), 2u);
  renderer->SetAmbientLight(TColorF(1.0f, 0.5f, 0.0f, 1.0f));
  // Packed with alpha first: 1.0 gives FF, and 0.5 gives 127.5, cut to 7F.
  EXPECT_EQ(RenderState(RenderState::AMBIENT), 0xFFFF7F00u);

  renderer->SetRenderHint("new_render_blend", "1");
  renderer->SetRenderHint("texture_rectangle", "1");
  EXPECT_EQ(renderer->GetRenderHint("new_render_blend"), TString("")) << "never read back";
  EXPECT_EQ(renderer->GetRenderHint("new_subtractive"), TString("0"));
  // The hint reads back as a plain on or off, while the device state keeps the number 2.
  renderer->SetRenderHint("antialias", "2");
  EXPECT_EQ(renderer->GetRenderHint("antialias"), TString("1"));
  EXPECT_EQ(RenderState(RenderState::ANTIALIAS), 2u);
  EXPECT_EQ(renderer->GetRenderHint("16bitmode"), TString("0"));
  // The reported shortage of video memory is what turns this hint on; nothing in the test sets it.
  renderer->Display().ReportOutOfVideoMemory();
  EXPECT_EQ(renderer->GetRenderHint("16bitmode"), TString("1"));
}

TEST_F(RendererStates, TheProjectionFollowsTheVisiblePartOfTheScreen) {
  OpenRenderer(800, 600);
  const float quarterPi = 0.78539816f;
  renderer->SetProjection(0.1f, 1000.0f, quarterPi, 0.0f);
  TMatrix4 whole;
  renderer->GetProjectionTransform(whole);
  // With 0 as the last argument the ratio comes from the screen: 600 / 800 = 0.75.
  EXPECT_TRUE(TMatrix4::IsEqual(whole, TMatrix4::Perspective(0.1f, 1000.0f, quarterPi, 0.75f)));

  renderer->SetViewport(TRect(0, 0, 800, 300));
  renderer->SetProjection(0.1f, 1000.0f, quarterPi, 0.0f);
  TMatrix4 half;
  renderer->GetProjectionTransform(half);
  // Half the height is visible, so the tangent of the half angle is halved, not the angle itself.
  // Halving the angle would change the size of things on the screen.
  const float fov = 2.0f * std::atan(std::tan(quarterPi / 2) * 0.5f);
  EXPECT_TRUE(TMatrix4::IsEqual(half, TMatrix4::Perspective(0.1f, 1000.0f, fov, 0.375f, TVec2(0.0f, -0.5f))));
}

TEST_F(RendererStates, LightsAreEnabledSetOrTakenBackWhenRefused) {
  OpenRenderer();
  TLightDesc light;
  light.type = static_cast<int32_t>(TLightType::kPointSource);
  light.diffuse = TColorF(1, 1, 1, 1);
  light.range = 10.0f;
  renderer->SetLight(2, &light);
  EXPECT_TRUE(Device().IsLightEnabled(2));
  // A null description switches the light off.
  renderer->SetLight(2, nullptr);
  EXPECT_FALSE(Device().IsLightEnabled(2));

  light.type = 5;  // no such kind: the device refuses it and the light goes off again
  renderer->SetLight(3, &light);
  EXPECT_FALSE(Device().IsLightEnabled(3));
  // Two calls for three uses: the null description did not reach SetLight, while the unknown kind
  // did and was refused there.
  EXPECT_EQ(mSystem->Faults().CallCount(DeviceCall::SetLight), 2u);
  // 0x80070057 is the code of E_INVALIDARG.
  EXPECT_NE(ReadLog().find("DX Error:  (0x80070057)"), std::string::npos);
}

TEST_F(RendererStates, DeviceViewportsAreClampedAndRefusedOnesKeepTheScreen) {
  OpenRenderer(800, 600);
  auto& display = renderer->Display();
  // The rectangle sticks out on all four sides and is cut to 0..800 by 0..600 before the device
  // sees it, so the call succeeds.
  ASSERT_EQ(display.ApplyViewport(TRect(-10, -10, 900, 700), TRect(0, 0, 800, 600)), host::display::Result::DD_OK);
  host::display::raster::Viewport viewport;
  Device().GetViewport(viewport);
  EXPECT_EQ(viewport.x, 0u);
  EXPECT_EQ(viewport.width, 800u);
  EXPECT_EQ(viewport.height, 600u);

  // An accepted rectangle comes first, so there is a known one to fall back to when the next is
  // refused.
  renderer->SetDeviceViewport(TRect(100, 50, 700, 550));
  mSystem->Faults().Inject(DeviceCall::SetViewport, host::display::Result::E_INVALIDARG);
  renderer->SetDeviceViewport(TRect(1, 2, 3, 4));
  EXPECT_TRUE(Logged("Bad viewport: 1, 2, 3, 4"));
  TRect screen;
  renderer->GetScreenRect(screen);
  // The refused rectangle must not be recorded, or the renderer's screen and the device's viewport
  // would disagree.
  EXPECT_EQ(screen, TRect(100, 50, 700, 550));

  renderer->PushDisplayViewport(TRect(0, 0, 256, 128));
  renderer->GetScreenRect(screen);
  EXPECT_EQ(screen, TRect(0, 0, 256, 128));
  // The first pop brings back the rectangle from before the push; the second finds nothing left to
  // pop.
  renderer->PopDisplayViewport();
  renderer->PopDisplayViewport();  // more pops than pushes change nothing
  renderer->GetScreenRect(screen);
  EXPECT_EQ(screen, TRect(100, 50, 700, 550));
}

// A clip that leaves nothing of the screen (a list's row slid out of the
// list's window) draws nothing and asks the device for no viewport, so
// nothing is logged; the clip under it draws again once it is popped. A
// screen rectangle a caller sets and the device refuses is still logged.
TEST_F(RendererStates, AClipThatLeavesNothingDrawsNothingAndSaysNothing) {
  OpenRenderer(64, 64);
  // The square from 42 to 50 lies inside the clip of 40 to 60, so the empty clips pushed on top
  // are what keeps it from being drawn.
  TColoredVertex fan[4] = {{42, 42, 0.1f, 0.5f, 0xFFFF0000u, 0, 0, 0},
                           {50, 42, 0.1f, 0.5f, 0xFFFF0000u, 0, 0, 0},
                           {50, 50, 0.1f, 0.5f, 0xFFFF0000u, 0, 0, 0},
                           {42, 50, 0.1f, 0.5f, 0xFFFF0000u, 0, 0, 0}};
  const float quarterPi = 0.78539816f;
  ASSERT_TRUE(renderer->BeginDraw(false));
  renderer->Display().Context().GetBackBuffer()->ColorFill(nullptr, 0);
  renderer->PushViewport(TRect(40, 40, 60, 60));
  TMatrix4 before;
  renderer->GetProjectionTransform(before);
  // Three ways of being empty: right and bottom before left and top, no width, and no size at all.
  for (const TRect& nothing : {TRect(40, 40, 20, 20), TRect(40, 40, 40, 60), TRect(0, 0, 0, 0)}) {
    renderer->PushViewport(nothing);
    ASSERT_TRUE(renderer->Begin2d());
    renderer->DrawVertices(PrimitiveType::TRIANGLEFAN, TVertexSet::CreateFormat2(fan, 4));
    renderer->End2d();
    // A projection for an empty area would divide by a zero size, so the call has to leave the
    // matrix as it was.
    renderer->SetProjection(0.1f, 1000.0f, quarterPi, 0.0f);
    renderer->PopViewport();
  }
  TMatrix4 after;
  renderer->GetProjectionTransform(after);
  EXPECT_TRUE(TMatrix4::IsEqual(after, before)) << "no projection of nothing";
  // The draws are dropped before the device is asked, not merely clipped away by it.
  EXPECT_EQ(mSystem->Faults().CallCount(DeviceCall::DrawPrimitive), 0u);
  EXPECT_EQ(BackPixel(45, 45) & 0xFFFFFF, 0u);
  ASSERT_TRUE(renderer->Begin2d());
  renderer->DrawVertices(PrimitiveType::TRIANGLEFAN, TVertexSet::CreateFormat2(fan, 4));
  renderer->End2d();
  renderer->PopViewport();
  renderer->EndDraw(false);
  EXPECT_EQ(BackPixel(45, 45) & 0xFFFFFF, 0xFF0000u) << "the clip under it draws";
  EXPECT_EQ(ReadLog().find("DX Error"), std::string::npos) << ReadLog();

  // Unlike a pushed clip, a rectangle set directly goes to the device even when empty, and the
  // refusal is logged.
  renderer->SetDeviceViewport(TRect(5, 5, 5, 5));
  EXPECT_TRUE(Logged("Bad viewport: 5, 5, 5, 5")) << ReadLog();
  EXPECT_NE(ReadLog().find("DX Error:  (0x80070057), File dxviewports"), std::string::npos)
      << ReadLog();
}

TEST_F(RendererStates, FillsAreCutToTheScreenRectangle) {
  OpenRenderer(1024, 768);
  renderer->SetDeviceViewport(TRect(100, 50, 900, 650));
  renderer->Display().Context().GetBackBuffer()->ColorFill(nullptr, 0);
  const TColorF white(1, 1, 1, 1);
  // Fill coordinates count from the corner of the screen rectangle, so (0, 0) lands on back-buffer
  // pixel (100, 50).
  renderer->FillRect(TRect(0, 0, 10, 10), white);
  // Starts at (890, 640) and is cut at (900, 650), which leaves 10 x 10 pixels.
  renderer->FillRect(TRect(790, 590, 900, 700), white);
  renderer->FillRect(TRect(-500, -500, -400, -400), white);
  renderer->FillRect(TRect(10, 10, 5, 20), white);  // left beyond right: nothing
  // Adding the screen's left edge of 100 goes beyond 32 bits. The fill must come to nothing and
  // not wrap round into the picture.
  renderer->FillRect(TRect(INT32_MAX - 1, 0, INT32_MAX, 10), white);
  const auto pixels = renderer->Display().Context().GetBackBuffer()->ReadArgb();
  uint32_t lit = 0;
  for (uint32_t p : pixels) lit += (p & 0xFFFFFF) != 0;
  // The first two fills light 100 pixels each; the other three must add none.
  EXPECT_EQ(lit, 100u + 100u);
  EXPECT_EQ(BackPixel(100, 50) & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_EQ(BackPixel(109, 59) & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_EQ(BackPixel(890, 640) & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_EQ(BackPixel(899, 649) & 0xFFFFFF, 0xFFFFFFu);

  // A fill of a surface writes the colour in its own format.
  TRenderTargetImage target;
  renderer->Display().Context().GetDirectDraw()->CreateSurface(
      {8, 8, host::display::PixelFormat::kA8R8G8B8, host::display::surface_caps::kTexture}, target.surface);
  target.width = target.height = 4;  // the image in a padded surface
  renderer->FillRect(TRect(-2, -2, 10, 10), TColorF(0.5f, 0.25f, 0.0f, 1.0f), target);
  // Rows are 8 pixels apart because the surface is 8 wide, though the image is 4. The colour is
  // cut, not rounded: 0.5 gives 7F, and 0.25 gives 63.75 and so 3F.
  EXPECT_EQ(target.surface->ReadArgb()[3 * 8 + 3], 0xFF7F3F00u);
  EXPECT_EQ(target.surface->ReadArgb()[4 * 8 + 4], 0u) << "outside the image";
}

TEST_F(RendererStates, AFillInsideA3dBlockDrawsAnOpaqueQuadAndReopensTheBlock) {
  OpenRenderer(64, 64);
  ASSERT_TRUE(renderer->BeginDraw(false));
  renderer->Display().Context().GetBackBuffer()->ColorFill(nullptr, 0);
  ASSERT_TRUE(renderer->Begin3d());
  // The alpha of 0.25 has no effect here: the pixels come out as full blue, where blending over
  // black would have left about a quarter of it.
  renderer->FillRect(TRect(4, 4, 8, 8), TColorF(0, 0, 1, 0.25f));
  EXPECT_TRUE(renderer->IsIn3d());
  EXPECT_FALSE(renderer->IsIn2d());
  // The fill is drawn as a 2-D quad, so the depth test has to be switched on again for the rest of
  // the 3-D block.
  EXPECT_EQ(RenderState(RenderState::ZENABLE), 1u) << "the 3-D states are back";
  renderer->End3d();
  renderer->EndDraw(false);
  EXPECT_EQ(BackPixel(4, 4) & 0xFFFFFF, 0x0000FFu);
  EXPECT_EQ(BackPixel(7, 7) & 0xFFFFFF, 0x0000FFu);
  EXPECT_EQ(BackPixel(8, 8) & 0xFFFFFF, 0u);
}

TEST_F(RendererStates, PlainListsGoThroughAGrowingSequentialIndexList) {
  OpenRenderer(64, 64);
  // With this setting on, plain vertex lists are sent with an index list 0, 1, 2 and so on, so
  // DrawPrimitive is not used.
  settings.SetConfig(kSettingBrokenIndexedVerts, "1");
  // The points all sit on (1, 1), outside the fan, so they cannot disturb the pixels checked at
  // the end.
  std::vector<TColoredVertex> vertices(40000, TColoredVertex{1, 1, 0.1f, 0.5f, 0xFFFF0000u, 0, 0, 0});
  TColoredVertex fan[4] = {{2, 2, 0.1f, 0.5f, 0xFFFF0000u, 0, 0, 0}, {10, 2, 0.1f, 0.5f, 0xFFFF0000u, 0, 0, 0},
                           {10, 10, 0.1f, 0.5f, 0xFFFF0000u, 0, 0, 0}, {2, 10, 0.1f, 0.5f, 0xFFFF0000u, 0, 0, 0}};
  ASSERT_TRUE(renderer->BeginDraw(false));
  renderer->Display().Context().GetBackBuffer()->ColorFill(nullptr, 0);
  ASSERT_TRUE(renderer->Begin2d());
  renderer->DrawVertices(PrimitiveType::TRIANGLEFAN, TVertexSet::CreateFormat2(fan, 4));
  EXPECT_EQ(renderer->Display().SequentialIndices().size(), 4u);
  renderer->DrawVertices(PrimitiveType::POINTLIST, TVertexSet::CreateFormat2(vertices.data(), 100));
  // 100 vertices need more than the 4 entries present, and the size fits doubling from there: 4,
  // 8, up to 128.
  EXPECT_EQ(renderer->Display().SequentialIndices().size(), 128u);
  renderer->DrawVertices(PrimitiveType::POINTLIST, TVertexSet::CreateFormat2(vertices.data(), 40000));
  // Doubling beyond 32768 would give 65536, so the list stops at 65535, which is still enough for
  // the 40000 vertices.
  EXPECT_EQ(renderer->Display().SequentialIndices().size(), 65535u);
  // An index above 32767 also shows that entries are held unsigned.
  EXPECT_EQ(renderer->Display().SequentialIndices()[40000], 40000);
  EXPECT_EQ(mSystem->Faults().CallCount(DeviceCall::DrawPrimitive), 0u);
  EXPECT_EQ(mSystem->Faults().CallCount(DeviceCall::DrawIndexedPrimitive), 3u);
  renderer->End2d();
  renderer->EndDraw(false);
  EXPECT_EQ(BackPixel(2, 2) & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(BackPixel(9, 9) & 0xFFFFFF, 0xFF0000u);
  // Right and bottom edges are left out: the fan reaches to 10, and 9 is its last pixel.
  EXPECT_EQ(BackPixel(10, 10) & 0xFFFFFF, 0u);
}

TEST_F(RendererStates, AnExpandingDeviceDrawsIndexedListsAsPlainOnes) {
  auto config = DefaultMachine();
  // Nothing but the adapter's description differs from the default machine, so the description is
  // what selects the expansion.
  config.adapters[0].identifier.description = "SiS Mirage 3 Graphics";
  // The machine has to be reopened before the renderer is made, because the renderer is built on
  // the system that is there at that moment.
  Open(config);
  OpenRenderer(64, 64);
  TColoredVertex quad[4] = {{2, 2, 0.1f, 0.5f, 0xFF00FF00u, 0, 0, 0}, {10, 2, 0.1f, 0.5f, 0xFF00FF00u, 0, 0, 0},
                            {10, 10, 0.1f, 0.5f, 0xFF00FF00u, 0, 0, 0}, {2, 10, 0.1f, 0.5f, 0xFF00FF00u, 0, 0, 0}};
  const uint16_t indices[] = {0, 1, 2, 0, 2, 3};
  // Index 9 points beyond the four vertices. Expansion copies a vertex for each index, so it would
  // read outside the set if this were let through.
  const uint16_t beyond[] = {0, 1, 9};
  ASSERT_TRUE(renderer->BeginDraw(false));
  renderer->Display().Context().GetBackBuffer()->ColorFill(nullptr, 0);
  ASSERT_TRUE(renderer->Begin2d());
  renderer->DrawIndexedVertices(PrimitiveType::TRIANGLELIST, TVertexSet::CreateFormat2(quad, 4), indices, 6);
  renderer->DrawIndexedVertices(PrimitiveType::TRIANGLELIST, TVertexSet::CreateFormat2(quad, 4), beyond, 3);
  renderer->End2d();
  renderer->EndDraw(false);
  EXPECT_EQ(mSystem->Faults().CallCount(DeviceCall::DrawPrimitive), 1u) << "the index beyond the set is refused";
  EXPECT_EQ(mSystem->Faults().CallCount(DeviceCall::DrawIndexedPrimitive), 0u);
  // The pixel lies below the diagonal from (2, 2) to (10, 10), so it belongs to the second
  // triangle and shows that indices 0, 2, 3 were followed.
  EXPECT_EQ(BackPixel(5, 8) & 0xFFFFFF, 0x00FF00u);
}

}  // namespace

namespace {

TEST_F(RendererStates, NumbersTheDeviceCannotUseAreRefusedWithALogLine) {
  OpenRenderer(64, 64);
  TMatrix4 broken;
  broken.SetIdentity();
  // One NaN in an otherwise good matrix is enough for the whole matrix to be refused.
  broken.m[3][0] = std::nanf("");
  renderer->SetViewTransform(broken);
  EXPECT_NE(ReadLog().find("DX Error:  (0x80070057)"), std::string::npos);
  TMatrix4 view;
  renderer->GetViewTransform(view);
  EXPECT_FALSE(std::isnan(view.m[3][0])) << "the device keeps its last good matrix";

  // An empty visible area gives no usable projection; the device keeps the
  // one it had.
  TMatrix4 before;
  renderer->GetProjectionTransform(before);
  // Left equals right and top equals bottom, so there is no area from which a ratio or an angle
  // could be taken.
  renderer->SetViewport(TRect(10, 10, 10, 10));
  renderer->SetProjection(0.1f, 1000.0f, 0.78539816f, 0.0f);
  TMatrix4 after;
  renderer->GetProjectionTransform(after);
  EXPECT_TRUE(TMatrix4::IsEqual(before, after));
}

// Ending a 2-D block deselects the texture in the renderer and on the
// device, also when the block is ended late, after its frame.
TEST_F(RendererStates, EndingA2dBlockDeselectsTheTexture) {
  OpenRenderer(64, 64);
  auto context = TTextureContext::Create(*renderer, settings, nullptr);
  auto texture = TTexture::CreateRenderTarget(*context, 16, 16, false);
  ASSERT_TRUE(texture);
  // The two passes swap the closing order: the block ends inside its frame first, then after it.
  // Each pass selects the texture anew, since the pass before has deselected it.
  for (bool late : {false, true}) {
    SCOPED_TRACE(late);
    ASSERT_TRUE(renderer->BeginDraw(false));
    ASSERT_TRUE(renderer->Begin2d());
    renderer->SetTexture(texture);
    ASSERT_EQ(renderer->GetTexture(), texture);
    ASSERT_NE(Device().GetTexture(0), nullptr);
    if (late) renderer->EndDraw(false);
    renderer->End2d();
    if (!late) renderer->EndDraw(false);
    EXPECT_EQ(renderer->GetTexture(), nullptr);
    // The device is checked as well as the renderer, because a surface still selected there would
    // go on being used by the next draw.
    EXPECT_EQ(Device().GetTexture(0), nullptr);
  }
  context.reset();
}

}  // namespace
