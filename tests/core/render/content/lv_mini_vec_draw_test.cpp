#include "core/render/content/lv_mini_vec_draw.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "recording_renderer.h"

namespace {

// Path bytes: commands with little-endian i16 coordinates (128 units a pixel
// at scale 1).
class Path {
 public:
  Path& Fill(uint8_t index) { return Byte(2).Byte(index); }
  Path& Move(int x, int y) { return Byte(4).Point(x, y); }
  Path& Line(int x, int y) { return Byte(5).Point(x, y); }
  Path& End() { return Byte(8); }
  // A filled rectangle in pixels.
  Path& Rect(int x0, int y0, int x1, int y1) {
    return Fill(1).Move(x0 * 128, y0 * 128).Line(x1 * 128, y0 * 128).Line(x1 * 128, y1 * 128)
        .Line(x0 * 128, y1 * 128).Line(x0 * 128, y0 * 128);
  }
  std::span<const uint8_t> Bytes() const { return mBytes; }

 private:
  Path& Byte(uint8_t b) { mBytes.push_back(b); return *this; }
  Path& Point(int x, int y) {
    for (int v : {x, y}) {
      mBytes.push_back(static_cast<uint8_t>(v & 0xFF));
      mBytes.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
    }
    return *this;
  }
  std::vector<uint8_t> mBytes;
};

// A 16 x 16 texture's locked pixels, all zero.
struct Pixels {
  explicit Pixels(int w = 16, int h = 16) : bytes(static_cast<size_t>(w * h * 4)) {
    target = {bytes.data(), w, h, w * 4};
  }
  int Alpha(int x, int y) const { return bytes[static_cast<size_t>((y * target.width + x) * 4 + 3)]; }
  int Red(int x, int y) const { return bytes[static_cast<size_t>((y * target.width + x) * 4 + 2)]; }
  std::vector<uint8_t> bytes;
  TPixelTarget target;
};

class VecDrawTest : public ::testing::Test {
 protected:
  VecDrawTest() {
    draw.scaleX = draw.scaleY = 4.0f;  // one pixel is four quarter pixels
    draw.writeMode = TLvMiniVecDraw::WriteMode::Replace;
    draw.SetColor(1, TColorF(1, 0, 0, 1), 1.0f);
  }

  RecordingRenderer renderer;
  TLvMiniVecDraw draw{&renderer};
};

TEST_F(VecDrawTest, CoverageRampsFromOneSampleToSixteen) {
  Pixels pixels;
  Path square;
  square.Rect(0, 0, 4, 4).End();
  draw.BeginTarget(2, 2, &pixels.target);
  draw.FillPath(square.Bytes(), 0, 0);
  draw.FinishTarget();
  // Samples lie on quarter-pixel lines. A span covers its start and end
  // columns, so the column after the square takes one sample in four; an
  // edge covers the sub-rows after its start through its end, so the first
  // row takes three sub-rows and the row after the square one.
  struct Case {
    int x, y, alpha;
  };
  const Case cases[] = {
      {3, 3, 255}, {5, 5, 255},  // 16 samples: ramp entry 15, the full alpha
      {2, 3, 255},
      {3, 2, 191}, {2, 2, 191},  // 12 samples
      {6, 3, 63},  {3, 6, 63},   // 4 samples
      {6, 6, 15},                // 1 sample: a sixteenth
      {7, 3, 0},   {3, 1, 0},  {1, 1, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(pixels.Alpha(c.x, c.y), c.alpha) << c.x << "," << c.y;
  EXPECT_EQ(pixels.Red(3, 3), 255);
}

TEST_F(VecDrawTest, SamePhaseReplaysTheCachedRunsAnotherPhaseRasterisesAgain) {
  Path square;
  square.Rect(0, 0, 3, 2).End();
  draw.BeginTarget(10, 10, nullptr);
  EXPECT_EQ(renderer.textureClears, 1);
  draw.FillPath(square.Bytes(), 0, 0);
  draw.FlushLines();
  draw.FillPath(square.Bytes(), 16, 0);  // four pixels on, same phase
  draw.FlushLines();
  EXPECT_EQ(draw.RasterisedCount(), 1);
  ASSERT_EQ(renderer.lineDraws.size(), 2u);
  const auto& first = renderer.lineDraws[0].vertices;
  const auto& second = renderer.lineDraws[1].vertices;
  EXPECT_EQ(renderer.lineDraws[0].type, TPrimitiveType::LineList);
  ASSERT_EQ(first.size(), second.size());
  for (size_t i = 0; i < first.size(); ++i) {
    EXPECT_FLOAT_EQ(second[i].x, first[i].x + 4.0f);
    EXPECT_FLOAT_EQ(second[i].y, first[i].y);
    EXPECT_EQ(second[i].diffuse, first[i].diffuse);
    EXPECT_FLOAT_EQ(second[i].z, 0.1f);
    EXPECT_FLOAT_EQ(second[i].rhw, 0.5f);
  }
  // Colours are looked up at replay.
  draw.SetColor(1, TColorF(0, 1, 0, 1), 1.0f);
  draw.FillPath(square.Bytes(), 0, 0);
  draw.FlushLines();
  EXPECT_EQ(TColor(renderer.lineDraws[2].vertices[0].diffuse).GetGreen(), 255);
  EXPECT_EQ(draw.RasterisedCount(), 1);

  draw.FillPath(square.Bytes(), 1, 0);  // a quarter pixel on
  EXPECT_EQ(draw.RasterisedCount(), 2);
  draw.scaleX = 8.0f;
  draw.FillPath(square.Bytes(), 0, 0);
  EXPECT_EQ(draw.RasterisedCount(), 3);
}

TEST_F(VecDrawTest, APathWithManyEdgesIsDrawnWhole) {
  // A disc of radius 6 pixels as a polygon of 1000 edges.
  Path disc;
  disc.Fill(1).Move(6 * 128 + 8 * 128, 8 * 128);
  for (int i = 1; i <= 1000; ++i) {
    const double a = 2 * M_PI * i / 1000;
    disc.Line(static_cast<int>(std::lround((8 + 6 * std::cos(a)) * 128)),
              static_cast<int>(std::lround((8 + 6 * std::sin(a)) * 128)));
  }
  disc.End();
  Pixels pixels;
  draw.BeginTarget(0, 0, &pixels.target);
  draw.FillPath(disc.Bytes(), 0, 0);
  draw.FinishTarget();
  for (auto [x, y] : {std::pair{8, 8}, {4, 8}, {11, 8}, {8, 4}, {8, 11}}) {
    EXPECT_EQ(pixels.Alpha(x, y), 255) << x << "," << y;
  }
  EXPECT_EQ(pixels.Alpha(1, 1), 0);
  EXPECT_EQ(pixels.Alpha(14, 14), 0);
}

TEST_F(VecDrawTest, ItalicLeansTheTopRightByAThirdOfTheHeight) {
  Path bar;
  bar.Rect(0, -12, 1, 0).End();  // twelve pixels above the baseline
  Pixels pixels(24, 16);
  draw.italic = true;
  draw.BeginTarget(2, 14, &pixels.target);
  draw.FillPath(bar.Bytes(), 0, 0);
  draw.FinishTarget();
  EXPECT_GT(pixels.Alpha(2, 13), 0);    // at the baseline: where it stands
  EXPECT_EQ(pixels.Alpha(5, 13), 0);
  EXPECT_GT(pixels.Alpha(5, 3), 0);     // ten pixels up: shifted by ten thirds
  EXPECT_EQ(pixels.Alpha(2, 3), 0);
}

TEST_F(VecDrawTest, TextureWritesClipAndAccumulateModeSkipsClearLines) {
  Path a;
  a.Rect(0, 0, 2, 2).End();
  Path b;
  b.Rect(4, 0, 12, 2).End();  // runs past the right edge of an 8-pixel target
  Pixels pixels(8, 4);
  draw.writeMode = TLvMiniVecDraw::WriteMode::Accumulate;
  draw.BeginTarget(0, 0, &pixels.target);
  draw.SetColor(1, TColorF(1, 1, 1, 0), 1.0f);
  draw.FillPath(a.Bytes(), 0, 0);
  draw.SetColor(1, TColorF(1, 0, 0, 1), 1.0f);
  draw.FillPath(b.Bytes(), 0, 0);
  draw.FinishTarget();
  EXPECT_EQ(pixels.Alpha(0, 1), 0);  // the clear path left nothing
  EXPECT_EQ(pixels.Red(0, 1), 0);
  EXPECT_EQ(pixels.Alpha(5, 1), 255);
  EXPECT_EQ(pixels.Alpha(7, 1), 255);  // through the last column
  EXPECT_EQ(pixels.Red(7, 1), 255);

  Pixels blended(8, 4);
  for (size_t i = 3; i < blended.bytes.size(); i += 4) blended.bytes[i] = 77;
  draw.writeMode = TLvMiniVecDraw::WriteMode::Blend;
  draw.BeginTarget(0, 0, &blended.target);
  draw.FillPath(b.Bytes(), 0, 0);
  draw.FinishTarget();
  EXPECT_EQ(blended.Red(5, 1), 255);
  EXPECT_EQ(blended.Alpha(5, 1), 77);  // blending keeps the alpha
}

TEST_F(VecDrawTest, DamagedPathsEndWhereTheyBreak) {
  Path square;
  square.Rect(0, 0, 4, 4);  // no end command
  std::vector<uint8_t> bytes(square.Bytes().begin(), square.Bytes().end());
  Pixels pixels;
  draw.BeginTarget(2, 2, &pixels.target);
  draw.FillPath(bytes, 0, 0);
  EXPECT_EQ(draw.RasterisedCount(), 1);
  bytes.push_back(5);  // a command cut short
  bytes.push_back(1);
  draw.FillPath(bytes, 0, 0);
  bytes.back() = 0x42;  // no such command
  draw.FillPath(bytes, 0, 0);
  draw.scaleX = draw.scaleY = 3000.0f;  // far beyond any target
  draw.FillPath(bytes, 0, 0);
  draw.FinishTarget();
  EXPECT_EQ(pixels.Alpha(3, 3), 255);
}

// A start that is no number or lies beyond the integers' quarter pixels (a
// text a script moved or scaled without bound) draws nothing; the next
// start in reach draws as before.
TEST_F(VecDrawTest, AStartFarOutOrNoNumberDrawsNothing) {
  Pixels pixels;
  Path square;
  square.Rect(0, 0, 4, 4).End();
  for (const float far : {NAN, INFINITY, -INFINITY, 3e9f, -3e9f, 1e30f, 6e8f}) {
    EXPECT_FALSE(draw.BeginTarget(far, 2, &pixels.target)) << far;
    EXPECT_FALSE(draw.BeginTarget(2, far, &pixels.target)) << far;
  }
  ASSERT_TRUE(draw.BeginTarget(2, 2, &pixels.target));
  draw.FillPath(square.Bytes(), 0, 0);
  draw.FinishTarget();
  EXPECT_EQ(pixels.Alpha(3, 3), 255);
}

TEST_F(VecDrawTest, ScreenLinesAreBatchedInLineLists) {
  Path square;
  square.Rect(0, 0, 100, 100).End();  // 100 rows of runs
  draw.BeginTarget(0, 0, nullptr);
  draw.FillPath(square.Bytes(), 0, 0);
  draw.FinishTarget();
  ASSERT_GE(renderer.lineDraws.size(), 2u);
  size_t vertices = 0;
  for (const auto& d : renderer.lineDraws) {
    EXPECT_LE(d.vertices.size(), 256u);
    EXPECT_EQ(d.vertices.size() % 2, 0u);
    vertices += d.vertices.size();
  }
  EXPECT_GE(vertices, 2u * 100);
}

TEST_F(VecDrawTest, AShorterBatchCapacitySplitsTheLinesSooner) {
  draw.SetBatchCapacity(64);
  draw.BeginTarget(0, 0, nullptr);
  for (int k = 0; k < 40; ++k) draw.DrawTestSpan(4 + 16 * k, 7 + 16 * k, 4);
  draw.FinishTarget();
  ASSERT_EQ(renderer.lineDraws.size(), 2u);
  EXPECT_EQ(renderer.lineDraws[0].vertices.size(), 64u);
  EXPECT_EQ(renderer.lineDraws[1].vertices.size(), 16u);
}

// Test spans: whole pixels as one line, part-covered end pixels as their own
// one-pixel lines with alpha after their coverage.
TEST_F(VecDrawTest, TestSpansDrawPartPixelsApart) {
  draw.SetColor(0, TColorF(1, 1, 1, 1), 1.0f);
  draw.SetLineOffsets(4, 4, 0);  // lines from column to end column, on the row
  draw.BeginTarget(0, 0, nullptr);
  draw.DrawTestSpan(6, 17, 8);  // halves of pixels 1 and 4, pixels 2 and 3 whole
  draw.FinishTarget();
  ASSERT_EQ(renderer.lineDraws.size(), 1u);
  const auto& v = renderer.lineDraws[0].vertices;
  ASSERT_EQ(v.size(), 6u);
  const float expected[3][2] = {{1, 2}, {4, 5}, {2, 4}};
  const uint32_t alpha[3] = {0x7F, 0x7F, 0xFF};
  for (int i = 0; i < 3; ++i) {
    EXPECT_FLOAT_EQ(v[2 * i].x, expected[i][0]);
    EXPECT_FLOAT_EQ(v[2 * i + 1].x, expected[i][1]);
    EXPECT_FLOAT_EQ(v[2 * i].y, 2.0f);
    EXPECT_NEAR(v[2 * i].diffuse >> 24, alpha[i], 1u);
  }
}

// A transient path is known by its bytes: new bytes at the address of an
// earlier path are rasterised, the same bytes anywhere else are replayed.
TEST_F(VecDrawTest, TransientPathsAreCachedByTheirBytesNotTheirAddress) {
  Path narrow, wide;
  narrow.Rect(0, 0, 2, 2).End();
  wide.Rect(0, 0, 6, 2).End();
  ASSERT_EQ(narrow.Bytes().size(), wide.Bytes().size());
  std::vector<uint8_t> buffer(narrow.Bytes().begin(), narrow.Bytes().end());
  Pixels pixels;
  draw.BeginTarget(0, 0, &pixels.target);
  draw.FillTransientPath(buffer, 0, 0);
  std::copy(wide.Bytes().begin(), wide.Bytes().end(), buffer.begin());
  draw.FillTransientPath(buffer, 0, 16);  // four rows down
  draw.FinishTarget();
  EXPECT_EQ(draw.RasterisedCount(), 2);
  EXPECT_GT(pixels.Alpha(1, 1), 0);
  EXPECT_EQ(pixels.Alpha(4, 1), 0);
  EXPECT_GT(pixels.Alpha(5, 5), 0);  // the wide rectangle, not the narrow one again

  const std::vector<uint8_t> copy(wide.Bytes().begin(), wide.Bytes().end());
  draw.FillTransientPath(copy, 0, 0);
  EXPECT_EQ(draw.RasterisedCount(), 2);
}

// A glyph drawn at an ever-changing scale keeps the cache within its budget;
// the least recently drawn paths leave it first.
TEST_F(VecDrawTest, TheCacheKeepsTheMostRecentlyDrawnPathsWithinItsBudget) {
  Path square;
  square.Rect(0, 0, 2, 2).End();
  draw.BeginTarget(0, 0, nullptr);
  for (int step = 0; step < 20000; ++step) {
    draw.scaleX = draw.scaleY = 4.0f + static_cast<float>(step) / 1000.0f;
    draw.FillPath(square.Bytes(), 0, 0);
    draw.FlushLines();
  }
  EXPECT_EQ(draw.RasterisedCount(), 20000);
  EXPECT_LE(draw.CachedPathCount(), TLvMiniVecDraw::kCacheEntryLimit);
  EXPECT_LE(draw.CachedRunCount(), TLvMiniVecDraw::kCacheRunLimit);

  draw.SetCacheLimits(TLvMiniVecDraw::kCacheRunLimit, 2);
  EXPECT_EQ(draw.CachedPathCount(), 2u);
  const auto drawAt = [&](float scale) {
    draw.scaleX = draw.scaleY = scale;
    draw.FillPath(square.Bytes(), 0, 0);
    return draw.RasterisedCount();
  };
  const int before = draw.RasterisedCount();
  drawAt(20.0f);
  drawAt(24.0f);
  EXPECT_EQ(drawAt(20.0f), before + 2);  // replayed, and now the most recent
  EXPECT_EQ(drawAt(28.0f), before + 3);  // pushes out 24
  EXPECT_EQ(drawAt(20.0f), before + 3);
  EXPECT_EQ(drawAt(24.0f), before + 4);

  // A run budget smaller than one path keeps the path just drawn.
  draw.SetCacheLimits(1, 100);
  EXPECT_EQ(draw.CachedPathCount(), 1u);
  EXPECT_EQ(drawAt(24.0f), before + 4);
}

}  // namespace
