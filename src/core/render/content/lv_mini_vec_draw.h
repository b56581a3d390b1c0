#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <compare>
#include <list>
#include <set>
#include <span>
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
// The cache keeps the most recently used runs within a fixed budget, so text
// drawn at an ever-changing scale or rotation does not grow it for good.
class TLvMiniVecDraw {
 public:
  static constexpr int kBatchCapacity = 256;  // vertices: 128 lines
  static constexpr int kRowPixels = 3200;     // coverage row; the path pixel is at 1600
  static constexpr int kRowCentre = 1600;
  static constexpr int kSlots = 4;
  // The default cache budget: recorded runs (8 bytes each) and paths.
  static constexpr size_t kCacheRunLimit = size_t{1} << 19;
  static constexpr size_t kCacheEntryLimit = 16384;

  // How lines are written into a target texture.
  enum class WriteMode { Blend, Replace, Accumulate };

  // `renderer` may be null: lines for the screen are then dropped.
  explicit TLvMiniVecDraw(IContentRenderer* renderer);

  // Starts drawing at pixel (x, y): into `target` when given, otherwise
  // through the renderer (whose texture is deselected). A different target
  // finishes the current one first. False, drawing nothing, for a start
  // that is no number or lies farther out than any target reaches.
  bool BeginTarget(float x, float y, const TPixelTarget* target);
  // Draws what is pending and forgets the target.
  void FinishTarget();
  // The colour of a fill index: its alpha byte times `alphaFactor`.
  void SetColor(int index, const TColorF& color, float alphaFactor);
  // Draws one path at (x, y) quarter pixels from the target origin with the
  // current scale, rotation, outline widths and italic flag. A path that
  // runs off its bytes or holds an unknown command ends there. Its runs are
  // cached by the path's address: its bytes must stay where they are, and
  // unchanged, while this drawer lives (a font's glyphs).
  void FillPath(std::span<const uint8_t> path, int x, int y);
  // As FillPath, for a path made for this one call (a caret, an underline):
  // its runs are cached by the path's bytes.
  void FillTransientPath(std::span<const uint8_t> path, int x, int y);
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
  // The cache's budget: at most `runs` recorded runs and `entries` paths;
  // the least recently drawn go first. The path just drawn always stays.
  void SetCacheLimits(size_t runs, size_t entries);
  size_t CachedRunCount() const { return mCachedRuns; }
  size_t CachedPathCount() const { return mCacheEntries.size(); }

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
  // A path's address (a lasting path) or its bytes (a transient one), and
  // everything of the transform and phase that shapes its runs.
  struct CacheKey {
    const uint8_t* address = nullptr;
    std::vector<uint8_t> bytes;
    int xPhase = 0, yPhase = 0;
    uint32_t scaleX = 0, scaleY = 0, outline0 = 0, outline1 = 0, cosine = 0, sine = 0;
    bool italic = false;
    auto operator<=>(const CacheKey&) const = default;
  };
  struct CacheEntry {
    CacheKey key;
    std::vector<SpanRecord> spans;
  };
  using CacheList = std::list<CacheEntry>;
  // Orders the index of list entries by their keys; finds by key alone.
  struct CacheOrder {
    using is_transparent = void;
    bool operator()(CacheList::iterator a, CacheList::iterator b) const { return a->key < b->key; }
    bool operator()(CacheList::iterator a, const CacheKey& b) const { return a->key < b; }
    bool operator()(const CacheKey& a, CacheList::iterator b) const { return a < b->key; }
  };

  void Fill(std::span<const uint8_t> path, int x, int y, bool transient);
  void TrimCache();

  void Rasterise(std::span<const uint8_t> path, int yPosition, int xPhase);
  void AddEdge(float x0, float y0, float x1, float y1, uint8_t leftFill, uint8_t rightFill,
               uint8_t style);
  void AddStroke(float x0, float y0, float x1, float y1, int style);
  void AddSegment(float x0, float y0, float x1, float y1, uint8_t leftFill, uint8_t rightFill,
                  uint8_t layer);
  void Scan(int yPosition, int xPhase, int topLayer);
  void AccumulateSpan(int start, int end);
  void EmitCoverageRow();
  void ReplaySpans(const std::vector<SpanRecord>& spans);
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

  // Most recently drawn first; the index finds an entry by its key.
  CacheList mCacheEntries;
  std::set<CacheList::iterator, CacheOrder> mCacheIndex;
  size_t mCachedRuns = 0;
  size_t mCacheRunLimit = kCacheRunLimit;
  size_t mCacheEntryLimit = kCacheEntryLimit;
  // The runs of the path being rasterised go here; null when replaying.
  std::vector<SpanRecord>* mRecording = nullptr;
  int mRasterised = 0;

  float mStartOffset = 0.25f, mEndOffset = 0.25f, mYOffset = 0.25f;
  const TPixelTarget* mTarget = nullptr;
};
