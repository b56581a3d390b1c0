/*
 * Draws particles set up by short Lua scripts on a memory display, then checks the vertices left
 * in the services' shared buffers and, in some tests, the pixels of the back buffer. The fixture
 * opens the display and adds the white texture first; a test then makes its system, creates
 * particles and calls DrawFrame, and reads the buffers only after that. The last test works on the
 * particle pool alone, without display or script.
 */
#include <string>

#include "core/particles/particle_renderer_2d.h"
#include "core/platform/settings/settings_keys.h"
#include "particle_fixture.h"

namespace {

// One particle at (100, 50), white on a 32 x 32 texture.
const char* kOneParticle = "SetNumParticles(4); SetTexture('white.png');"
                           "pPosition:Init(Vec2(100, 50)); pColor:Init(Color(1, 0.5, 0, 1))";

class ParticleRendererTest : public ParticleTest {
 protected:
  // The base set-up must come first, since it makes the services. The viewport covers the whole
  // 320 x 240 display, so script positions can be compared directly with back buffer pixels.
  void SetUp() override {
    ParticleTest::SetUp();
    OpenDisplay(320, 240);
    renderer->SetViewport(TRect(0, 0, 320, 240));
    AddSolidPng("white.png", 32, 32, 0xFFFFFFFFu);
  }
  // Draws one whole frame. The black fill gives the pixel checks a known background, and the
  // system draws between Begin2d and End2d. A failed ASSERT leaves only this helper, not the test
  // that called it.
  void DrawFrame(TLuaParticleSystem& system) {
    ASSERT_TRUE(renderer->BeginDraw(false));
    renderer->FillRect(TRect(0, 0, 320, 240), TColorF{0, 0, 0, 1});
    ASSERT_TRUE(renderer->Begin2d());
    system.Draw(*renderer, TVec3{0, 0, 0});
    renderer->End2d();
    renderer->EndDraw(false);
  }
};

TEST_F(ParticleRendererTest, DrawsEachParticleAsAQuadInBothForms) {
  for (const char* broken : {"0", "1"}) {
    settings.SetConfig(kSettingBrokenIndexedVerts, broken);
    auto system = MakeSystem(kOneParticle);
    system->CreateParticles(1);
    DrawFrame(*system);
    const auto& buffers = services->Buffers();
    // With the setting at "1" a quad is two separate triangles of six vertices and no indices;
    // with "0" it is four vertices shared through indices.
    const uint32_t corners = broken[0] == '1' ? 6u : 4u;
    EXPECT_EQ(buffers.cornersPerQuad, corners);
    EXPECT_EQ(buffers.indices.empty(), corners == 6);
    // The quad from (83.5, 33.5) to (115.5, 65.5), the half-pixel shift included.
    const TColoredVertex& first = buffers.vertices[0];
    // Half of 32 is 16, so the left edge is 100 - 16 - 0.5 = 83.5 and the top is 50 - 16 - 0.5 =
    // 33.5.
    EXPECT_FLOAT_EQ(first.x, 83.5f);
    EXPECT_FLOAT_EQ(first.y, 33.5f);
    // Alpha is the top byte, then red, green and blue. Green 0.5 * 255 = 127.5 is cut to 127,
    // which is 0x7F.
    EXPECT_EQ(first.diffuse, 0xFFFF7F00u);
    // The corner opposite the first sits at index 4 in the six-vertex form and at index 3 in the
    // four-vertex form.
    const TColoredVertex& last = buffers.vertices[corners == 6 ? 4 : 3];
    EXPECT_FLOAT_EQ(last.x, 115.5f);
    EXPECT_FLOAT_EQ(last.y, 65.5f);
    // On the display: inside the quad the particle's colour, outside black.
    EXPECT_EQ(BackBufferPixel(100, 50) & 0xFFFFFFu, 0xFF7F00u) << broken;
    EXPECT_EQ(BackBufferPixel(90, 40) & 0xFFFFFFu, 0xFF7F00u) << broken;
    EXPECT_EQ(BackBufferPixel(120, 50) & 0xFFFFFFu, 0u) << broken;
    EXPECT_EQ(BackBufferPixel(100, 70) & 0xFFFFFFu, 0u) << broken;
  }
}

TEST_F(ParticleRendererTest, UpTurnsAndAlphaScalesTheQuad) {
  auto system =
      MakeSystem("SetNumParticles(1); SetTexture('white.png'); pPosition:Init(Vec2(100, 50));"
                 "pUp:Init(Vec2(1, 0)); pScale:Init(0.5)");
  system->CreateParticles(1);
  system->SetAlpha(0.5f);
  DrawFrame(*system);
  const TColoredVertex& first = services->Buffers().vertices[0];
  // Turned by 90 degrees, half the size: the first corner moves to the right top.
  EXPECT_FLOAT_EQ(first.x, 99.5f + 8.0f);
  // Half the scaled size is 16 * 0.5 = 8, so the offset (-8, -8) from the centre (99.5, 49.5)
  // turns into (8, -8).
  EXPECT_FLOAT_EQ(first.y, 49.5f - 8.0f);
  EXPECT_EQ(first.diffuse >> 24, 127u);
}

// 20000 quads of four vertices need 80000, more than the 65536 a 16-bit index can reach. One live
// particle is enough to see it, so the choice follows the pool's size and not the live count, and
// it overrides the setting.
TEST_F(ParticleRendererTest, TooManyQuadsForIndicesTakeSixVertices) {
  settings.SetConfig(kSettingBrokenIndexedVerts, "0");
  auto system =
      MakeSystem("SetNumParticles(20000); SetTexture('white.png'); pPosition:Init(Vec2(10, 10))");
  system->CreateParticles(1);
  DrawFrame(*system);
  EXPECT_EQ(services->Buffers().cornersPerQuad, 6u);
  EXPECT_NE(BackBufferPixel(10, 10) & 0xFFFFFFu, 0u);
}

TEST_F(ParticleRendererTest, NothingIsDrawnWithoutLiveParticles) {
  auto system = MakeSystem("SetNumParticles(4)");
  DrawFrame(*system);
  EXPECT_TRUE(services->Buffers().vertices.empty());
}

TEST_F(ParticleRendererTest, AnimatedTexturesDrawTheParticlesFrame) {
  AddSolidPng("anim/sheet.png", 128, 128, 0xFF0000FFu);
  AddFile("anim/walk.xml", R"(<sequence name="walk">
        <img name="sheet.png"/>
        <framelist>
          <frame x="100" y="50" w="20" h="20" regx="0" regy="0"/>
          <frame x="0" y="0" w="40" h="10" regx="10" regy="0"/>
        </framelist>
      </sequence>)");
  settings.SetConfig(kSettingBrokenIndexedVerts, "0");
  for (const char* framed : {"0", "1"}) {
    settings.SetConfig(kSettingAnimatedParticles, framed);
    auto system = MakeSystem("SetNumParticles(1); SetTexture('anim/walk'); "
                             "pPosition:Init(Vec2(100, 50)); pFrame:Init(1.7)");
    // Frame value 1.7 picks frame 1, the 40 x 10 rectangle at the sheet's origin.
    system->CreateParticles(1);
    DrawFrame(*system);
    const auto& vertices = services->Buffers().vertices;
    // The frame's rectangle in the 128 x 128 sheet.
    EXPECT_FLOAT_EQ(vertices[0].u, 0.0f) << framed;
    EXPECT_FLOAT_EQ(vertices[3].u, 40.0f / 128.0f) << framed;
    EXPECT_FLOAT_EQ(vertices[3].v, 10.0f / 128.0f) << framed;
    if (framed[0] == '1') {
      // Its own size, kept in register with frame 0 by the anchors.
      EXPECT_FLOAT_EQ(vertices[0].x, 79.5f);
      EXPECT_FLOAT_EQ(vertices[0].y, 39.5f);
      EXPECT_FLOAT_EQ(vertices[3].x, 119.5f);
      EXPECT_FLOAT_EQ(vertices[3].y, 49.5f);
    }
  }
}

TEST(ParticleCollectionTest, HandsOutRecordsInBlockOrderAndReusesThemLast) {
  TParticleCollection pool;
  // A pool of no records accepts a null block and has an empty free list.
  EXPECT_TRUE(pool.SetStorage(0, 10, nullptr));
  EXPECT_EQ(pool.FirstFree(), TParticleCollection::kNone);
  std::vector<float> block(30);
  ASSERT_TRUE(pool.SetStorage(3, 10, block.data()));
  std::vector<const float*> free;
  for (uint32_t i = pool.FirstFree(); i != TParticleCollection::kNone; i = pool.Next(i))
    free.push_back(pool.Record(i));
  EXPECT_EQ(free, (std::vector<const float*>{block.data(), block.data() + 10, block.data() + 20}));
  const uint32_t a = pool.TakeFree();
  const uint32_t b = pool.TakeFree();
  // A released record goes to the tail of the free list, so the untouched third record is handed
  // out before it.
  pool.Release(a);
  EXPECT_EQ(pool.GetCount(), 1u);
  // The third record comes before the one just given back.
  EXPECT_NE(pool.TakeFree(), a);
  EXPECT_EQ(pool.TakeFree(), a);
  EXPECT_EQ(pool.TakeFree(), TParticleCollection::kNone);
  // Records taken later join the live list behind b, which therefore stays first.
  EXPECT_EQ(pool.FirstLive(), b);
}

}  // namespace
