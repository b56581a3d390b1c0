/*
 * Draws small scenes through a DeviceFixture and checks the pixels read back, either against
 * values worked out by hand or against a second rendering that ought to match it. The second
 * rendering differs in one respect that must not show: the general pipeline instead of a shortcut,
 * four threads instead of one, or two listed triangles instead of a fan. A scene goes from states
 * and textures to BeginScene, the draws and EndScene, and then to a pixel read, which finds queued
 * draws finished. The last tests leave the device out and hold the texture sampler and the span
 * blend against their scalar counterparts on pseudo-random input with fixed seeds.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "device_fixture.h"
#include "host/display/raster/d3dx.h"

namespace host::display {
namespace {

using raster::PrimitiveType;
using raster::RenderState;
using raster::TextureStageState;
using raster::TextureOp;
using raster::Blend;
namespace arg = raster::texture_arg;

// Texture stage states take a plain uint32_t, while TextureOp needs a cast to become one; this
// keeps the casts out of the tests.
uint32_t Op(TextureOp op) { return static_cast<uint32_t>(op); }

// The near quad is drawn first, so that simply painting in order would leave the far one on top;
// red at (5, 5) can come only from the depth test.
TEST(RasterPipeline, DepthTestKeepsTheNearerSurface) {
  DeviceFixture f;
  f.PlainStates();
  f.device->SetRenderState(RenderState::ZENABLE, 1);
  // Depth starts at 1.0, farther than every z used below, so the first quad to reach a pixel
  // passes.
  ASSERT_EQ(f.device->Clear({}, clear_flags::kTarget | clear_flags::kZBuffer, 0xFF000000u, 1.0f, 0), Result::DD_OK);
  f.device->BeginScene();
  // The quads overlap from 4 to 8 in both directions: (5, 5) lies in both, (10, 10) in the far one
  // alone.
  auto near = DeviceFixture::Quad(0, 0, 8, 8, 0xFFFF0000u);
  auto far = DeviceFixture::Quad(4, 4, 12, 12, 0xFF00FF00u);
  for (auto& v : near) v.z = 0.25f;
  for (auto& v : far) v.z = 0.75f;
  f.DrawTL(PrimitiveType::TRIANGLEFAN, near);
  f.DrawTL(PrimitiveType::TRIANGLEFAN, far);
  EXPECT_EQ(f.Pixel(5, 5), 0xFFFF0000u);  // the far quad is hidden here
  EXPECT_EQ(f.Pixel(10, 10), 0xFF00FF00u);
  // Without depth writes a nearer quad draws but leaves the depth as it was.
  f.device->SetRenderState(RenderState::ZWRITEENABLE, 0);
  // At z 0.5 this passes against the far quad's 0.75 and turns (10, 10) blue, but with depth
  // writes off the buffer keeps 0.75 there.
  auto nearer = DeviceFixture::Quad(9, 9, 11, 11, 0xFF0000FFu);
  for (auto& v : nearer) v.z = 0.5f;
  f.DrawTL(PrimitiveType::TRIANGLEFAN, nearer);
  EXPECT_EQ(f.Pixel(10, 10), 0xFF0000FFu);
  f.device->SetRenderState(RenderState::ZWRITEENABLE, 1);
  // A z between 0.5 and 0.75 tells the two outcomes apart: had the blue quad stored its 0.5, this
  // white one would be hidden.
  auto between = DeviceFixture::Quad(9, 9, 11, 11, 0xFFFFFFFFu);
  for (auto& v : between) v.z = 0.6f;
  f.DrawTL(PrimitiveType::TRIANGLEFAN, between);
  EXPECT_EQ(f.Pixel(10, 10), 0xFFFFFFFFu);  // 0.6 < 0.75: the depth still holds the far quad
  f.device->EndScene();
}

// A pixel that fails the alpha test must leave the depth buffer alone as well as the colour. A
// nearer quad of alpha 0 goes first, and an opaque one behind it has to show in full.
TEST(RasterPipeline, AlphaTestSkipsColourAndDepth) {
  DeviceFixture f;
  f.PlainStates();
  f.device->SetRenderState(RenderState::ZENABLE, 1);
  f.device->SetRenderState(RenderState::ALPHATESTENABLE, 1);
  // With GREATEREQUAL and a reference of 1, alpha 0 fails and any other alpha passes.
  f.device->SetRenderState(RenderState::ALPHAREF, 1);
  f.device->SetRenderState(RenderState::ALPHAFUNC, static_cast<uint32_t>(raster::Compare::GREATEREQUAL));
  f.device->Clear({}, clear_flags::kZBuffer, 0, 1.0f, 0);
  f.device->BeginScene();
  auto clear = DeviceFixture::Quad(0, 0, 8, 8, 0x00FF0000u);
  // The check depends on 0.1 being nearer than the depth Quad gives by itself, which the green
  // quad keeps; otherwise a depth left behind would hide nothing.
  for (auto& v : clear) v.z = 0.1f;
  f.DrawTL(PrimitiveType::TRIANGLEFAN, clear);
  f.DrawTL(PrimitiveType::TRIANGLEFAN, DeviceFixture::Quad(0, 0, 8, 8, 0xFF00FF00u));
  f.device->EndScene();
  EXPECT_EQ(f.Pixel(3, 3), 0xFF00FF00u);  // the transparent quad left no depth behind
}

TEST(RasterPipeline, TextureStageCombinesItsArguments) {
  // Worked on these values: modulate gives 0xC0 * 0x80 / 255 = 0x60 for red, and twice that is the
  // 0xC0 of modulate 2x. Add gives 0xC0 + 0x80, held at 0xFF; subtract gives 0xC0 - 0x80 = 0x40
  // for red and stops at 0 for green and blue. The complement of 0xC0 is 0xFF - 0xC0 = 0x3F.
  const uint32_t texel = 0x80C04020u, diffuse = 0xFF808080u, factor = 0x40FF0000u;
  // Alpha replicate expects the texel's alpha, 0x80, in the three colour channels; a disabled
  // stage lets the diffuse colour through untouched.
  const struct {
    const char* label;
    TextureOp colorOp;
    uint32_t colorArg1, colorArg2;
    uint32_t expectedRgb;
  } cases[] = {
      {"modulate", TextureOp::MODULATE, arg::kTexture, arg::kDiffuse, 0x602010},
      {"select texture", TextureOp::SELECTARG1, arg::kTexture, arg::kDiffuse, 0xC04020},
      {"select factor", TextureOp::SELECTARG1, arg::kTFactor, arg::kDiffuse, 0xFF0000},
      {"alpha replicate", TextureOp::SELECTARG1, arg::kTexture | arg::kAlphaReplicate, 0, 0x808080},
      {"complement", TextureOp::SELECTARG1, arg::kTexture | arg::kComplement, 0, 0x3FBFDF},
      {"add", TextureOp::ADD, arg::kTexture, arg::kDiffuse, 0xFFC0A0},
      {"subtract", TextureOp::SUBTRACT, arg::kTexture, arg::kDiffuse, 0x400000},
      {"modulate 2x", TextureOp::MODULATE2X, arg::kTexture, arg::kDiffuse, 0xC04020},
      {"disable", TextureOp::DISABLE, arg::kTexture, arg::kDiffuse, 0x808080},
  };
  for (const auto& c : cases) {
    // A new device for each case keeps one case's stage states from reaching the next.
    DeviceFixture f;
    f.PlainStates();
    // Four equal texels make the result independent of the texture coordinates and the filter.
    f.device->SetTexture(0, f.MakeTexture(2, 2, std::vector<uint32_t>(4, texel)));
    f.device->SetRenderState(RenderState::TEXTUREFACTOR, factor);
    f.device->SetTextureStageState(0, TextureStageState::COLOROP, Op(c.colorOp));
    f.device->SetTextureStageState(0, TextureStageState::COLORARG1, c.colorArg1);
    f.device->SetTextureStageState(0, TextureStageState::COLORARG2, c.colorArg2);
    f.device->BeginScene();
    f.DrawTL(PrimitiveType::TRIANGLEFAN, DeviceFixture::Quad(0, 0, 4, 4, diffuse));
    f.device->EndScene();
    // The alpha operation is not under test here, so the alpha byte is masked off.
    EXPECT_EQ(f.Pixel(1, 1) & 0xFFFFFF, c.expectedRgb) << c.label;
  }
}

// The opaque drawing mode: colour modulated, alpha from the texture factor,
// blended over the target. The plain 2-D draw and the general pipeline
// (reached here by turning specular on with a black specular colour) give
// the same pixel.
TEST(RasterPipeline, FactorAlphaIsTheSameOnTheFastAndTheGeneralPath) {
  // The texel's alpha, 0x80, differs from that of both factors, so a path that took its alpha from
  // the texture would show.
  const uint32_t texel = 0x80C04020u, diffuse = 0xFF808080u;
  for (const bool general : {false, true}) {
    // Over black, alpha 0x40 turns 0x602010 into 0x180804 (0x60 * 0x40 / 255 = 0x18), and alpha
    // 0xFF leaves it as it is. The factors' own colours, red and green, must not appear, since the
    // factor supplies alpha alone.
    for (const uint32_t factor : {0x40FF0000u, 0xFF00FF00u}) {
      DeviceFixture f(8, 8, PixelFormat::kX8R8G8B8);
      f.PlainStates();
      f.device->SetTexture(0, f.MakeTexture(2, 2, std::vector<uint32_t>(4, texel)));
      f.device->SetRenderState(RenderState::TEXTUREFACTOR, factor);
      // The one state that differs between the two runs; everything else has to stay equal for the
      // comparison to mean anything.
      f.device->SetRenderState(RenderState::SPECULARENABLE, general ? 1 : 0);
      f.device->SetRenderState(RenderState::ALPHABLENDENABLE, 1);
      f.device->SetRenderState(RenderState::SRCBLEND, static_cast<uint32_t>(Blend::SRCALPHA));
      f.device->SetRenderState(RenderState::DESTBLEND, static_cast<uint32_t>(Blend::INVSRCALPHA));
      f.device->SetTextureStageState(0, TextureStageState::COLOROP, Op(TextureOp::MODULATE));
      f.device->SetTextureStageState(0, TextureStageState::COLORARG1, arg::kTexture);
      f.device->SetTextureStageState(0, TextureStageState::COLORARG2, arg::kDiffuse);
      // Selecting the factor leaves both the texel's and the vertices' alpha out of the blend.
      f.device->SetTextureStageState(0, TextureStageState::ALPHAOP, Op(TextureOp::SELECTARG1));
      f.device->SetTextureStageState(0, TextureStageState::ALPHAARG1, arg::kTFactor);
      f.device->BeginScene();
      f.DrawTL(PrimitiveType::TRIANGLEFAN, DeviceFixture::Quad(0, 0, 4, 4, diffuse));
      f.device->EndScene();
      // Colour 0x602010 at the factor's alpha over black.
      const uint32_t expected = factor == 0x40FF0000u ? 0x180804u : 0x602010u;
      EXPECT_EQ(f.Pixel(1, 1) & 0xFFFFFF, expected) << (general ? "general " : "fast ") << std::hex << factor;
    }
  }
}

// A run of one colour (no texture, no depth, one colour at every corner) is
// blended as a whole; it gives the pixels the general pipeline gives, reached
// here by a depth test that always passes. Each blend mode, alpha tests
// that pass and that fail by several compare functions, the texture stage's
// forms without a texture (the factor complemented and its alpha spread,
// the specular colour added), and 32- and 16-bit targets with and without
// alpha.
TEST(RasterPipeline, OneColourRunsAreTheSameOnTheFastAndTheGeneralPath) {
  // One way of blending; while enabled is false the two factors are still set on the device but
  // have no say in the result.
  struct Blending {
    bool enabled;
    Blend src, dst;
  };
  // Besides replacing, these cover the usual translucent blend, plain addition, and a mode whose
  // factors are the two colours themselves, so that the result depends on what the target already
  // holds.
  const Blending blendings[] = {{false, Blend::ONE, Blend::ZERO},
                                {true, Blend::SRCALPHA, Blend::INVSRCALPHA},
                                {true, Blend::ONE, Blend::ONE},
                                {true, Blend::DESTCOLOR, Blend::SRCCOLOR}};
  // The first argument and the operation for colour and alpha; the second argument is the diffuse
  // colour in every stage, set in the loop below.
  struct Stage {
    TextureOp colourOp;
    uint32_t colourArg;
    TextureOp alphaOp;
    uint32_t alphaArg;
    bool specular;
  };
  // With a diffuse alpha of 0x80 these stages give alphas of 0x80, about 0x40 (0x80 modulated by
  // itself), 0x80, and 0. The last comes from the factor's complement: 0xFF - 0x80 = 0x7F, less
  // 0x80, is held at 0.
  const Stage stages[] = {
      {TextureOp::SELECTARG1, arg::kDiffuse, TextureOp::SELECTARG1, arg::kDiffuse, false},
      {TextureOp::MODULATE, arg::kTexture, TextureOp::MODULATE, arg::kDiffuse, false},
      {TextureOp::ADD, arg::kTFactor, TextureOp::SELECTARG1, arg::kDiffuse, false},
      // The factor's complement, its alpha spread over the channels, and
      // the specular colour added after the stage.
      {TextureOp::MODULATE2X, arg::kTFactor | arg::kComplement | arg::kAlphaReplicate, TextureOp::SUBTRACT,
       arg::kTFactor | arg::kComplement, true}};
  // The compare function and the reference that the stage's alpha is tested against.
  struct AlphaTest {
    raster::Compare func;
    uint32_t ref;
  };
  // Against stage alphas of 0x80, about 0x40 and 0, the first test passes two and fails one, the
  // second fails them all, the third passes them all, and the last fails exactly 0x80. So runs
  // drawn whole and runs dropped whole both occur.
  const AlphaTest alphaTests[] = {{raster::Compare::GREATEREQUAL, 0x20u},
                                  {raster::Compare::GREATEREQUAL, 0xC0u},
                                  {raster::Compare::LESS, 0x90u},
                                  {raster::Compare::NOTEQUAL, 0x80u}};
  // Four formats, blendings, stages and alpha tests make 256 combinations, each drawn twice on a
  // device of its own. The small 8 x 8 target keeps that affordable.
  for (const PixelFormat format :
       {PixelFormat::kA8R8G8B8, PixelFormat::kX8R8G8B8, PixelFormat::kR5G6B5, PixelFormat::kA4R4G4B4}) {
    for (const Blending& b : blendings) {
      for (const Stage& st : stages) {
        for (const auto [alphaFunc, alphaRef] : alphaTests) {
          // Indexed by path (false is 0, the run of one colour; true is 1, the general pipeline)
          // and then by sample point.
          uint32_t pixels[2][3] = {};
          for (const bool general : {false, true}) {
            DeviceFixture f(8, 8, format);
            f.PlainStates();
            // A clear colour with unequal channels and a partial alpha makes the blends that read
            // the target depend on each channel, and shows whether alpha is kept in the formats
            // that have it.
            f.device->Clear({}, clear_flags::kTarget | clear_flags::kZBuffer, 0xC0204080u, 1.0f, 0);
            // Turning the depth test on is what takes the draw off the shortcut; with ALWAYS as
            // its function it rejects no pixel, so the picture itself should not change.
            f.device->SetRenderState(RenderState::ZENABLE, general ? 1 : 0);
            f.device->SetRenderState(RenderState::ZFUNC, static_cast<uint32_t>(raster::Compare::ALWAYS));
            f.device->SetRenderState(RenderState::ALPHABLENDENABLE, b.enabled ? 1 : 0);
            f.device->SetRenderState(RenderState::SRCBLEND, static_cast<uint32_t>(b.src));
            f.device->SetRenderState(RenderState::DESTBLEND, static_cast<uint32_t>(b.dst));
            f.device->SetRenderState(RenderState::ALPHATESTENABLE, 1);
            f.device->SetRenderState(RenderState::ALPHAREF, alphaRef);
            f.device->SetRenderState(RenderState::ALPHAFUNC, static_cast<uint32_t>(alphaFunc));
            f.device->SetRenderState(RenderState::TEXTUREFACTOR, 0x80102030u);
            f.device->SetRenderState(RenderState::SPECULARENABLE, st.specular ? 1 : 0);
            f.device->SetTextureStageState(0, TextureStageState::COLOROP, Op(st.colourOp));
            f.device->SetTextureStageState(0, TextureStageState::COLORARG1, st.colourArg);
            f.device->SetTextureStageState(0, TextureStageState::COLORARG2, arg::kDiffuse);
            f.device->SetTextureStageState(0, TextureStageState::ALPHAOP, Op(st.alphaOp));
            f.device->SetTextureStageState(0, TextureStageState::ALPHAARG1, st.alphaArg);
            f.device->SetTextureStageState(0, TextureStageState::ALPHAARG2, arg::kDiffuse);
            // The quad covers pixels 1 to 6 each way, leaving a border that must keep the clear
            // colour on both paths.
            auto quad = DeviceFixture::Quad(1, 1, 7, 7, 0x80C06030u);
            // The same specular colour at every corner keeps the run one colour even when the last
            // stage adds it in.
            for (TLVertex& v : quad) v.specular = 0x40305080u;
            f.device->BeginScene();
            f.DrawTL(PrimitiveType::TRIANGLEFAN, quad);
            f.device->EndScene();
            // One point outside the quad, one well inside, and one in its last column, where a run
            // cut short would show.
            pixels[general][0] = f.RawPixel(0, 0);
            pixels[general][1] = f.RawPixel(3, 3);
            pixels[general][2] = f.RawPixel(6, 5);
          }
          // The comparison waits until both paths have filled their row of pixels.
          for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(pixels[0][i], pixels[1][i])
                << "format " << static_cast<int>(format) << ", blend " << static_cast<int>(b.src) << "/"
                << static_cast<int>(b.dst) << ", stage " << static_cast<int>(st.colourOp) << ", alpha test "
                << static_cast<int>(alphaFunc) << " " << alphaRef << ", pixel " << i;
          }
        }
      }
    }
  }
}

// White modulated with a colour gives that colour back, in alpha too, so an unset texture must
// leave 0x80336699 unchanged. COLORARG2 is not set here, so the expected colour also rests on the
// state the device already has for it.
TEST(RasterPipeline, MissingTextureReadsOpaqueWhite) {
  // The target needs an alpha channel of its own, because the expected value includes alpha 0x80.
  DeviceFixture f(8, 8, PixelFormat::kA8R8G8B8);
  f.PlainStates();
  f.device->SetTextureStageState(0, TextureStageState::COLOROP, Op(TextureOp::MODULATE));
  f.device->SetTextureStageState(0, TextureStageState::COLORARG1, arg::kTexture);
  f.device->SetTextureStageState(0, TextureStageState::ALPHAOP, Op(TextureOp::MODULATE));
  f.device->SetTextureStageState(0, TextureStageState::ALPHAARG1, arg::kTexture);
  f.device->SetTextureStageState(0, TextureStageState::ALPHAARG2, arg::kDiffuse);
  f.device->BeginScene();
  f.DrawTL(PrimitiveType::TRIANGLEFAN, DeviceFixture::Quad(0, 0, 4, 4, 0x80336699u));
  f.device->EndScene();
  EXPECT_EQ(f.Pixel(1, 1), 0x80336699u);
}

// The texture stays bound throughout: no SetTexture call follows the fill, so the second draw
// itself must notice that the texels have changed and not use ones converted earlier.
TEST(RasterPipeline, SixteenBitTexturesAreReadAgainAfterAChange) {
  DeviceFixture f;
  f.PlainStates();
  f.device->SetTextureStageState(0, TextureStageState::COLORARG1, arg::kTexture);
  auto texture = f.MakeTexture(2, 2, std::vector<uint32_t>(4, 0xFFFF0000u), PixelFormat::kR5G6B5);
  f.device->SetTexture(0, texture);
  f.device->BeginScene();
  f.DrawTL(PrimitiveType::TRIANGLEFAN, DeviceFixture::Quad(0, 0, 4, 4));
  // Reading the pixel here, in the middle of the scene, makes sure the red texels have been used
  // before they are overwritten.
  EXPECT_EQ(f.Pixel(1, 1), 0xFFFF0000u);
  // The fill value is in the surface's own format: the five low bits are blue, and all of them set
  // read back as 0xFF.
  texture->ColorFill(nullptr, 0x001F);  // blue in 5-6-5
  f.DrawTL(PrimitiveType::TRIANGLEFAN, DeviceFixture::Quad(0, 0, 4, 4));
  f.device->EndScene();
  EXPECT_EQ(f.Pixel(1, 1), 0xFF0000FFu);
}

// The first vertex differs from the other two, and the second sample lies nearer the white vertex
// than the first. Smooth shading would give (10, 2) a red of about 163 (a quarter of 0x10 plus
// five eighths of 0xFF) instead of 0x10.
TEST(RasterPipeline, FlatShadingTakesTheFirstVertexColour) {
  DeviceFixture f;
  f.PlainStates();
  f.device->SetRenderState(RenderState::SHADEMODE, static_cast<uint32_t>(raster::Shade::FLAT));
  std::vector<TLVertex> tri = {{0, 0, 0.5f, 1, 0xFF102030u, 0, 0, 0},
                               {16, 0, 0.5f, 1, 0xFFFFFFFFu, 0, 0, 0},
                               {0, 16, 0.5f, 1, 0xFF000000u, 0, 0, 0}};
  f.device->BeginScene();
  f.DrawTL(PrimitiveType::TRIANGLELIST, tri);
  f.device->EndScene();
  EXPECT_EQ(f.Pixel(1, 1), 0xFF102030u);
  EXPECT_EQ(f.Pixel(10, 2), 0xFF102030u);
}

// A quad whose right edge is four times as far away: the texture's middle
// lies at 80% of the width on the screen, not at half.
TEST(RasterPipeline, TexturesArePerspectiveCorrect) {
  // At a fraction t of the width, u is 0.25t / (1 - 0.75t), because u times 1/w and 1/w itself are
  // what run evenly across the screen. That reaches one half at t = 0.8, or x = 32.
  DeviceFixture f(40, 4);
  f.PlainStates();
  f.device->SetTextureStageState(0, TextureStageState::COLORARG1, arg::kTexture);
  f.device->SetTexture(0, f.MakeTexture(2, 1, {0xFF000000u, 0xFFFFFFFFu}));
  std::vector<TLVertex> quad = {{0, 0, 0.5f, 1.0f, 0xFFFFFFFF, 0, 0, 0},
                                {40, 0, 0.5f, 0.25f, 0xFFFFFFFF, 0, 1, 0},
                                {40, 4, 0.5f, 0.25f, 0xFFFFFFFF, 0, 1, 1},
                                {0, 4, 0.5f, 1.0f, 0xFFFFFFFF, 0, 0, 1}};
  f.device->BeginScene();
  f.DrawTL(PrimitiveType::TRIANGLEFAN, quad);
  f.device->EndScene();
  // At x = 28 the true u is 0.175 / 0.475, about 0.37, while interpolating straight across the
  // screen would give 0.7 and the white texel.
  EXPECT_EQ(f.Pixel(28, 2), 0xFF000000u);  // u below one half
  // At x = 34 u is about 0.59. Expecting pure black and pure white here relies on the nearest
  // texel being taken rather than a mixture.
  EXPECT_EQ(f.Pixel(34, 2), 0xFFFFFFFFu);
}

// A line of eight pixels from x = 1 to x = 9 includes its start and leaves out its end, so that
// lines joined end to end do not draw the shared pixel twice.
TEST(RasterPipeline, LinesAndPointsLightTheirPixels) {
  DeviceFixture f;
  f.PlainStates();
  std::vector<TLVertex> line = {{1, 2, 0.5f, 1, 0xFFFFFFFF, 0, 0, 0}, {9, 2, 0.5f, 1, 0xFFFFFFFF, 0, 0, 0}};
  std::vector<TLVertex> point = {{12, 12, 0.5f, 1, 0xFFFF0000, 0, 0, 0}};
  f.device->BeginScene();
  f.DrawTL(PrimitiveType::LINELIST, line);
  f.DrawTL(PrimitiveType::POINTLIST, point);
  f.device->EndScene();
  for (int x = 1; x < 9; ++x) EXPECT_EQ(f.Pixel(x, 2), 0xFFFFFFFFu) << x;
  EXPECT_EQ(f.Pixel(9, 2), 0xFF000000u);  // the last pixel is left out
  // A point lights the pixel it is on, and the one above stays black, so it has not spread.
  EXPECT_EQ(f.Pixel(12, 12), 0xFFFF0000u);
  EXPECT_EQ(f.Pixel(12, 11), 0xFF000000u);
}

// Untransformed vertices with normals (layout 0x112) lit by the fixed
// function pipeline, under an orthographic projection of 16 x 16 units.
class LightingTest : public ::testing::Test {
 protected:
  // Eight packed floats, 32 bytes, in the order the vertex format expects. The array is handed to
  // the device as raw bytes, so the order and types of the members must not change.
  struct Vertex {
    float x, y, z, nx, ny, nz, u, v;
  };

  // Makes the pixel equal to the lit vertex colour: no ambient, no texture, and a white material,
  // so that a light's level reaches the target unscaled. Lighting itself is not switched on here;
  // the tests rely on its being on in a new device.
  void SetUp() override {
    // Without a depth test a test can draw several times at the same depth, and each picture
    // replaces the last.
    f.device->SetRenderState(RenderState::ZENABLE, 0);
    f.device->SetRenderState(RenderState::CULLMODE, static_cast<uint32_t>(raster::Cull::NONE));
    f.device->SetRenderState(RenderState::AMBIENT, 0);
    f.device->SetTextureStageState(0, TextureStageState::COLOROP, Op(TextureOp::SELECTARG1));
    f.device->SetTextureStageState(0, TextureStageState::COLORARG1, arg::kDiffuse);
    // Left 0, right 16, bottom 16, top 0: one unit is one pixel and y grows downwards. The depth
    // range of 0 to 10 holds the default z of 5.
    f.device->SetTransform(raster::TransformType::PROJECTION, d3dx::MatrixOrthoOffCenterLH(0, 16, 16, 0, 0, 10));
    raster::Material m;
    m.diffuse = {1, 1, 1, 1};
    m.ambient = {1, 1, 1, 1};
    m.specular = {1, 1, 1, 1};
    // The exponent matters to the specular test alone, and there the angle is 0, where any power
    // of 1 is still 1.
    m.power = 4;
    f.device->SetMaterial(m);
  }

  // A square facing the camera (normal towards -z) at depth z, filling the
  // target; the colour in its middle.
  uint32_t Draw(float z = 5) {
    // The corners go round the square, as a fan needs; in another order the two triangles would
    // overlap and leave a part uncovered.
    const Vertex v[4] = {{0, 0, z, 0, 0, -1, 0, 0}, {16, 0, z, 0, 0, -1, 0, 0}, {16, 16, z, 0, 0, -1, 0, 0},
                         {0, 16, z, 0, 0, -1, 0, 0}};
    f.device->BeginScene();
    // This is an EXPECT because a fatal ASSERT returns without a value and cannot be used in a
    // function that returns one.
    EXPECT_EQ(f.device->DrawPrimitive(PrimitiveType::TRIANGLEFAN, raster::fvf::kVertex, {v, sizeof v}, 4),
              Result::DD_OK);
    f.device->EndScene();
    // The alpha byte is dropped, so the expected values are plain colours.
    return f.Pixel(8, 8) & 0xFFFFFF;
  }

  // Builds a grey directional light; the direction may have any length, and the members not set
  // here stay at the defaults of Light.
  static raster::Light Directional(TVec3 direction, float level) {
    raster::Light l;
    l.type = raster::LightType::DIRECTIONAL;
    l.direction = direction;
    l.diffuse = {level, level, level, 1};
    return l;
  }

  // The test framework makes a new fixture object for each test, so lights and states set in one
  // test do not reach another.
  DeviceFixture f;
};

// The light is enabled once and stays enabled while SetLight replaces its values. Brightness
// follows the cosine between the surface normal and the direction back to the light.
TEST_F(LightingTest, DirectionalLightFollowsTheAngle) {
  // Head on the cosine is 1, so level 0.5 gives 127.5, rounded up to 0x80.
  f.device->SetLight(0, Directional({0, 0, 1}, 0.5f));
  f.device->LightEnable(0, true);
  EXPECT_EQ(Draw(), 0x808080u);
  // At an angle whose cosine is 0.8 (the direction is normalised).
  f.device->SetLight(0, Directional({0, 3, 4}, 1.0f));
  // The direction (0, 3, 4) has length 5, so the cosine is 4 / 5, and 0.8 * 255 = 204 = 0xCC.
  // Without normalising, the result would be held at full white.
  EXPECT_EQ(Draw(), 0xCCCCCCu);
  // From behind: dark, apart from the global ambient.
  f.device->SetLight(0, Directional({0, 0, -1}, 1.0f));
  // From behind the cosine is -1 and has to count as 0; a negative contribution would take light
  // away from the ambient 0x20.
  f.device->SetRenderState(RenderState::AMBIENT, 0xFF202020u);
  EXPECT_EQ(Draw(), 0x202020u);
}

// Lighting is worked out at the vertices: the lights stand far in front of
// the square, so that its corners see them alike.
TEST_F(LightingTest, PointLightsAttenuateAndStopAtTheirRange) {
  // With only the constant term set, attenuation is 1 / 1.25 = 0.8, which gives 0xCC again. The
  // square is 1005 units away, and its corners are so little farther that the rounding hides the
  // difference.
  raster::Light l;
  l.type = raster::LightType::POINT;
  l.position = {8, 8, -1000};
  l.diffuse = {1, 1, 1, 1};
  l.range = 2000;
  l.attenuation0 = 1.25f;  // 0.8 at any distance
  // Light 1 is used while light 0 is left unset, so the lights in use need not start at 0.
  f.device->SetLight(1, l);
  f.device->LightEnable(1, true);
  EXPECT_EQ(Draw(), 0xCCCCCCu);
  // The same light with a range far below the 1005 units to the square contributes nothing at all,
  // rather than fading out.
  l.range = 10;
  f.device->SetLight(1, l);
  EXPECT_EQ(Draw(), 0x000000u);
}

TEST_F(LightingTest, SpotLightsLightOnlyInsideTheirCone) {
  // The square lies straight ahead in +z. A direction of (0, 1, 1) turns the cone 45 degrees,
  // about 0.79 radians, away from it, more than the whole outer angle of 0.4.
  raster::Light l;
  l.type = raster::LightType::SPOT;
  l.position = {8, 8, -1000};
  l.direction = {0, 1, 1};  // 45 degrees off: the square is outside the cone
  l.diffuse = {1, 1, 1, 1};
  l.range = 2000;
  l.attenuation0 = 1;
  l.theta = 0.2f;
  l.phi = 0.4f;
  f.device->SetLight(0, l);
  f.device->LightEnable(0, true);
  EXPECT_EQ(Draw(), 0x000000u);
  // Aimed straight at the square, even its corners are only about 0.01 radians off the axis, well
  // within the inner cone, so the light is at full strength.
  l.direction = {0, 0, 1};
  f.device->SetLight(0, l);
  EXPECT_EQ(Draw(), 0xFFFFFFu);
}

// Levels of 1/16 add up exactly in binary: eight make 0.5, or 0x80, and seven make 0.4375, which
// is 111.6 and rounds to 112 = 0x70.
TEST_F(LightingTest, EightLightsAddUpAndANinthIsRefused) {
  for (uint32_t i = 0; i < 8; ++i) {
    ASSERT_EQ(f.device->SetLight(i, Directional({0, 0, 1}, 0.0625f)), Result::DD_OK);
    ASSERT_EQ(f.device->LightEnable(i, true), Result::DD_OK);
  }
  // The draw that follows also shows that the refusal left the eight enabled lights as they were.
  EXPECT_EQ(f.device->LightEnable(8, true), Result::E_INVALIDARG);
  EXPECT_EQ(Draw(), 0x808080u);
  // Disabling one in the middle must take out just that light's share and keep the lights after
  // it.
  f.device->LightEnable(3, false);
  EXPECT_EQ(Draw(), 0x707070u);
}

// The same light is drawn with specular off and then on, so the difference between the pictures is
// the highlight alone.
TEST_F(LightingTest, SpecularAddsAHighlightWhenEnabled) {
  f.device->SetLight(0, Directional({0, 0, 1}, 0.25f));
  raster::Light l = Directional({0, 0, 1}, 0.25f);
  l.specular = {0.5f, 0.5f, 0.5f, 1};
  f.device->SetLight(0, l);
  f.device->LightEnable(0, true);
  // While specular is off, the light's specular part is ignored: 0.25 * 255 = 63.75, which rounds
  // to 0x40.
  EXPECT_EQ(Draw(), 0x404040u);
  f.device->SetRenderState(RenderState::SPECULARENABLE, 1);
  // With the viewer taken as infinitely far away, the four corners share one half vector, so the
  // highlight is even. Diffuse and specular are rounded separately and then added: 0x40 + 0x80 =
  // 0xC0. Adding first would give 0.75 * 255 = 191.25, or 0xBF.
  f.device->SetRenderState(RenderState::LOCALVIEWER, 0);
  // Viewer and light straight ahead: the half vector is the normal.
  EXPECT_EQ(Draw(), 0xC0C0C0u);
}

// Two corners of the floor lie behind the camera and two beyond the far plane. The polygon has to
// be cut before the division by w, since a negative w would mirror the corners behind the camera
// onto the screen.
TEST(RasterPipeline, GeometryBehindTheCameraOrBeyondTheFarPlaneIsClipped) {
  DeviceFixture f;
  f.PlainStates();
  f.device->SetRenderState(RenderState::ZENABLE, 1);
  f.device->Clear({}, clear_flags::kZBuffer, 0, 1.0f, 0);
  // A field of view of 90 degrees on a square target, with the near plane at 1 and the far plane
  // at 10.
  f.device->SetTransform(raster::TransformType::PROJECTION, d3dx::MatrixPerspectiveFovLH(1.5707963f, 1, 1, 10));
  // 32 bytes in the order of the pre-lit vertex format; the reserved word is needed to keep the
  // colours at their offsets.
  struct Vertex {
    float x, y, z;
    uint32_t reserved, diffuse, specular;
    float u, v;
  };
  // A floor reaching from behind the camera to beyond the far plane.
  const Vertex floor[4] = {{-5, -1, -5, 0, 0xFFFFFFFF, 0, 0, 0}, {5, -1, -5, 0, 0xFFFFFFFF, 0, 0, 0},
                           {5, -1, 50, 0, 0xFFFFFFFF, 0, 0, 0}, {-5, -1, 50, 0, 0xFFFFFFFF, 0, 0, 0}};
  f.device->BeginScene();
  ASSERT_EQ(f.device->DrawPrimitive(PrimitiveType::TRIANGLEFAN, raster::fvf::kLVertex, {floor, sizeof floor}, 4),
            Result::DD_OK);
  f.device->EndScene();
  // The lower half shows the floor; the horizon rows (beyond the far
  // plane) and the upper half do not.
  EXPECT_EQ(f.Pixel(8, 15), 0xFFFFFFFFu);
  // A floor one unit down at distance z appears 8 / z rows below the middle: row 15 is z of about
  // 1.14, and the far plane at 10 ends the floor before row 8.
  EXPECT_EQ(f.Pixel(8, 8), 0xFF000000u);
  EXPECT_EQ(f.Pixel(8, 2), 0xFF000000u);
}

// Covers refused calls and degenerate geometry in one scene. The refused draws come first and the
// whole target is checked once after them, before a draw that does fill it.
TEST(RasterPipeline, BadDrawsFailAndWriteNothing) {
  DeviceFixture f;
  f.PlainStates();
  // A valid white quad: any draw below that went through by mistake would show up as white on
  // black.
  const auto quad = DeviceFixture::Quad(0, 0, 8, 8);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  auto withNan = quad;
  withNan[0].x = nan;  // the first corner is in both triangles of the fan
  // Corners at 1e30 are far outside the range of an integer, so they have to be clipped while
  // still floating point; converting them as they are would be undefined.
  auto huge = DeviceFixture::Quad(-1e30f, -1e30f, 1e30f, 1e30f);
  // Index 4 is one past the four vertices, the smallest index that is wrong.
  const uint16_t badIndex[] = {0, 1, 4};
  // Drawing outside a scene is refused, and this has to be tried before BeginScene.
  EXPECT_EQ(f.DrawTL(PrimitiveType::TRIANGLEFAN, quad), Result::D3DERR_SCENE_NOT_IN_SCENE);
  ASSERT_EQ(f.device->BeginScene(), Result::DD_OK);
  EXPECT_EQ(f.device->BeginScene(), Result::D3DERR_SCENE_IN_SCENE);
  // The draws run while this array is being initialised, in the order written; the loop after it
  // only compares their results. A vertex takes 32 bytes, so 3 * 32 bytes are too few for a count
  // of 4, while 128 bytes are exactly enough. The NaN draw counts as a success that produces no
  // pixels.
  const struct {
    const char* label;
    Result result;
    Result expected;
  } cases[] = {
      {"count beyond the buffer",
       f.device->DrawPrimitive(PrimitiveType::TRIANGLEFAN, raster::fvf::kTLVertex, {quad.data(), 3 * 32}, 4),
       Result::E_INVALIDARG},
      {"no vertices", f.device->DrawPrimitive(PrimitiveType::TRIANGLEFAN, raster::fvf::kTLVertex, {nullptr, 0}, 4),
       Result::E_INVALIDARG},
      {"index beyond the vertices",
       f.device->DrawIndexedPrimitive(PrimitiveType::TRIANGLELIST, raster::fvf::kTLVertex, {quad.data(), 128}, 4,
                                      badIndex),
       Result::E_INVALIDARG},
      {"unknown primitive type",
       f.device->DrawPrimitive(static_cast<PrimitiveType>(9), raster::fvf::kTLVertex, {quad.data(), 128}, 4),
       Result::D3DERR_INVALIDPRIMITIVETYPE},
      {"unknown vertex format", f.device->DrawPrimitive(PrimitiveType::TRIANGLEFAN, 0x8001, {quad.data(), 128}, 4),
       Result::D3DERR_INVALIDVERTEXFORMAT},
      {"NaN corner", f.DrawTL(PrimitiveType::TRIANGLEFAN, withNan), Result::DD_OK},
  };
  for (const auto& c : cases) EXPECT_EQ(c.result, c.expected) << c.label;
  // Checks all 256 pixels, and ASSERT stops at the first bad one instead of reporting each.
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) ASSERT_EQ(f.Pixel(x, y), 0xFF000000u) << x << "," << y;
  }
  // A huge triangle fills what it covers of the target and nothing else.
  EXPECT_EQ(f.DrawTL(PrimitiveType::TRIANGLEFAN, huge), Result::DD_OK);
  // Opposite corners being white shows that clipping the huge quad left no gap at the target's
  // edges.
  EXPECT_EQ(f.Pixel(0, 0), 0xFFFFFFFFu);
  EXPECT_EQ(f.Pixel(15, 15), 0xFFFFFFFFu);
  f.device->EndScene();
  TMatrix4 bad;
  // One bad element is enough to have the whole matrix refused.
  bad.m[1][1] = nan;
  EXPECT_EQ(f.device->SetTransform(raster::TransformType::WORLD, bad), Result::E_INVALIDARG);
  // 8 + 16 passes the right edge of the 16-pixel target; the next call has a width of 0.
  EXPECT_EQ(f.device->SetViewport({8, 8, 16, 4, 0, 1}), Result::E_INVALIDARG);
  EXPECT_EQ(f.device->SetViewport({0, 0, 0, 4, 0, 1}), Result::E_INVALIDARG);
  // These values belong to no blend, no render state and no texture operation, so the setters must
  // check their range before storing or using them as an index.
  EXPECT_EQ(f.device->SetRenderState(RenderState::SRCBLEND, 99), Result::E_INVALIDARG);
  EXPECT_EQ(f.device->SetRenderState(static_cast<RenderState>(5000), 1), Result::E_INVALIDARG);
  EXPECT_EQ(f.device->SetTextureStageState(0, TextureStageState::COLOROP, 77), Result::E_INVALIDARG);
}

// A quad over the whole target is cut to the viewport, which covers pixels 4 to 7. The samples
// stand just inside and just outside two opposite corners.
TEST(RasterPipeline, ViewportClipsDrawing) {
  DeviceFixture f;
  f.PlainStates();
  ASSERT_EQ(f.device->SetViewport({4, 4, 4, 4, 0, 1}), Result::DD_OK);
  f.device->BeginScene();
  f.DrawTL(PrimitiveType::TRIANGLEFAN, DeviceFixture::Quad(0, 0, 16, 16));
  f.device->EndScene();
  EXPECT_EQ(f.Pixel(3, 3), 0xFF000000u);
  EXPECT_EQ(f.Pixel(4, 4), 0xFFFFFFFFu);
  EXPECT_EQ(f.Pixel(7, 7), 0xFFFFFFFFu);
  EXPECT_EQ(f.Pixel(8, 8), 0xFF000000u);
}

// The scene is drawn with one thread and then with four and compared bit for bit, so splitting the
// work must not change how colours, texture coordinates or blends are rounded.
TEST(RasterPipeline, SeveralThreadsDrawTheSamePicture) {
  std::vector<uint32_t> pictures[2];
  for (int run = 0; run < 2; ++run) {
    DeviceFixture f(300, 300);
    f.device->SetThreadCount(run == 0 ? 1 : 4);
    f.device->SetRenderState(RenderState::ZENABLE, 0);
    f.device->SetRenderState(RenderState::CULLMODE, static_cast<uint32_t>(raster::Cull::NONE));
    f.device->SetRenderState(RenderState::ALPHABLENDENABLE, 1);
    f.device->SetRenderState(RenderState::SRCBLEND, static_cast<uint32_t>(raster::Blend::SRCALPHA));
    f.device->SetRenderState(RenderState::DESTBLEND, static_cast<uint32_t>(raster::Blend::INVSRCALPHA));
    f.device->SetTextureStageState(0, TextureStageState::MAGFILTER, 2);
    // The texels are an arbitrary but repeatable pattern; OR-ing in 0x40000000 keeps their alpha
    // at a quarter or more, so no texel vanishes in the blend.
    std::vector<uint32_t> texels(64);
    for (size_t i = 0; i < texels.size(); ++i) texels[i] = static_cast<uint32_t>(i * 0x3F1D2C7u) | 0x40000000u;
    f.device->SetTexture(0, f.MakeTexture(8, 8, texels));
    f.device->BeginScene();
    // The corners reach past the left and lower edges and carry different 1/w values, so clipping
    // and perspective are at work on both runs.
    std::vector<TLVertex> tri = {{-10, 5, 0.5f, 1, 0xFFFF8040u, 0, 0, 0},
                                 {290, 40, 0.5f, 0.5f, 0x8040FF80u, 0, 3, 0},
                                 {60, 310, 0.5f, 0.8f, 0xFF80FF40u, 0, 0, 2}};
    f.DrawTL(PrimitiveType::TRIANGLELIST, tri);
    f.device->EndScene();
    pictures[run] = f.target->ReadArgb();
  }
  // EXPECT_TRUE on the comparison, because EXPECT_EQ would try to print vectors of 90000 pixels
  // when it fails.
  EXPECT_TRUE(pictures[0] == pictures[1]);
}

// With several threads the device queues its draws; everything that uses
// the pixels finds them drawn, in the order of the draws: a texture changed
// between two draws (the first keeps the old texels, 32-bit or converted
// 16-bit), a lock of the target, a clear, a switch of the render target,
// and overlapping blended draws, points and lines across the bands.
TEST(RasterPipeline, QueuedDrawsAreDoneInOrderBeforeTheirPixelsAreUsed) {
  DeviceFixture f(64, 64);
  // Four threads turn queueing on; the steps below share this device, so each leaves its states
  // for the next unless it sets them again.
  f.device->SetThreadCount(4);
  f.PlainStates();
  f.device->SetTextureStageState(0, TextureStageState::COLORARG1, arg::kTexture);
  for (PixelFormat format : {PixelFormat::kA8R8G8B8, PixelFormat::kR5G6B5}) {
    SCOPED_TRACE(static_cast<int>(format));
    // Pure red and green survive the conversion to 5-6-5 and back exactly, so one set of expected
    // colours serves both formats.
    auto first = f.MakeTexture(2, 2, std::vector<uint32_t>(4, 0xFFFF0000u), format);
    auto second = f.MakeTexture(2, 2, std::vector<uint32_t>(4, 0xFF00FF00u), format);
    f.device->BeginScene();
    f.device->SetTexture(0, first);
    // The three draws fill separate bands of rows, 0 to 19, 20 to 39 and 40 to 63, so each keeps
    // its own evidence of the texels it read.
    f.DrawTL(PrimitiveType::TRIANGLEFAN, DeviceFixture::Quad(0, 0, 64, 20));
    f.device->SetTexture(0, second);
    f.DrawTL(PrimitiveType::TRIANGLEFAN, DeviceFixture::Quad(0, 20, 64, 40));
    // The first texture turns blue after its draw was queued.
    first->ColorFill(nullptr, format == PixelFormat::kR5G6B5 ? 0x001Fu : 0xFF0000FFu);
    // The same surface as in the first draw, now blue: the queue must tell apart two states of one
    // texture.
    f.device->SetTexture(0, first);
    f.DrawTL(PrimitiveType::TRIANGLEFAN, DeviceFixture::Quad(0, 40, 64, 64));
    f.device->EndScene();
    // Lock is the first use of the target's pixels after the draws, so it has to wait for the
    // queue to be drawn before it hands out the address.
    LockedArea area;
    ASSERT_EQ(f.target->Lock(nullptr, area), Result::DD_OK);
    // The pitch counts bytes and may be larger than the width times 4. The pixel is copied with
    // memcpy, which needs no alignment, and its alpha is forced on to match the opaque expected
    // colours.
    auto at = [&](int x, int y) {
      uint32_t v;
      std::memcpy(&v, area.bits + static_cast<size_t>(y) * area.pitch + x * 4, 4);
      return v | 0xFF000000u;
    };
    EXPECT_EQ(at(10, 5), 0xFFFF0000u);
    EXPECT_EQ(at(50, 30), 0xFF00FF00u);
    EXPECT_EQ(at(30, 60), 0xFF0000FFu);
    // Unlocked before the next format's round draws to the target again.
    ASSERT_EQ(f.target->Unlock(), Result::DD_OK);
  }

  // A clear after queued draws wins over them; draws after it are kept.
  f.device->SetTexture(0, nullptr);
  f.device->SetTextureStageState(0, TextureStageState::COLORARG1, arg::kDiffuse);
  f.device->BeginScene();
  f.DrawTL(PrimitiveType::TRIANGLEFAN, DeviceFixture::Quad(0, 0, 64, 64, 0xFF123456u));
  // The clear covers the left half alone: (40, 10) shows the draw before it, (10, 10) the clear
  // itself, and (10, 60) the draw after it.
  const TRect left(0, 0, 32, 64);
  f.device->Clear({&left, 1}, clear_flags::kTarget, 0xFF000000u, 0, 0);
  f.DrawTL(PrimitiveType::TRIANGLEFAN, DeviceFixture::Quad(0, 50, 64, 64, 0xFF654321u));
  f.device->EndScene();
  EXPECT_EQ(f.Pixel(10, 10), 0xFF000000u);
  EXPECT_EQ(f.Pixel(40, 10), 0xFF123456u);
  EXPECT_EQ(f.Pixel(10, 60), 0xFF654321u);

  // Drawn into a texture, then with it: the texture's pixels are finished
  // when the target changes.
  auto texture = f.MakeSurface(64, 64, PixelFormat::kX8R8G8B8, surface_caps::kTexture | surface_caps::k3DDevice);
  // From here the texture is the target, and the draw into it may still be queued when the target
  // is switched back.
  ASSERT_EQ(f.device->SetRenderTarget(texture), Result::DD_OK);
  f.device->BeginScene();
  f.DrawTL(PrimitiveType::TRIANGLEFAN, DeviceFixture::Quad(0, 0, 64, 64, 0xFF00FFFFu));
  f.device->EndScene();
  ASSERT_EQ(f.device->SetRenderTarget(f.target), Result::DD_OK);
  f.device->SetTexture(0, texture);
  f.device->SetTextureStageState(0, TextureStageState::COLORARG1, arg::kTexture);
  f.device->BeginScene();
  // The quad and the texture are both 64 pixels wide and high, so each pixel reads the cyan drawn
  // a moment ago.
  f.DrawTL(PrimitiveType::TRIANGLEFAN, DeviceFixture::Quad(0, 0, 64, 64));
  f.device->EndScene();
  EXPECT_EQ(f.Pixel(5, 60), 0xFF00FFFFu);

  // Overlapping blended triangles, lines and points across every band give
  // the one-thread picture.
  std::vector<uint32_t> pictures[2];
  // One device serves both runs, so the states are set and the target cleared afresh in each;
  // otherwise the second picture would be blended over the first.
  for (unsigned threads : {1u, 4u}) {
    f.device->SetThreadCount(threads);
    f.device->SetTexture(0, nullptr);
    f.device->SetTextureStageState(0, TextureStageState::COLORARG1, arg::kDiffuse);
    f.device->SetRenderState(RenderState::ALPHABLENDENABLE, 1);
    f.device->SetRenderState(RenderState::SRCBLEND, static_cast<uint32_t>(Blend::SRCALPHA));
    f.device->SetRenderState(RenderState::DESTBLEND, static_cast<uint32_t>(Blend::INVSRCALPHA));
    f.device->Clear({}, clear_flags::kTarget, 0xFF000000u, 0, 0);
    f.device->BeginScene();
    // As i runs to 11, a grows from 0 to 55 and b shrinks from 64 to 31, so the shapes slide
    // across one another. Translucent blending depends on order, so two draws swapped within a
    // band would change the picture.
    for (int i = 0; i < 12; ++i) {
      const float a = static_cast<float>(i * 5), b = static_cast<float>(64 - i * 3);
      // Adding i * 20, at most 220, stays within the blue byte and marks each triangle with a
      // colour of its own.
      f.DrawTL(PrimitiveType::TRIANGLELIST, {{a, 0, 0.5f, 1, 0x80FF0000u + static_cast<uint32_t>(i * 20), 0, 0, 0},
                                             {b, a, 0.5f, 1, 0x6000FF00u, 0, 0, 0},
                                             {a / 2, 64, 0.5f, 1, 0x400000FFu, 0, 0, 0}});
      f.DrawTL(PrimitiveType::LINELIST, {{0, a, 0.5f, 1, 0xC0FFFFFFu, 0, 0, 0}, {64, b, 0.5f, 1, 0xC0FFFFFFu, 0, 0, 0}});
      // The first point has x = 64, one past the last column, and has to be dropped.
      f.DrawTL(PrimitiveType::POINTLIST, {{b, a + 1, 0.5f, 1, 0xFFFF00FFu, 0, 0, 0}});
    }
    f.device->EndScene();
    pictures[threads == 1 ? 0 : 1] = f.target->ReadArgb();
  }
  EXPECT_TRUE(pictures[0] == pictures[1]);
}

// A queued draw keeps the texture it reads, and a 16-bit texture's
// converted texels, alive until it is drawn: here each texture is let go of
// by its only other owner right after its draw, with enough draws that the
// threads set them up while more come in.
TEST(RasterPipeline, QueuedDrawsKeepTheTexturesTheyRead) {
  DeviceFixture f(64, 64);
  f.device->SetThreadCount(4);
  f.PlainStates();
  f.device->SetTextureStageState(0, TextureStageState::COLORARG1, arg::kTexture);
  // Neighbouring strips differ in colour, and each colour is exact in 5-6-5 too.
  const uint32_t colours[] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu};
  for (PixelFormat format : {PixelFormat::kA8R8G8B8, PixelFormat::kR5G6B5}) {
    SCOPED_TRACE(static_cast<int>(format));
    f.device->BeginScene();
    for (int i = 0; i < 32; ++i) {
      // The device receives the sole owner of the texture; the test keeps no pointer of its own.
      f.device->SetTexture(0, f.MakeTexture(2, 2, std::vector<uint32_t>(4, colours[i % 3]), format));
      // Strips two rows high: 32 of them fill the 64 rows exactly.
      const float top = static_cast<float>(i * 2);
      f.DrawTL(PrimitiveType::TRIANGLEFAN, DeviceFixture::Quad(0, top, 64, top + 2));
      // Unbinding drops the device's own hold on the texture, so the queued draw must own it by
      // now. If it did not, the threads would read freed texels.
      f.device->SetTexture(0, nullptr);
    }
    f.device->EndScene();
    // Walks down the diagonal and samples the second row of each strip, such as (6, 7) for strip
    // 3, which is red again since 3 % 3 = 0.
    for (int i = 0; i < 32; ++i) EXPECT_EQ(f.Pixel(i * 2, i * 2 + 1), colours[i % 3]) << i;
  }
}

// With several threads each draw is set up once and every band of rows is
// drawn from that one set-up: sprites given in world coordinates through a
// projection (as the renderer's 2-D draws are), scaled and turned, as strips
// and fans, with lines and points, cut by the target's edges and crossing
// the bands' edges, give the one-thread picture. The queue is drawn whole
// by the threads (many draws), set up on the calling thread and drawn in
// bands (few large draws), or drawn on the calling thread alone (few small
// draws).
TEST(RasterPipeline, DrawsSetUpOnceGiveTheSamePixelsInEveryBand) {
  // 32 bytes in the order of the pre-lit vertex format, as the device reads the arrays by offset.
  struct Vertex {
    float x, y, z;
    uint32_t reserved, diffuse, specular;
    float u, v;
  };
  // The number of sprites and their size together choose the way the queue is drawn.
  struct Case {
    const char* name;
    int sprites;
    float size;
  };
  // If the device's rules for choosing a way change, these numbers may all fall on the same one,
  // and the comparison would cover less without failing.
  const Case cases[] = {{"many draws", 40, 40}, {"few large draws", 5, 150}, {"few small draws", 5, 12}};
  std::vector<uint32_t> texels(32 * 32);
  for (size_t i = 0; i < texels.size(); ++i) texels[i] = static_cast<uint32_t>(i * 0x9E3779B1u) | 0x40000000u;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint32_t> pictures[2];
    for (unsigned threads : {1u, 4u}) {
      // 203 rows cannot be split evenly between four threads, so bands of unequal height are
      // covered too.
      DeviceFixture f(301, 203);
      f.device->SetThreadCount(threads);
      f.device->SetRenderState(RenderState::ZENABLE, 0);
      f.device->SetRenderState(RenderState::LIGHTING, 0);
      f.device->SetRenderState(RenderState::CULLMODE, static_cast<uint32_t>(raster::Cull::NONE));
      f.device->SetRenderState(RenderState::ALPHABLENDENABLE, 1);
      f.device->SetRenderState(RenderState::SRCBLEND, static_cast<uint32_t>(Blend::SRCALPHA));
      f.device->SetRenderState(RenderState::DESTBLEND, static_cast<uint32_t>(Blend::INVSRCALPHA));
      f.device->SetTextureStageState(0, TextureStageState::MAGFILTER, 2);
      f.device->SetTextureStageState(0, TextureStageState::MINFILTER, 2);
      f.device->SetTextureStageState(0, TextureStageState::ALPHAOP, Op(TextureOp::MODULATE));
      f.device->SetTextureStageState(0, TextureStageState::ALPHAARG2, arg::kDiffuse);
      // 301 units across 301 pixels, shifted by half a unit: world 0 lands at 0.5 on the target,
      // and a step of one unit is a step of one pixel.
      f.device->SetTransform(raster::TransformType::PROJECTION,
                             d3dx::MatrixOrthoOffCenterLH(-0.5f, 300.5f, 202.5f, -0.5f, 0, 10));
      auto texture = f.MakeTexture(32, 32, texels);
      // Cleared to a colour other than black, which the check at the end uses to tell whether
      // anything was drawn.
      f.device->Clear({}, clear_flags::kTarget, 0xFF102030u, 0, 0);
      f.device->BeginScene();
      for (int i = 0; i < c.sprites; ++i) {
        // The multiplications scatter the centres repeatably, from 15 units outside the left and
        // top edges to beyond the right and lower ones, so some sprites are cut and some miss the
        // target.
        const float cx = static_cast<float>((i * 73) % 330) - 15, cy = static_cast<float>((i * 41) % 230) - 15;
        // Sprite 1 has its centre at (58, 26), an angle of 0.37 radians and a scale of 0.8; at
        // size 40 its half side h is 16.
        const float angle = static_cast<float>(i) * 0.37f, scale = 0.6f + static_cast<float>(i % 5) * 0.2f;
        // cs and sn already include the half side, so a corner is the centre plus or minus their
        // sums. At angle 0, sn is 0 and the corners are simply h away in x and y.
        const float h = c.size * scale / 2, cs = std::cos(angle) * h, sn = std::sin(angle) * h;
        // Alpha goes from 0xC0 down to 0x99 over 40 sprites, so the sprites stay translucent and
        // their order shows in the picture.
        const uint32_t colour = 0xC0FFFFFFu - static_cast<uint32_t>(i) * 0x01030507u;
        // Corners: top-left, top-right, bottom-right, bottom-left.
        const Vertex corner[4] = {{cx - cs + sn, cy - sn - cs, 1, 0, colour, 0, 0, 0},
                                  {cx + cs + sn, cy + sn - cs, 1, 0, colour, 0, 1, 0},
                                  {cx + cs - sn, cy + sn + cs, 1, 0, colour, 0, 1, 1},
                                  {cx - cs - sn, cy - sn + cs, 1, 0, colour, 0, 0, 1}};
        // A strip takes its corners in zigzag order, so the last two are swapped; in the fan's
        // order its triangles would not make up the square.
        const Vertex strip[4] = {corner[0], corner[1], corner[3], corner[2]};
        // Every third sprite goes without a texture, and its stage takes the diffuse colour
        // instead, so states change between queued draws.
        f.device->SetTexture(0, i % 3 == 2 ? nullptr : texture);
        f.device->SetTextureStageState(0, TextureStageState::COLORARG1, i % 3 == 2 ? arg::kDiffuse : arg::kTexture);
        const bool asFan = i % 2 == 0;
        ASSERT_EQ(f.device->DrawPrimitive(asFan ? PrimitiveType::TRIANGLEFAN : PrimitiveType::TRIANGLESTRIP,
                                          raster::fvf::kLVertex, {asFan ? corner : strip, sizeof corner}, 4),
                  Result::DD_OK);
        // Sprites 1, 5, 9 and so on also get a diagonal line and a point at each corner, which
        // puts other kinds of primitive between the triangles in the queue.
        if (i % 4 == 1) {
          const Vertex line[2] = {corner[0], corner[2]};
          ASSERT_EQ(f.device->DrawPrimitive(PrimitiveType::LINELIST, raster::fvf::kLVertex, {line, sizeof line}, 2),
                    Result::DD_OK);
          ASSERT_EQ(f.device->DrawPrimitive(PrimitiveType::POINTLIST, raster::fvf::kLVertex, {corner, sizeof corner}, 4),
                    Result::DD_OK);
        }
      }
      f.device->EndScene();
      pictures[threads == 1 ? 0 : 1] = f.target->ReadArgb();
    }
    // Picture 0 is the one-thread run and picture 1 the four-thread run.
    EXPECT_TRUE(pictures[0] == pictures[1]);
    // Something was drawn over the clear colour.
    EXPECT_NE(std::count(pictures[0].begin(), pictures[0].end(), 0xFF102030u), static_cast<ptrdiff_t>(pictures[0].size()));
  }
}

// A horizontal line whose ends carry the same colour is shaded in runs; it
// gives what shading each step's pixel gives (the same line with ends that
// differ only in a colour that is not used): leftwards and rightwards, cut
// by the target's edges, and with steps that round to the same pixel, which
// is then blended twice.
TEST(RasterPipeline, HorizontalLinesOfOneColourDrawWhatTheirStepsDraw) {
  // The ends of a line in x and the row it lies on.
  struct Case {
    const char* name;
    float x0, x1, y;
  };
  // Fractional ends are there because the steps have to be rounded to pixels: a run must cover the
  // same pixels, the same number of times, in either direction.
  const Case cases[] = {
      {"rightwards", 2.0f, 40.0f, 3.0f},       {"leftwards", 40.5f, 3.25f, 5.0f},
      {"cut by the edges", -9.5f, 70.0f, 7.0f}, {"a pixel stepped twice", 0.6f, 2.1f, 9.0f},
      {"short steps", 10.3f, 14.9f, 11.0f},    {"shorter than a pixel", 20.2f, 20.7f, 13.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint32_t> pictures[2];
    // Round 0 gives the ends the same colour, round 1 ends that differ in specular alone.
    for (int differing = 0; differing < 2; ++differing) {
      DeviceFixture f(64, 16);
      f.PlainStates();
      f.device->SetRenderState(RenderState::ALPHABLENDENABLE, 1);
      f.device->SetRenderState(RenderState::SRCBLEND, static_cast<uint32_t>(Blend::SRCALPHA));
      f.device->SetRenderState(RenderState::DESTBLEND, static_cast<uint32_t>(Blend::INVSRCALPHA));
      f.device->Clear({}, clear_flags::kTarget, 0xFF000000u, 0, 0);
      f.device->BeginScene();
      // Specular is not turned on here, so the 0x00010101 changes no pixel; it only makes the two
      // ends unequal, and the line is then shaded step by step.
      ASSERT_EQ(f.DrawTL(PrimitiveType::LINELIST, {{c.x0, c.y, 0.5f, 1, 0x80FF4020u, 0, 0, 0},
                                                   {c.x1, c.y, 0.5f, 1, 0x80FF4020u, differing ? 0x00010101u : 0u,
                                                    0, 0}}),
                Result::DD_OK);
      f.device->EndScene();
      pictures[differing] = f.target->ReadArgb();
    }
    EXPECT_TRUE(pictures[0] == pictures[1]);
  }
  // The pixel two steps round to is blended twice: brighter than once.
  DeviceFixture f(8, 4);
  f.PlainStates();
  f.device->SetRenderState(RenderState::ALPHABLENDENABLE, 1);
  f.device->SetRenderState(RenderState::SRCBLEND, static_cast<uint32_t>(Blend::SRCALPHA));
  f.device->SetRenderState(RenderState::DESTBLEND, static_cast<uint32_t>(Blend::INVSRCALPHA));
  f.device->Clear({}, clear_flags::kTarget, 0xFF000000u, 0, 0);
  f.device->BeginScene();
  // Its steps both land on pixel 1. Blended at alpha 0x80 over black, red is about 128 after the
  // first and about 192 after the second.
  f.DrawTL(PrimitiveType::LINELIST, {{0.6f, 1, 0.5f, 1, 0x80FF0000u, 0, 0, 0}, {2.1f, 1, 0.5f, 1, 0x80FF0000u, 0, 0, 0}});
  // The line to compare with: from 4 to 5 with the end left out, it blends pixel 4 once, giving
  // about 128.
  f.DrawTL(PrimitiveType::LINELIST, {{4.0f, 2, 0.5f, 1, 0x80FF0000u, 0, 0, 0}, {5.0f, 2, 0.5f, 1, 0x80FF0000u, 0, 0, 0}});
  f.device->EndScene();
  EXPECT_GT(f.Pixel(1, 1) & 0xFF0000u, f.Pixel(4, 2) & 0xFF0000u);
  // The start at 0.6 is rounded to pixel 1, not cut down to 0, and the end near 2 is left out, so
  // both neighbours stay black.
  EXPECT_EQ(f.Pixel(0, 1) & 0xFFFFFFu, 0u);
  EXPECT_EQ(f.Pixel(2, 1) & 0xFFFFFFu, 0u);
}

// A rectangle drawn as a four-corner fan (which the drawer may draw row by
// row as one piece) gives the same pixels as the same two triangles drawn
// as a list: sprites at whole and half pixels, scaled, flipped, tinted,
// point-sampled, cut by the target's edge, wound either way, culled, and
// large enough to be shared by several threads.
TEST(RasterPipeline, RectangleFansDrawWhatTheirTwoTrianglesDraw) {
  // A rectangle's edges and texture coordinates, followed by options whose defaults are an
  // untinted, linearly filtered, unculled draw on one thread. Cases name just the members they
  // change, so a new member belongs at the end.
  struct Case {
    const char* name;
    float l, t, r, b;
    float u0, v0, u1, v1;
    uint32_t colour = 0xFFFFFFFFu;
    uint32_t filter = 2;  // linear
    bool reversed = false;
    raster::Cull cull = raster::Cull::NONE;
    unsigned threads = 1;
    bool alphaFromTexture = false;  // else texture alpha times diffuse alpha
  };
  // The texture is 16 texels wide. Edges at 3.5 and 19.5 put the pixel centres 4 to 19 on texel
  // centres; edges at 3 and 19 put them midway between texels, where linear filtering mixes
  // neighbours. The window from 0.25 to 0.75 shows 8 texels on 8 pixels.
  const Case cases[] = {
      {"whole pixels", 3.5f, 5.5f, 19.5f, 21.5f, 0, 0, 1, 1},
      {"whole pixels, point", 3.5f, 5.5f, 19.5f, 21.5f, 0, 0, 1, 1, 0xFFFFFFFFu, 1},
      {"half pixels", 3, 5, 19, 21, 0, 0, 1, 1},
      {"scaled", 2.5f, 4.5f, 42.5f, 30.5f, 0, 0, 1, 1},
      {"window of the texture", 10.5f, 10.5f, 18.5f, 18.5f, 0.25f, 0.25f, 0.75f, 0.75f},
      {"flipped", 3.5f, 5.5f, 19.5f, 21.5f, 1, 1, 0, 0},
      {"tinted", 3.5f, 5.5f, 19.5f, 21.5f, 0, 0, 1, 1, 0x80FF8040u},
      {"cut by the edge", -6.5f, -3.5f, 9.5f, 12.5f, 0, 0, 1, 1},
      {"wound the other way", 3.5f, 5.5f, 19.5f, 21.5f, 0, 0, 1, 1, 0xFFFFFFFFu, 2, true},
      {"culled", 3.5f, 5.5f, 19.5f, 21.5f, 0, 0, 1, 1, 0xFFFFFFFFu, 2, true, raster::Cull::CCW},
      {"shared by threads", 0.5f, 0.5f, 256.5f, 256.5f, 0, 0, 1, 1, 0xFFFFFFFFu, 2, false, raster::Cull::NONE, 4},
      {"alpha from the texture", 3.5f, 5.5f, 19.5f, 21.5f, 0, 0, 1, 1, 0x80FF8040u, 2, false, raster::Cull::NONE, 1,
       true},
  };
  std::vector<uint32_t> texels(256);
  // The lowest alpha is 0x20, and half of that for the tinted cases, so the alpha test with
  // reference 1 rejects no texel.
  for (size_t i = 0; i < texels.size(); ++i) texels[i] = static_cast<uint32_t>(i * 0x9E3779B1u) | 0x20000000u;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint32_t> pictures[2];
    // Round 0 draws the fan and round 1 the list, each on a fresh device with the same states.
    for (int asList = 0; asList < 2; ++asList) {
      DeviceFixture f(300, 300);
      f.device->SetThreadCount(c.threads);
      f.device->SetRenderState(RenderState::ZENABLE, 0);
      f.device->SetRenderState(RenderState::CULLMODE, static_cast<uint32_t>(c.cull));
      f.device->SetRenderState(RenderState::ALPHABLENDENABLE, 1);
      f.device->SetRenderState(RenderState::SRCBLEND, static_cast<uint32_t>(Blend::SRCALPHA));
      f.device->SetRenderState(RenderState::DESTBLEND, static_cast<uint32_t>(Blend::INVSRCALPHA));
      f.device->SetRenderState(RenderState::ALPHATESTENABLE, 1);
      f.device->SetRenderState(RenderState::ALPHAREF, 1);
      f.device->SetRenderState(RenderState::ALPHAFUNC, static_cast<uint32_t>(raster::Compare::GREATEREQUAL));
      f.device->SetTextureStageState(0, TextureStageState::MAGFILTER, c.filter);
      f.device->SetTextureStageState(0, TextureStageState::MINFILTER, c.filter);
      // Clamping keeps linear samples at the rectangle's border from taking in texels of the
      // opposite side.
      f.device->SetTextureStageState(0, TextureStageState::ADDRESS, 3);  // clamp
      // When this is skipped, the stage keeps the alpha operation the fixture left it with, so the
      // tint's alpha of 0x80 does not take part.
      if (!c.alphaFromTexture) {
        f.device->SetTextureStageState(0, TextureStageState::ALPHAOP, Op(TextureOp::MODULATE));
        f.device->SetTextureStageState(0, TextureStageState::ALPHAARG2, arg::kDiffuse);
      }
      f.device->SetTexture(0, f.MakeTexture(16, 16, texels));
      std::vector<TLVertex> fan = DeviceFixture::Quad(c.l, c.t, c.r, c.b, c.colour, c.u0, c.v0, c.u1, c.v1);
      // Reversing the corners turns the winding round and also starts the fan at what was its last
      // corner.
      if (c.reversed) std::reverse(fan.begin(), fan.end());
      f.device->BeginScene();
      if (asList == 1) {
        // The same split a fan makes: corners 0, 1, 2 and then 0, 2, 3. Another diagonal would
        // give other triangles and prove nothing about the fan.
        f.DrawTL(PrimitiveType::TRIANGLELIST, {fan[0], fan[1], fan[2], fan[0], fan[2], fan[3]});
      } else {
        f.DrawTL(PrimitiveType::TRIANGLEFAN, fan);
      }
      f.device->EndScene();
      pictures[asList] = f.target->ReadArgb();
    }
    EXPECT_TRUE(pictures[0] == pictures[1]);
    // Nothing drawn: every pixel as the untouched far corner.
    const uint32_t untouched = pictures[0].back();
    // Equal pictures could both be empty. The largest rectangle ends at 256.5 of 300, so the far
    // corner is untouched in every case, and only the culled case may consist of that colour
    // throughout.
    EXPECT_EQ(std::all_of(pictures[0].begin(), pictures[0].end(), [&](uint32_t p) { return p == untouched; }),
              c.cull == raster::Cull::CCW);
  }
}

// CreateTexture takes size, format and mip count by reference and writes back what it really made,
// so each case checks those as well as the surface itself.
TEST(D3dx, TexturesTakeTheSizeAndFormatTheDeviceNeeds) {
  DeviceFixture f;
  // A copy of the device's own description with one restriction added; the device itself is not
  // changed.
  Device3DDesc square = f.device->Caps();
  square.triTextureCaps |= texture_caps::kSquareOnly;
  // For a square-only device 300 x 100 becomes 512 x 512, the smallest power-of-two square that
  // holds both sides. A format that is not kept is replaced by one with at least as many bits per
  // channel.
  const struct {
    const char* label;
    const Device3DDesc* caps;
    uint32_t w, h;
    d3dx::SurfaceFormat format;
    uint32_t ew, eh;
    d3dx::SurfaceFormat expectedFormat;
  } cases[] = {
      {"any size", &f.device->Caps(), 300, 100, d3dx::SurfaceFormat::A8R8G8B8, 300, 100,
       d3dx::SurfaceFormat::A8R8G8B8},
      {"square only", &square, 300, 100, d3dx::SurfaceFormat::X8R8G8B8, 512, 512, d3dx::SurfaceFormat::X8R8G8B8},
      {"16-bit with alpha", &f.device->Caps(), 64, 64, d3dx::SurfaceFormat::A4R4G4B4, 64, 64,
       d3dx::SurfaceFormat::A4R4G4B4},
      {"format not kept", &f.device->Caps(), 8, 8, d3dx::SurfaceFormat::A1R5G5B5, 8, 8, d3dx::SurfaceFormat::A8R8G8B8},
  };
  for (const auto& c : cases) {
    // Fresh variables for each case, because the call overwrites them.
    uint32_t w = c.w, h = c.h, mips = 0;
    d3dx::SurfaceFormat format = c.format;
    std::shared_ptr<Surface> texture;
    ASSERT_EQ(d3dx::CreateTexture(*f.display, *c.caps, d3dx::kTextureNoMipmap, w, h, format, texture, mips),
              Result::DD_OK)
        << c.label;
    EXPECT_EQ(w, c.ew) << c.label;
    EXPECT_EQ(h, c.eh) << c.label;
    EXPECT_EQ(format, c.expectedFormat) << c.label;
    EXPECT_EQ(texture->Width(), c.ew) << c.label;
    // No mipmaps means one level, the texture itself, not zero.
    EXPECT_EQ(mips, 1u);
  }
  // A width of zero is refused even though the height and the format are good.
  uint32_t w = 0, h = 4, mips = 0;
  d3dx::SurfaceFormat format = d3dx::SurfaceFormat::A8R8G8B8;
  std::shared_ptr<Surface> texture;
  EXPECT_EQ(d3dx::CreateTexture(*f.display, f.device->Caps(), 0, w, h, format, texture, mips), Result::E_INVALIDARG);
}

TEST(D3dx, LoadingFromMemoryConvertsAndChecksTheSource) {
  DeviceFixture f;
  auto texture = f.MakeSurface(4, 2, PixelFormat::kR5G6B5, surface_caps::kTexture);
  const uint32_t pixels[8] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF, 0, 0, 0, 0xFFFFFFFF};
  // 4 x 2 pixels of 4 bytes need 32 bytes, and the length given is 28, so the source must be
  // refused before its last pixel is read.
  EXPECT_EQ(d3dx::LoadTextureFromMemory(*texture, 0, pixels, sizeof pixels - 4, d3dx::SurfaceFormat::A8R8G8B8, 4, 2,
                                        0, nullptr, d3dx::Filter::POINT),
            Result::E_INVALIDARG);
  ASSERT_EQ(d3dx::LoadTextureFromMemory(*texture, 0, pixels, sizeof pixels, d3dx::SurfaceFormat::A8R8G8B8, 4, 2, 0,
                                        nullptr, d3dx::Filter::POINT),
            Result::DD_OK);
  const auto out = texture->ReadArgb();
  // Pixels run row by row, so index 7 is the last one of the second row. Pure colours come back
  // exactly from 5-6-5, and since that format has no alpha they read as opaque.
  EXPECT_EQ(out[0], 0xFFFF0000u);
  EXPECT_EQ(out[2], 0xFF0000FFu);
  EXPECT_EQ(out[7], 0xFFFFFFFFu);
  // Columns 2 to 5 of a source that is 4 wide.
  const TRect outside(2, 0, 6, 2);
  EXPECT_EQ(d3dx::LoadTextureFromMemory(*texture, 0, pixels, sizeof pixels, d3dx::SurfaceFormat::A8R8G8B8, 4, 2, 0,
                                        &outside, d3dx::Filter::POINT),
            Result::DDERR_INVALIDRECT);
}

TEST(D3dx, OrthographicOffCentreMapsTheRectangleToTheUnitSquare) {
  // Left 10, right 30, bottom 50, top 10: the top has the smaller y, so the matrix turns y over,
  // and depth 0.1 to 1000 maps to 0 to 1.
  const TMatrix4 m = d3dx::MatrixOrthoOffCenterLH(10, 30, 50, 10, 0.1f, 1000);
  const TVec3 topLeft = TMatrix4::TransformPoint({10, 10, 0.1f}, m);
  const TVec3 bottomRight = TMatrix4::TransformPoint({30, 50, 1000}, m);
  EXPECT_FLOAT_EQ(topLeft.x, -1);
  EXPECT_FLOAT_EQ(topLeft.y, 1);
  // An absolute tolerance, because EXPECT_FLOAT_EQ allows only a few units in the last place,
  // which is next to nothing around zero.
  EXPECT_NEAR(topLeft.z, 0, 1e-6);
  EXPECT_FLOAT_EQ(bottomRight.x, 1);
  EXPECT_FLOAT_EQ(bottomRight.y, -1);
  EXPECT_FLOAT_EQ(bottomRight.z, 1);
}

}  // namespace
}  // namespace host::display

namespace host::display {
namespace {

TEST(RasterPipeline, DrawsIntoATextureAndThenWithIt) {
  DeviceFixture f;
  f.PlainStates();
  auto plain = f.MakeSurface(8, 8, PixelFormat::kA8R8G8B8, surface_caps::kTexture);
  // A texture made without the 3D device capability cannot be drawn into.
  EXPECT_EQ(f.device->SetRenderTarget(plain), Result::DDERR_INVALIDCAPS);
  auto canvas = f.MakeSurface(8, 4, PixelFormat::kA8R8G8B8, surface_caps::kTexture | surface_caps::k3DDevice);
  ASSERT_EQ(f.device->SetRenderTarget(canvas), Result::DD_OK);
  EXPECT_EQ(f.device->GetRenderTarget(), canvas);
  // Setting the target also resets the viewport to its size, 8 x 4 here; with the old, larger one
  // the draws would not be clipped to the canvas.
  raster::Viewport vp;
  f.device->GetViewport(vp);
  EXPECT_EQ(vp.width, 8u);
  EXPECT_EQ(vp.height, 4u);
  f.device->BeginScene();
  f.device->Clear({}, clear_flags::kTarget, 0x00000000u, 1.0f, 0);
  // Fills the right half. Nothing is blended, so the texture receives the alpha 0x80 as it is.
  f.DrawTL(PrimitiveType::TRIANGLEFAN, DeviceFixture::Quad(4, 0, 8, 4, 0x80FF0000u));
  f.device->EndScene();
  // Index 5 is x = 5 in the first row, within the quad; index 1 is left of it and still clear.
  EXPECT_EQ(canvas->ReadArgb()[5], 0x80FF0000u);
  EXPECT_EQ(canvas->ReadArgb()[1], 0x00000000u);
  // The drawn texture on the main target, one texel per pixel.
  ASSERT_EQ(f.device->SetRenderTarget(f.target), Result::DD_OK);
  f.device->SetTexture(0, canvas);
  f.device->SetTextureStageState(0, TextureStageState::COLORARG1, arg::kTexture);
  f.device->BeginScene();
  // Eight pixels by four for a canvas of the same size; the clear left half arrives as black.
  f.DrawTL(PrimitiveType::TRIANGLEFAN, DeviceFixture::Quad(0, 0, 8, 4));
  f.device->EndScene();
  EXPECT_EQ(f.Pixel(6, 2), 0xFFFF0000u);
  EXPECT_EQ(f.Pixel(1, 2), 0xFF000000u);
}

// Both calls have valid arguments and would otherwise be expected to succeed, so the results can
// come only from the injected faults.
TEST(D3dx, LoadingCanBeMadeToFail) {
  DeviceFixture f;
  auto texture = f.MakeSurface(2, 2, PixelFormat::kA8R8G8B8, surface_caps::kTexture);
  const uint32_t pixels[4] = {};
  f.system.Faults().Inject(DeviceCall::LoadTextureFromMemory, Result::DDERR_SURFACELOST);
  EXPECT_EQ(d3dx::LoadTextureFromMemory(*texture, 0, pixels, sizeof pixels, d3dx::SurfaceFormat::A8R8G8B8, 2, 2, 0,
                                        nullptr, d3dx::Filter::POINT),
            Result::DDERR_SURFACELOST);
  f.system.Faults().Inject(DeviceCall::CreateTexture, Result::DDERR_OUTOFVIDEOMEMORY);
  uint32_t w = 4, h = 4, mips = 0;
  d3dx::SurfaceFormat format = d3dx::SurfaceFormat::A8R8G8B8;
  std::shared_ptr<Surface> made;
  EXPECT_EQ(d3dx::CreateTexture(*f.display, f.device->Caps(), 0, w, h, format, made, mips),
            Result::DDERR_OUTOFVIDEOMEMORY);
  // A failed creation must leave the caller's pointer empty.
  EXPECT_EQ(made, nullptr);
}

}  // namespace
}  // namespace host::display

#include <random>

#include "host/display/raster/texture_sampler.h"

namespace host::display {
namespace {

TEST(TextureSampler, WideBilinearEqualsTheScalarOne) {
  // A fixed seed gives the same inputs on each run, so a failure can be repeated.
  std::mt19937 random(7);
  auto next = [&] { return static_cast<uint32_t>(random()); };
  for (int i = 0; i < 200000; ++i) {
    const uint32_t t[4] = {next(), next(), next(), next()};
    // The weights are eighths of a byte's range and no more: 0 to 255, never a full 256, as they
    // come from the top eight bits of a fraction.
    const uint32_t wx = next() % 256, wy = next() % 256;
    ASSERT_EQ(raster::TextureSampler::BilinearWide(t[0], t[1], t[2], t[3], wx, wy),
              raster::TextureSampler::Bilinear(t[0], t[1], t[2], t[3], wx, wy))
        << std::hex << t[0] << " " << t[1] << " " << t[2] << " " << t[3] << " " << wx << " " << wy;
  }
}

// The sampler's own rounding is std::llround's, halves and all.
TEST(TextureSampler, RoundingEqualsTheLibrarys) {
  std::mt19937 random(5);
  // Halves of both signs show which way ties go: 2.5 becomes 3 and -2.5 becomes -3.
  // 0.49999999999999994 is the largest double below one half, and adding 0.5 to it rounds up to 1,
  // so the simple method gets it wrong. 4503599627370495.5 is the largest double that still has a
  // half.
  std::vector<double> values = {0.0, -0.0, 0.5, -0.5, 1.5, -1.5, 2.5, -2.5, 0.49999999999999994, -0.49999999999999994,
                                4503599627370495.5, -4503599627370495.5, 1e14, -1e14, 123456789.5000001};
  std::uniform_real_distribution<double> any(-1e14, 1e14), small(-4.0, 4.0);
  // Values up to 1e14 alternate with small ones, since numbers spread over the wide range would
  // hardly ever fall near zero.
  for (int i = 0; i < 10000; ++i) values.push_back(i % 2 ? any(random) : small(random));
  for (double v : values) {
    ASSERT_EQ(raster::TextureSampler::RoundHalfAway(v), std::llround(v)) << std::hexfloat << v;
  }
}

#if defined(__SSE2__)
// Four samples along a run, two per register (and four per register where
// the processor can), equal four scalar ones.
TEST(TextureSampler, FourBilinearSamplesEqualTheScalarOnes) {
  std::mt19937 random(9);
  auto next = [&] { return static_cast<uint32_t>(random()); };
  // Rows are 19 texels apart though 16 are used, so confusing the pitch with the width reads the
  // wrong texels.
  constexpr int64_t kPitch = 19;
  std::vector<uint32_t> texels(kPitch * 16);
  for (uint32_t& t : texels) t = next();
  // The mask sets the alpha of each texel before filtering, for textures whose alpha byte means
  // nothing.
  for (uint32_t orMask : {0u, 0xFF000000u}) {
    for (int i = 0; i < 20000; ++i) {
      // Starts and steps that keep all four samples inside 16 x 16 texels.
      const int64_t u = (int64_t{6 + next() % 3} << 32) + next(), v = (int64_t{6 + next() % 3} << 32) + next();
      // Positions are fixed point with 32 fraction bits. The step lies between -1.5 and 1.5
      // texels; three of them move a start in 6 to 9 to somewhere between 1.5 and 13.5, and the
      // neighbour one further is still below 16. Widening before the multiplication keeps it from
      // wrapping at 32 bits.
      const int64_t du = static_cast<int64_t>(next()) * 3 - (int64_t{3} << 31);
      const int64_t dv = static_cast<int64_t>(next()) * 3 - (int64_t{3} << 31);
      // The aligned store used for got requires a 16-byte boundary.
      alignas(16) uint32_t got[4], run[4];
      _mm_store_si128(reinterpret_cast<__m128i*>(got), raster::TextureSampler::BilinearFour(
                                                           texels.data(), kPitch, orMask, u, v, du, dv));
      // And the run helper, on this processor's widest path.
      raster::TextureSampler::BilinearInterior(texels.data(), kPitch, orMask, u, v, du, dv, 4, run);
      ASSERT_TRUE(std::equal(got, got + 4, run)) << i;
      for (int k = 0; k < 4; ++k) {
        const int64_t uk = u + k * du, vk = v + k * dv;
        const uint32_t* p = texels.data() + (vk >> 32) * kPitch + (uk >> 32);
        // The whole part picks the texel and the top eight fraction bits are the weight: 6.5 is
        // 0x680000000, which gives texel 6 and weight 0x80.
        const uint32_t wx = static_cast<uint32_t>(uk >> 24) & 0xFFu, wy = static_cast<uint32_t>(vk >> 24) & 0xFFu;
        ASSERT_EQ(got[k], raster::TextureSampler::Bilinear(p[0] | orMask, p[1] | orMask, p[kPitch] | orMask,
                                                           p[kPitch + 1] | orMask, wx, wy))
            << i << " " << k;
      }
    }
  }
}

// Runs of any length (eight or four per register where the processor can,
// the last group overlapping the one before) equal the scalar samples.
TEST(TextureSampler, LongRunsOfBilinearSamplesEqualTheScalarOnes) {
  std::mt19937 random(13);
  auto next = [&] { return static_cast<uint32_t>(random()); };
  constexpr int64_t kPitch = 37;
  std::vector<uint32_t> texels(kPitch * 32);
  for (uint32_t& t : texels) t = next();
  for (uint32_t orMask : {0u, 0xFF000000u}) {
    // Counts below four, between four and eight, exact groups, and groups with a remainder, so
    // each way of finishing a run is reached.
    for (int32_t count : {1, 3, 5, 7, 8, 12, 13, 20}) {
      for (int i = 0; i < 5000; ++i) {
        // Steps of up to half a texel either way from the middle of 32 x 32
        // texels keep every sample inside.
        const int64_t u = (int64_t{14 + next() % 3} << 32) + next(), v = (int64_t{14 + next() % 3} << 32) + next();
        // A step is between -0.5 and 0.5 texels. From a start in 14 to 17, the 19 steps of the
        // longest run stay between 4.5 and 26.5, inside the 32 rows and columns.
        const int64_t du = static_cast<int64_t>(next()) - (int64_t{1} << 31);
        const int64_t dv = static_cast<int64_t>(next()) - (int64_t{1} << 31);
        // Holds the longest count in the list above; a longer one needs a larger array.
        uint32_t run[20];
        raster::TextureSampler::BilinearInterior(texels.data(), kPitch, orMask, u, v, du, dv, count, run);
        for (int k = 0; k < count; ++k) {
          const int64_t uk = u + k * du, vk = v + k * dv;
          const uint32_t* p = texels.data() + (vk >> 32) * kPitch + (uk >> 32);
          const uint32_t wx = static_cast<uint32_t>(uk >> 24) & 0xFFu, wy = static_cast<uint32_t>(vk >> 24) & 0xFFu;
          ASSERT_EQ(run[k], raster::TextureSampler::Bilinear(p[0] | orMask, p[1] | orMask, p[kPitch] | orMask,
                                                             p[kPitch + 1] | orMask, wx, wy))
              << count << " " << i << " " << k;
        }
      }
    }
  }
}
#endif

}  // namespace
}  // namespace host::display

#include "host/display/raster/pixel_ops.h"
#include "host/display/raster/span_blend.h"

namespace host::display {
namespace {

// The span blend (several pixels at a time, with shortcuts for runs of
// clear and of opaque pixels) writes what the per-pixel functions write,
// for every blend, alpha test and forced alpha, at every run length.
TEST(SpanBlend, EqualsThePerPixelBlend) {
  using raster::SpanBlend;
  std::mt19937 random(11);
  auto next = [&] { return static_cast<uint32_t>(random()); };
  // Sources with runs of clear and of opaque pixels among mixed ones: runs
  // of sixteen, then of eight.
  std::vector<uint32_t> src(100), dst(100);
  // Pixels 0 to 15 are clear, 16 to 31 opaque and 32 to 47 mixed; from 48 on the same three kinds
  // follow in groups of eight.
  for (size_t i = 0; i < src.size(); ++i) {
    const uint32_t kind = (i < 48 ? i / 16 : i / 8) % 3;
    // Clear pixels keep random colours under their zero alpha, so a shortcut that let those
    // colours through would show.
    src[i] = kind == 0 ? next() & 0x00FFFFFFu : kind == 1 ? next() | 0xFF000000u : next();
    dst[i] = next();
  }
  for (SpanBlend blend : {SpanBlend::kReplace, SpanBlend::kNormal, SpanBlend::kAdditive}) {
    for (uint32_t ref : {0u, 1u, 128u}) {
      for (uint32_t force : {0u, 0xFF000000u}) {
        // Zero must write nothing; the others fall on, just before and just after group sizes, and
        // end inside different kinds of run.
        for (int32_t n : {0, 3, 4, 9, 16, 17, 31, 40, 67, 100}) {
          SCOPED_TRACE(testing::Message() << static_cast<int>(blend) << " ref " << ref << " force " << force << " n " << n);
          // Both copies hold the full 100 pixels, so comparing them whole also catches writes past
          // n.
          std::vector<uint32_t> got = dst, want = dst;
          // A reference of 0 is passed with the alpha test switched off; the loop below then skips
          // nothing either, as no alpha is below 0.
          raster::BlendSpan(blend, got.data(), src.data(), n, 0, ref != 0, raster::Compare::GREATEREQUAL, ref, force);
          for (int32_t i = 0; i < n; ++i) {
            const uint32_t s = src[i];
            if ((s >> 24) < ref) continue;
            // The forced alpha goes into the target pixel before the blend reads it and into the
            // result afterwards, and pixels that fail the alpha test are left without it.
            const uint32_t d = want[i] | force;
            want[i] = (blend == SpanBlend::kReplace  ? s
                       : blend == SpanBlend::kNormal ? raster::BlendNormal(s, d)
                                                     : raster::BlendAdditive(s, d)) |
                      force;
          }
          ASSERT_EQ(got, want);
        }
      }
    }
  }
}

}  // namespace
}  // namespace host::display
