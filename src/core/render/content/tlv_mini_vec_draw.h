#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <span>
#include <tuple>
#include <vector>

#include "base/math/color.h"
#include "base/math/color_f.h"
#include "core/render/content/content_renderer.h"
#include "core/render/content/vector_path.h"

// The anti-aliased vector rasteriser behind all text: it fills byte-coded
// paths (glyph outlines, rectangles) with 4 x 4 samples per pixel. Edges are
// bucketed per sub-row, each sub-row's spans add sample counts to a
// difference-coded coverage row, and every finished pixel row becomes
// horizontal runs of equal coverage, each drawn as one line whose alpha
// carries the coverage: through the renderer as a line list, or written
// into the pixels of a locked texture. The runs of every path are cached by
// path, quarter-pixel phase and transform, so a glyph drawn again at the same
// phase is replayed without rasterising; colours are looked up at replay.
class TLvMiniVecDraw {
 public:
  static constexpr int kBatchCapacity = 256;  // vertices: 128 lines
  static constexpr int kRowPixels = 3200;     // coverage row; the path pixel is at 1600
  static constexpr int kRowCentre = 1600;
  static constexpr int kSlots = 4;
  static constexpr uint8_t kEndOfRuns = 0xFF;

  // How lines are written into a target texture.
  enum class WriteMode { Blend, Replace, Accumulate };

  // `renderer` may be null: lines for the screen are then dropped.
  explicit TLvMiniVecDraw(IContentRenderer* renderer);

  // Starts drawing at pixel (x, y): into `target` when given, otherwise
  // through the renderer (whose texture is deselected). A different target
  // finishes the current one first.
  bool BeginTarget(float x, float y, const TPixelTarget* target);
  // Draws what is pending and forgets the target.
  void FinishTarget();
  // The colour of a fill index: its alpha byte times `alphaFactor`.
  void SetColor(int index, const TColorF& color, float alphaFactor);
  // Draws one path at (x, y) quarter pixels from the target origin with the
  // current scale, rotation, outline widths and italic flag. A path that
  // runs off its bytes or holds an unknown command ends there.
  void FillPath(std::span<const uint8_t> path, int x, int y);
  // Draws the pending lines.
  void FlushLines();
  // Line-end offsets in quarter pixels: start x = a / 4 - 1, end x = b / 4 - 1,
  // y = c / 4.
  void SetLineOffsets(int a, int b, int c);
  // Draws the quarter-pixel span [start, end] (inclusive, from the target
  // origin) on the pixel row of `quarterRow` in colour 0: whole pixels as
  // one line, a partly covered end pixel as a one-pixel line whose alpha
  // carries its coverage. Used to measure how the device places lines.
  void DrawTestSpan(int start, int end, int quarterRow);
  // The pixel (x, y) of locked pixels as 0xAARRGGBB; 0 outside them.
  static uint32_t ReadTargetPixel(const TPixelTarget& target, int x, int y);
  // How many vertices are gathered before they are drawn (even, at most
  // kBatchCapacity); devices that lose lines of long batches get fewer.
  void SetBatchCapacity(int vertices);
  int BatchCapacity() const { return mBatchLimit; }

  // Transform of the paths: font units (after division by 128) to quarter
  // pixels, rotation, outline widths of the two outline styles (0: none).
  float scaleX = 1.0f;
  float scaleY = 1.0f;
  float cosine = 1.0f;
  float sine = 0.0f;
  std::array<float, 2> outlineWidths{0.0f, 0.0f};
  bool italic = false;
  WriteMode writeMode = WriteMode::Blend;

  // How often a path was rasterised rather than replayed (for tests and
  // benchmarks).
  int RasterisedCount() const { return mRasterised; }

 private:
  struct Edge {
    float x0, y0, x1, y1;
    int nextInBucket;
    float x;
    float dx;
    uint8_t fill;
    uint8_t style;
  };
  struct SpanRecord {
    int16_t start, end, row;
    uint8_t level, slot;
  };
  using CacheKey =
      std::tuple<const uint8_t*, int, int, uint32_t, uint32_t, uint32_t, uint32_t, bool, uint32_t, uint32_t>;

  void Rasterise(std::span<const uint8_t> path, int yPosition, int xPhase);
  void AddEdge(float x0, float y0, float x1, float y1, uint8_t leftFill, uint8_t rightFill,
               uint8_t style);
  void AddStroke(float x0, float y0, float x1, float y1, int style);
  void AddSegment(float x0, float y0, float x1, float y1, uint8_t leftFill, uint8_t rightFill,
                  uint8_t layer);
  void Scan(int yPosition, int xPhase, int topLayer);
  void AccumulateSpan(int start, int end);
  void EmitCoverageRow();
  void ReplaySpans(size_t first);
  void AddLine(int startColumn, int endColumn, int row, TColor color);
  void WriteLinesToTarget();

  IContentRenderer* mRenderer;
  std::array<TScreenVertex, kBatchCapacity> mVertices{};
  int mBatchCount = 0;
  int mBatchLimit = kBatchCapacity;

  std::vector<Edge> mEdges;
  std::vector<int> mBuckets;
  int mBucketOffset = 0;
  int mFirstSubRow = 0;
  int mLastSubRow = 0;

  int mOriginX = 0, mOriginY = 0;
  int mPhaseX = 0, mPhaseY = 0;
  int mPathPixelX = 0;
  int mPathRow = 0;
  int mCurrentRow = 0;

  // One difference-coded row per slot, two bytes longer than the pixels so
  // that a span ending at the last pixel stays inside.
  std::array<std::array<uint8_t, kRowPixels + 2>, kSlots> mCoverage{};
  std::array<bool, kSlots> mSlotUsed{};
  int mCoverageFirst = kRowPixels - 1;
  int mCoverageLast = 0;
  std::array<std::array<TColor, 32>, kSlots> mRamps{};
  uint32_t mSlotInUse = 0;

  std::map<CacheKey, size_t> mCache;
  std::vector<SpanRecord> mSpans;
  bool mRecording = false;
  int mRasterised = 0;

  float mStartOffset = 0.25f, mEndOffset = 0.25f, mYOffset = 0.25f;
  const TPixelTarget* mTarget = nullptr;
};
