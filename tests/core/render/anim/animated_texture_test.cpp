/*
 * Loads animations from ".xml" and ".anm" files placed in the fixture's assets, draws their frames
 * and reads pixels back to see which part of the sheet landed where. The sheet's colours are
 * chosen so that a wrong source rectangle, a missing flip or a missing scale shows as a wrong
 * colour at the tested pixel. Other tests load damaged or incomplete files repeatedly and compare
 * standard error, since a fault must be reported once however often the animation is asked for.
 */
#include "core/render/anim/animated_texture.h"

#include <algorithm>
#include <cstring>

#include "../texture/texture_fixture.h"

namespace {

// Colours are 32-bit values with alpha in the top byte, then red, green and blue.
constexpr uint32_t kRed = 0xFFFF0000u;
constexpr uint32_t kGreen = 0xFF00FF00u;
constexpr uint32_t kBlue = 0xFF0000FFu;

class TAnimatedTextureTest : public TextureFixture {
 protected:
  void SetUp() override {
    TextureFixture::SetUp();
    OpenDisplay();
    // The sheet: blue, with a green 20 x 20 frame at (100, 50) whose top-left
    // 5 x 5 corner is red, and a red 40 x 10 frame at (0, 0) whose left
    // quarter is green.
    AddPng("anim/sheet.png", 128, 128, [](int x, int y) {
      if (x >= 100 && x < 120 && y >= 50 && y < 70) return x < 105 && y < 55 ? kRed : kGreen;
      if (x < 40 && y < 10) return x < 10 ? kGreen : kRed;
      return kBlue;
    });
    // Frames 0 and 1 are the two marked areas of the sheet. The third has no width, for the case
    // where nothing may be drawn.
    AddFile("anim/walk.xml", R"(<sequence name="walk">
        <img name="sheet.png"/>
        <framelist>
          <frame x="100" y="50" w="20" h="20" regx="0" regy="0"/>
          <frame x="0" y="0" w="40" h="10" regx="10" regy="0"/>
          <frame x="0" y="0" w="0" h="10"/>
        </framelist>
      </sequence>)");
  }
  std::shared_ptr<TAnimatedTexture> Walk() {
    return TAnimatedTexture::Get(*context, "anim/walk", "", "");
  }

  // A failed ASSERT leaves just this helper, not the test that called it, so the pixel checks
  // after it still run and may fail as well.
  template <class Drawing>
  void DrawFrame(Drawing drawing) {
    ASSERT_TRUE(renderer->BeginDraw(false));
    ASSERT_TRUE(renderer->Begin2d());
    drawing();
    renderer->End2d();
    renderer->EndDraw(false);
  }
};

TEST_F(TAnimatedTextureTest, AnimationsAreSharedByNameAndOverrides) {
  std::shared_ptr<TAnimatedTexture> walk = Walk();
  ASSERT_TRUE(walk);
  EXPECT_EQ(Walk(), walk);
  // The cache key is the animation's name and its two overrides joined by colons, so two empty
  // overrides leave "::" at the end.
  EXPECT_EQ(cache.Find("anim/walk::"), walk);
  EXPECT_TRUE(TAssetManager::GetTexture(cache.Find("anim/walk::")))
      << "an animated texture is a texture";
  EXPECT_EQ(walk->GetFrameCount(), 3);
  // The sheet is looked for beside the animation file, so "sheet.png" gains the folder "anim/";
  // the name also ends in a dot.
  EXPECT_STREQ(walk->GetFileName().CStr(), "anim/sheet.png.");
  EXPECT_FALSE(TAnimatedTexture::Get(*context, "anim/none", "", ""));
  EXPECT_FALSE(TAnimatedTexture::Get(*context, "anim/walk", "missing.png", ""));
}

TEST_F(TAnimatedTextureTest, TheCurrentFrameTakesOnlyValidIndices) {
  std::shared_ptr<TAnimatedTexture> walk = Walk();
  ASSERT_TRUE(walk);
  EXPECT_EQ(walk->GetWidth(), 20);
  // Three frames make 3 the first index past the end: it is ignored and frame 0 stays current. By
  // contrast -1 is accepted further down and means no frame, with width 0.
  walk->SetCurrentFrame(3);
  EXPECT_EQ(walk->GetCurrentFrame(), 0);
  walk->SetCurrentFrame(1);
  EXPECT_EQ(walk->GetWidth(), 40);
  // The rectangle is relative to the registration point: 40 wide with regx 10 gives -10 to 30. The
  // source rectangle below is in sheet coordinates instead.
  EXPECT_EQ(walk->GetFrameRect(1), TRect(-10, 0, 30, 10));
  EXPECT_EQ(walk->GetFrameSourceRect(0), TRect(100, 50, 120, 70));
  EXPECT_EQ(walk->GetFrameRect(7), TRect());
  walk->SetCurrentFrame(-1);
  EXPECT_EQ(walk->GetWidth(), 0);
  DrawFrame([&] { walk->DrawAt(300, 300, 1.0f, 1.0f, 0.0f, 0); });
  // The mask drops the top byte, so the comparison is of colour alone.
  EXPECT_EQ(BackBufferPixel(300, 300) & 0xFFFFFFu, 0u) << "frame -1 draws nothing";
}

TEST_F(TAnimatedTextureTest, AGivenSourceRectangleIsTakenInsideTheFrame) {
  std::shared_ptr<TAnimatedTexture> walk = Walk();
  ASSERT_TRUE(walk);
  DrawFrame([&] {
    TDrawParams params(TVec2(300, 300), 1.0f, 1.0f, TDrawParams::kSourceGiven);
    // Relative to frame 0 this is the red corner at (100, 50) of the sheet. Taken from the sheet's
    // own origin it would be the green quarter of the other frame, so the colour tells the two
    // readings apart.
    params.source = TRect(0, 0, 5, 5);
    walk->Draw(params);
  });
  EXPECT_EQ(BackBufferPixel(300, 300), kRed);
  EXPECT_EQ(BackBufferPixel(304, 304), kRed);
  EXPECT_NE(BackBufferPixel(306, 300), kGreen) << "only the 5 x 5 corner is drawn";
}

TEST_F(TAnimatedTextureTest, AFlippedFrameTurnsAboutItsMirroredRegistrationPoint) {
  std::shared_ptr<TAnimatedTexture> walk = Walk();
  ASSERT_TRUE(walk);
  walk->SetCurrentFrame(1);
  // Without the flip the frame would span 190 to 230 with green from 190 to 200, so x 171 would be
  // untouched and x 205 red. Both pixels therefore depend on the mirroring and on the mirrored
  // registration point.
  DrawFrame([&] { walk->DrawAt(200, 100, 1.0f, 1.0f, 0.0f, TDrawParams::kFlipHorizontal); });
  // Centre x 40 - 10 = 30: the frame spans 170..210, its green quarter on
  // the right after the flip.
  EXPECT_EQ(BackBufferPixel(171, 5 + 100), kRed);
  EXPECT_EQ(BackBufferPixel(205, 5 + 100), kGreen);
  EXPECT_NE(BackBufferPixel(212, 5 + 100), kGreen);
  walk->SetCurrentFrame(2);
  DrawFrame([&] { walk->DrawAt(400, 100, 1.0f, 1.0f, 0.0f, 0); });
  EXPECT_NE(BackBufferPixel(400, 105), kGreen) << "a frame without width draws nothing";
}

// A damaged animation file is named once, on standard error and in the
// log, with its place.
TEST_F(TAnimatedTextureTest, ADamagedAnimationFileIsNamedOnce) {
  // The text breaks off inside an attribute value on its fourth line, which is the line number the
  // message must carry.
  AddFile("anim/cut.xml", "<sequence name=\"cut\">\n  <img name=\"sheet.png\"/>\n  <framelist>\n    <frame x=\"1");
  testing::internal::CaptureStderr();
  TAnimatedTexture::Get(*context, "anim/cut", "", "");
  TAnimatedTexture::Get(*context, "anim/cut", "", "");
  const std::string said = testing::internal::GetCapturedStderr();
  // Searching backwards from position 0 can match at the start alone, so this asks whether the
  // output begins with the place.
  EXPECT_EQ(said.rfind("anim/cut.xml:4:", 0), 0u) << said;
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
}

// An animation file without a required part (frames, the frame list, the
// image, the sequence) is named once with the file and the Part's words,
// however many sprites ask for it (every tile back of a board does).
TEST_F(TAnimatedTextureTest, AnAnimationWithoutItsPartsIsNamedOnceForAllItsUsers) {
  const struct {
    const char* name;
    const char* text;
  } files[] = {
      {"anim/empty", "<sequence name=\"e\"><img name=\"sheet.png\"/><framelist/></sequence>"},
      {"anim/nolist", "<sequence name=\"n\"><img name=\"sheet.png\"/></sequence>"},
      {"anim/noimage", "<sequence><framelist><frame w=\"1\"/></framelist></sequence>"},
      {"anim/nosequence", "<other/>"},
  };
  for (const auto& file : files) AddFile(std::string(file.name) + ".xml", file.text);
  testing::internal::CaptureStderr();
  // All four files are asked for in each round, so a message repeated for a later user would add
  // lines beyond the four expected.
  for (int user = 0; user < 32; ++user)
    for (const auto& file : files) EXPECT_FALSE(TAnimatedTexture::Get(*context, file.name, "", ""));
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "anim/empty.xml: Animation anim/empty does not contain any frames!\n"
            "anim/nolist.xml: Animation anim/nolist does not contain a framelist node\n"
            "anim/noimage.xml: Animation anim/noimage does not contain an img node\n"
            "anim/nosequence.xml: Animation anim/nosequence does not contain a sequence node\n");
}

// An ".anm" file that cannot be read (cut short, or claiming more frames
// than it holds) is named once with the file, and so is a frame sheet that
// is not there.
TEST_F(TAnimatedTextureTest, AnAnmFileThatCannotBeReadIsNamedOnce) {
  // The length is passed because the text holds zero bytes, which would otherwise end it. After
  // the tag, a zero and the version 2, two of the four bytes of a string length remain, so the cut
  // falls in the first chunk.
  AddFile("anim/cut.anm", std::string("ANIM\0\0\0\0\2\0\0\0\4\0", 14));
  AddFile("anim/many.anm", [] {
    std::string bytes("ANIM\0\0\0\0\2\0\0\0\0\0\0\0\0\0\0\0", 20);
    // The image chunk is complete, with four zero integers and two empty names, so that reading
    // reaches the frame count. Its bytes, lowest first, give 0x7FFFFFFF, which is 2147483647.
    bytes += std::string("IMGN", 4) + std::string(16, '\0') +
             std::string("\0\0\0\0\0\0\0\0", 8) + "FRMS" + "\xFF\xFF\xFF\x7F";
    return bytes;
  }());
  // This file is sound; what is absent is its image, so the report names the image's path and
  // mentions the animation second.
  AddFile("anim/lost.xml", R"(<sequence name="lost"><img name="gone.png"/>
      <framelist><frame x="0" y="0" w="8" h="8"/></framelist></sequence>)");
  testing::internal::CaptureStderr();
  for (int i = 0; i < 2; ++i) {
    EXPECT_FALSE(TAnimatedTexture::Get(*context, "anim/cut", "", ""));
    EXPECT_FALSE(TAnimatedTexture::Get(*context, "anim/many", "", ""));
    EXPECT_FALSE(TAnimatedTexture::Get(*context, "anim/lost", "", ""));
  }
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "anim/cut.anm: the animation file is cut short in its \"ANIM\" chunk\n"
            "anim/many.anm: the animation file declares 2147483647 frames, more than its "
            "remaining 0 bytes can hold\n"
            "anim/gone.png: the image of the animation 'anim/lost' is not there\n");
}

// An ".anm" animation far longer than any game's (tens of thousands of
// frames, megabytes) is read whole.
TEST_F(TAnimatedTextureTest, ALongAnmAnimationIsRead) {
  std::string bytes("ANIM\0\0\0\0\2\0\0\0\0\0\0\0\0\0\0\0", 20);
  bytes += std::string("IMGN", 4) + std::string(16, '\0');
  // These 17 bytes are two strings with their lengths in front: 9 and "sheet.png", then a length
  // of 0.
  bytes += std::string("\x09\0\0\0sheet.png\0\0\0\0", 17);
  // 5 MB over 60 bytes a frame gives 87381 frames.
  const int32_t frames = (5 << 20) / 60;
  bytes += "FRMS";
  bytes.append(reinterpret_cast<const char*>(&frames), 4);
  // Each frame: registration, x, y, 8 x 8, alpha 1, no transform, no name,
  // no anchors (60 bytes).
  std::string frame(60, '\0');
  const int32_t size = 8;
  const float alpha = 1.0f;
  // The offsets follow the record: registration at 0 and 4, position at 8 and 12, width at 16,
  // height at 20, alpha at 24. The transform, the name's length and the anchor count stay zero.
  std::memcpy(frame.data() + 16, &size, 4);
  std::memcpy(frame.data() + 20, &size, 4);
  std::memcpy(frame.data() + 24, &alpha, 4);
  for (int32_t i = 0; i < frames; ++i) bytes += frame;
  AddFile("anim/long.anm", bytes);
  const std::shared_ptr<TAnimatedTexture> animation = TAnimatedTexture::Get(*context, "anim/long", "", "");
  ASSERT_TRUE(animation);
  EXPECT_EQ(animation->GetFrameCount(), frames);
}

TEST_F(TAnimatedTextureTest, AnAnmFileWithAnImageOverrideLoads) {
  std::vector<uint8_t> bytes;
  auto put = [&](const void* p, size_t n) {
    const auto* b = static_cast<const uint8_t*>(p);
    bytes.insert(bytes.end(), b, b + n);
  };
  auto tag = [&](const char* t) { put(t, 4); };
  auto i32 = [&](int32_t v) { put(&v, 4); };
  auto str = [&](const char* s) {
    i32(static_cast<int32_t>(std::strlen(s)));
    put(s, std::strlen(s));
  };
  tag("ANIM"), i32(0), i32(2), str("run"), str("");
  tag("IMGN"), i32(0), i32(0), i32(128), i32(128), str("nothere.png"), str("");
  tag("FRMS"), i32(1), i32(0), i32(0), i32(100), i32(50), i32(20), i32(20);
  // Alpha comes first, then six transform values, of which the first and fourth scale the two axes
  // by 2.
  const float frame[7] = {1.0f, 2.0f, 0, 0, 2.0f, 0, 0};
  put(frame, sizeof frame);
  str("big"), i32(0);
  AddFile("anim/run.anm", std::string(bytes.begin(), bytes.end()));
  // The file names an image that does not exist, so loading fails without an override. That
  // failure must not be remembered against the request below, which differs in its image override.
  EXPECT_FALSE(TAnimatedTexture::Get(*context, "anim/run", "", ""));
  std::shared_ptr<TAnimatedTexture> run =
      TAnimatedTexture::Get(*context, "anim/run", "sheet.png", "");
  ASSERT_TRUE(run);
  EXPECT_EQ(run->GetFrameCount(), 1);
  DrawFrame([&] { run->DrawAt(300, 300, 1.0f, 1.0f, 0.0f, 0); });
  // Undoubled, the 20-pixel frame would end at 320. Doubled it reaches 340, with the red corner
  // ending at 310, so 337 is green just when the transform is applied.
  EXPECT_EQ(BackBufferPixel(337, 337), kGreen) << "the frame's transform doubles it";
}

}  // namespace
