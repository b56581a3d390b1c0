/*
 * Turns byte-coded paths into horizontal lines of graded alpha and sends them to the renderer or
 * into locked pixels. BeginTarget fixes the origin and quarter-pixel phase, then Fill looks for
 * the path's runs in the cache and either replays them or rasterises and records them. Rasterising
 * collects edges into buckets, Scan walks these by sub-row, and AccumulateSpan and EmitCoverageRow
 * turn the crossings into runs. Both ways end in AddLine, which batches vertices until FlushLines.
 * Colours must be set before the path that uses them, since a line takes its colour when it is
 * added, and FlushLines or FinishTarget must follow the last path.
 */
#include "core/render/content/lv_mini_vec_draw.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace {

// The coverage slot of a fill colour: glyph fills (1) and path colours share
// slots with the outline styles' colours (254, 255) kept apart.
uint32_t SlotOf(int colorIndex) {
  // Each slot has one ramp and one coverage row, so indices that fall in the same slot share both.
  switch (colorIndex) {
    case 0: return 2;
    case 1: return 3;
    case 254: return 1;
    case 255: return 0;
    default: return 2;
  }
}

// Indexed by outline style: style 0 draws as colour 255 (slot 0) and style 1 as colour 254 (slot
// 1).
constexpr uint8_t kOutlineColor[2] = {255, 254};
constexpr int kLayerCount = 256;
constexpr float kUnitsPerPixel = 128.0f;
constexpr float kLineZ = 0.1f;
constexpr float kLineRhw = 0.5f;

// Built byte by byte, low byte first, so the operands need no alignment. Bytes 0x80 0xFF give
// -128, which is -1.0 after the division by kUnitsPerPixel.
int16_t ReadI16(const uint8_t* at) { return static_cast<int16_t>(at[0] | (at[1] << 8)); }

// The crossing column of an edge: x rounded half away from zero, kept well
// inside the int range.
int CrossingColumn(float x) { return static_cast<int>(std::lround(std::clamp(x, -1.0e6f, 1.0e6f))); }

// Cache keys compare floats by their bits, which gives a strict order even for NaN; the index set
// depends on that. 0.0 and -0.0 count as different keys.
uint32_t Bits(float v) { return std::bit_cast<uint32_t>(v); }

}  // namespace

TLvMiniVecDraw::TLvMiniVecDraw(IContentRenderer* renderer) : mRenderer(renderer) {
  // Depth and 1/w are set once for the whole batch array, because AddLine writes only x, y and the
  // diffuse colour.
  for (TScreenVertex& v : mVertices) {
    v.z = kLineZ;
    v.rhw = kLineRhw;
  }
  mEdges.reserve(512);
  mBuckets.assign(4096, -1);
}

void TLvMiniVecDraw::SetLineOffsets(int a, int b, int c) {
  // The defaults of 0.25 correspond to a = 5, b = 5, c = 1. WriteLinesToTarget subtracts the
  // offsets in force at flush time, so they must not change while lines for a texture are pending.
  mStartOffset = a / 4.0f - 1.0f;
  mEndOffset = b / 4.0f - 1.0f;
  mYOffset = c / 4.0f;
}

void TLvMiniVecDraw::DrawTestSpan(int start, int end, int quarterRow) {
  if (end < start) return;
  const int row = (quarterRow >> 2) + mOriginY;
  const std::array<TColor, 32>& ramp = mRamps[SlotOf(0)];
  const int first = start >> 2;
  const int last = end >> 2;
  auto partPixel = [&](int column, int quarters) {
    // A test span covers all four sub-rows, so each covered quarter counts as 4 samples, and n
    // samples sit at ramp entry n - 1. Span 2 to 9 gives pixel 0 two quarters (entry 7), pixel 1
    // full (entry 15) and pixel 2 two quarters (entry 7).
    AddLine(mOriginX + column, mOriginX + column + 1, row, ramp[4 * quarters - 1]);
  };
  if (first == last) {
    partPixel(first, end - start + 1);
    return;
  }
  int from = first;
  int to = last + 1;
  if ((start & 3) != 0) {
    partPixel(first, 4 - (start & 3));
    from = first + 1;
  }
  if ((end & 3) != 3) {
    partPixel(last, (end & 3) + 1);
    to = last;
  }
  if (from < to) AddLine(mOriginX + from, mOriginX + to, row, ramp[15]);
}

uint32_t TLvMiniVecDraw::ReadTargetPixel(const TPixelTarget& target, int x, int y) {
  if (!target.pixels || x < 0 || y < 0 || x >= target.width || y >= target.height) return 0;
  const uint8_t* p = target.pixels + static_cast<ptrdiff_t>(y) * target.pitch + x * 4;
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

void TLvMiniVecDraw::SetBatchCapacity(int vertices) {
  // Lines gathered under the old limit go out first. The new limit is rounded down to whole lines
  // and is at least one line: 7 becomes 6, and 0 becomes 2.
  FlushLines();
  mBatchLimit = std::clamp(vertices & ~1, 2, kBatchCapacity);
}

bool TLvMiniVecDraw::BeginTarget(float x, float y, const TPixelTarget* target) {
  // A start that is no number, or so far out that its quarter pixels leave
  // the integers (a text scaled or moved by a script without bound), lies
  // off every target: nothing is drawn from it.
  constexpr float kFarthest = static_cast<float>(1 << 28);
  if (!(std::fabs(x) < kFarthest && std::fabs(y) < kFarthest)) return false;
  // Pending lines must be drawn while mTarget still names the old target. With an unchanged target
  // they stay pending, so several texts can share one batch. Only the pointer is kept, so the
  // target must live until FinishTarget or a switch to another one.
  if (target != mTarget) FinishTarget();
  if (!target && mRenderer) mRenderer->ClearTexture();
  mOriginX = static_cast<int>(x);
  mOriginY = static_cast<int>(y);
  // Origin and phase both truncate toward zero, so together they keep the position: 10.75 gives 10
  // and 3, and -1.25 gives -1 and -1. Fill accepts the negative phase because it adds it before
  // splitting off the pixel.
  mPhaseX = static_cast<int>(x * 4.0f) % 4;
  mPhaseY = static_cast<int>(y * 4.0f) % 4;
  mTarget = target && target->pixels ? target : nullptr;
  return true;
}

void TLvMiniVecDraw::FinishTarget() {
  FlushLines();
  mTarget = nullptr;
}

void TLvMiniVecDraw::SetColor(int index, const TColorF& color, float alphaFactor) {
  if (index < 0 || index > 255) return;
  const TColor bytes(&color.r);
  const int alpha = static_cast<int>(bytes.GetAlpha() * alphaFactor);
  std::array<TColor, 32>& ramp = mRamps[SlotOf(index)];
  for (int k = 0; k < 32; ++k) {
    // Entry k stands for k + 1 covered samples of 16. With alpha 128, entry 3 gives 32 and entry
    // 15 gives the full 128; entries from 16 up serve pixels that counted more than 16 samples and
    // give 127.
    const int a = k < 16 ? alpha * 16 * (k + 1) / 256 : alpha * 255 / 256;
    ramp[k] = TColor(bytes.GetRed(), bytes.GetGreen(), bytes.GetBlue(),
                     static_cast<uint8_t>(std::clamp(a, 0, 255)));
  }
}

void TLvMiniVecDraw::FillPath(std::span<const uint8_t> path, int x, int y) {
  Fill(path, x, y, false);
}

void TLvMiniVecDraw::FillTransientPath(std::span<const uint8_t> path, int x, int y) {
  Fill(path, x, y, true);
}

void TLvMiniVecDraw::SetCacheLimits(size_t runs, size_t entries) {
  mCacheRunLimit = runs;
  mCacheEntryLimit = std::max<size_t>(entries, 1);
  TrimCache();
}

void TLvMiniVecDraw::Fill(std::span<const uint8_t> path, int x, int y, bool transient) {
  const int xPosition = x + mPhaseX;
  // The mask and the arithmetic shift agree for negative positions: -1 is phase 3 of pixel -1.
  // mPathPixelX leaves out the origin, which is added when lines are made, while mPathRow already
  // includes it.
  const int xPhase = xPosition & 3;
  mPathPixelX = xPosition >> 2;
  const int yPosition = y + mPhaseY;
  const int yPhase = yPosition & 3;
  mPathRow = (yPosition >> 2) + mOriginY;

  CacheKey key;
  if (transient) {
    key.bytes.assign(path.begin(), path.end());
  } else {
    key.address = path.data();
  }
  // Whatever changes the shape of the runs has to be in the key, or a replay would show the wrong
  // shape. Colours, origin and write mode are left out because they apply after the lookup.
  key.xPhase = xPhase;
  key.yPhase = yPhase;
  key.scaleX = Bits(scaleX);
  key.scaleY = Bits(scaleY);
  key.outline0 = Bits(outlineWidths[0]);
  key.outline1 = Bits(outlineWidths[1]);
  key.cosine = Bits(cosine);
  key.sine = Bits(sine);
  key.italic = italic;
  if (const auto found = mCacheIndex.find(key); found != mCacheIndex.end()) {
    const CacheList::iterator entry = *found;
    // Splicing moves the entry to the front without invalidating its iterator, so the index stays
    // correct.
    mCacheEntries.splice(mCacheEntries.begin(), mCacheEntries, entry);
    ReplaySpans(entry->spans);
    return;
  }
  // The entry must be in the list before it is indexed, because the index compares keys through
  // the list iterators.
  mCacheEntries.push_front(CacheEntry{std::move(key), {}});
  mCacheIndex.insert(mCacheEntries.begin());
  std::vector<SpanRecord>& spans = mCacheEntries.front().spans;
  // EmitCoverageRow appends to this vector while it draws, so the first drawing and the recording
  // happen in one pass. List nodes do not move, so the pointer holds until it is cleared.
  mRecording = &spans;
  Rasterise(path, yPosition, xPhase);
  mRecording = nullptr;
  spans.shrink_to_fit();
  mCachedRuns += spans.size();
  ++mRasterised;
  TrimCache();
}

void TLvMiniVecDraw::TrimCache() {
  // Entries go from the back, the least recently drawn. Stopping at one entry keeps the path just
  // drawn, even when it alone exceeds the run limit.
  while (mCacheEntries.size() > 1 &&
         (mCachedRuns > mCacheRunLimit || mCacheEntries.size() > mCacheEntryLimit)) {
    const CacheList::iterator last = std::prev(mCacheEntries.end());
    mCachedRuns -= last->spans.size();
    // The index goes first, since its comparisons read the key inside the list entry.
    mCacheIndex.erase(last);
    mCacheEntries.erase(last);
  }
}

void TLvMiniVecDraw::Rasterise(std::span<const uint8_t> path, int yPosition, int xPhase) {
  // One bucket per sub-row, centred on zero. Coordinates reach about 256 either way before
  // scaling, and the offset is 512 times the truncated scale plus one, which leaves room for
  // rotation and outlines. At scale 2.7 there are 3072 buckets against a reach of about 691.
  const int bucketCount = (static_cast<int>(std::clamp(scaleY, 0.0f, 1024.0f)) + 1) * 1024;
  if (static_cast<int>(mBuckets.size()) < bucketCount) mBuckets.resize(bucketCount);
  std::fill(mBuckets.begin(), mBuckets.end(), -1);
  mBucketOffset = bucketCount / 2;
  mEdges.clear();
  // Inverted bounds: a path without edges leaves them so, and Scan's loop does not run.
  mFirstSubRow = 99999;
  mLastSubRow = -99999;

  SetColor(0, TColorF(), 1.0f);
  // Layers 0 and 1 are the two outline styles, so fills start at 2.
  int layer = 2;
  int colorCount = 0;
  int groupBase = 0;
  uint8_t leftFill = 0;
  uint8_t rightFill = 0;
  float cx = 0.0f, cy = 0.0f;
  auto fill = [&groupBase](uint8_t index) {
    // Fill indices count from the colours defined before the current layer. After two DefineColor
    // commands and a NewLayer, fill 1 means colour 3, the next one defined. Zero stays "no fill".
    return static_cast<uint8_t>(index ? std::min(index + groupBase, 255) : 0);
  };

  size_t at = 0;
  while (at < path.size()) {
    const uint8_t command = path[at];
    const int operands = VectorPathOperandSize(command);
    // A path that holds an unknown command or runs off its bytes ends there.
    if (operands < 0 || at + 1 + static_cast<size_t>(operands) > path.size()) break;
    const uint8_t* data = path.data() + at + 1;
    at += 1 + static_cast<size_t>(operands);
    auto coordinate = [data](int i) { return ReadI16(data + 2 * i) / kUnitsPerPixel; };
    switch (static_cast<VectorPathCommand>(command)) {
      case VectorPathCommand::NewLayer:
        layer = std::min(layer + 1, kLayerCount - 1);
        groupBase = colorCount;
        leftFill = rightFill = 0;
        break;
      case VectorPathCommand::LeftFill: leftFill = fill(data[0]); break;
      case VectorPathCommand::RightFill: rightFill = fill(data[0]); break;
      case VectorPathCommand::MoveTo:
        cx = coordinate(0);
        cy = coordinate(1);
        break;
      case VectorPathCommand::LineTo:
        AddSegment(cx, cy, coordinate(0), coordinate(1), leftFill, rightFill,
                   static_cast<uint8_t>(layer));
        cx = coordinate(0);
        cy = coordinate(1);
        break;
      case VectorPathCommand::CurveTo: {
        const float kx = coordinate(0), ky = coordinate(1);
        const float ex = coordinate(2), ey = coordinate(3);
        const float p0x = cx, p0y = cy;
        // The quadratic curve becomes three straight pieces, at t = 1/3, 2/3 and 1. Start 0,
        // control 3 and end 0 give 1.33, 1.33 and 0, so the last piece lands on the end point.
        for (int step = 1; step <= 3; ++step) {
          const float t = step / 3.0f;
          const float px = p0x + 2 * t * (kx - p0x) + t * t * (ex - 2 * kx + p0x);
          const float py = p0y + 2 * t * (ky - p0y) + t * t * (ey - 2 * ky + p0y);
          AddSegment(cx, cy, px, py, leftFill, rightFill, static_cast<uint8_t>(layer));
          cx = px;
          cy = py;
        }
        break;
      }
      case VectorPathCommand::DefineColor:
        colorCount = std::min(colorCount + 1, 255);
        SetColor(colorCount, TColorF(data[0] / 255.0f, data[1] / 255.0f, data[2] / 255.0f, 1.0f),
                 1.0f);
        break;
      case VectorPathCommand::End:
        at = path.size();
        break;
    }
  }
  Scan(yPosition, xPhase, layer);
}

void TLvMiniVecDraw::AddSegment(float x0, float y0, float x1, float y1, uint8_t leftFill,
                                uint8_t rightFill, uint8_t layer) {
  for (int style = 0; style < 2; ++style) {
    if (outlineWidths[style] != 0.0f) AddStroke(x0, y0, x1, y1, style);
  }
  AddEdge(x0, y0, x1, y1, leftFill, rightFill, layer);
}

void TLvMiniVecDraw::AddStroke(float x0, float y0, float x1, float y1, int style) {
  const float dx = x1 - x0;
  const float dy = y1 - y0;
  const float length = std::sqrt(dx * dx + dy * dy);
  if (length == 0.0f || scaleX == 0.0f || scaleY == 0.0f) return;
  // The width is turned into quarter pixels here and divided by the scale below, because AddEdge
  // multiplies by the scale again. Outlines therefore keep their width at any scale.
  const float w = 4.0f * outlineWidths[style];
  const float nx = -dy / length * w / scaleX, ny = dx / length * w / scaleY;
  const float ax = dx / length * w / scaleX, ay = dy / length * w / scaleY;
  // A box around the segment with a pointed tip at each end, which overlaps the neighbouring
  // segments at joints. A segment from (0,0) to (10,0) with width 0.5 at scale 1 has tips at x =
  // -2 and 12 and sides at y = -2 and 2.
  const float hexagon[6][2] = {{x0 - nx, y0 - ny}, {x0 - ax, y0 - ay}, {x0 + nx, y0 + ny},
                               {x1 + nx, y1 + ny}, {x1 + ax, y1 + ay}, {x1 - nx, y1 - ny}};
  for (int i = 0; i < 6; ++i) {
    const float* a = hexagon[i];
    const float* b = hexagon[(i + 1) % 6];
    AddEdge(a[0], a[1], b[0], b[1], 0, 0, static_cast<uint8_t>(style));
  }
}

void TLvMiniVecDraw::AddEdge(float x0, float y0, float x1, float y1, uint8_t leftFill,
                             uint8_t rightFill, uint8_t style) {
  if (italic) {
    x0 -= y0 / 3.0f;
    x1 -= y1 / 3.0f;
  }
  x0 *= scaleX;
  x1 *= scaleX;
  y0 *= scaleY;
  y1 *= scaleY;
  if (sine != 0.0f) {
    const float rx0 = x0 * cosine - y0 * sine, ry0 = x0 * sine + y0 * cosine;
    const float rx1 = x1 * cosine - y1 * sine, ry1 = x1 * sine + y1 * cosine;
    x0 = rx0, y0 = ry0, x1 = rx1, y1 = ry1;
  }
  bool up = false;
  if (y1 < y0) {
    std::swap(x0, x1);
    std::swap(y0, y1);
    // Edges are stored running downwards; the original direction survives only here, for the
    // outline winding count.
    up = true;
  }
  if (!std::isfinite(x0) || !std::isfinite(x1) || !std::isfinite(y0) || !std::isfinite(y1)) return;
  // Outline edges carry their direction, layer edges their colour: the left fill, or the right one
  // where there is no left.
  const uint8_t fill = style < 2 ? (up ? 1 : 0) : (leftFill ? leftFill : rightFill);
  const double r0 = std::floor(y0);
  const double r1 = std::floor(y1);
  // Such an edge crosses no sample row. Dropping it also keeps Scan's slope division away from a
  // zero height.
  if (r0 == r1) return;
  // Edges beyond the sub-rows the buckets cover lie far outside any target.
  const double lowest = -mBucketOffset;
  const double highest = static_cast<double>(mBuckets.size()) - mBucketOffset - 1;
  if (r0 < lowest || r1 > highest) return;
  const int first = static_cast<int>(r0) + mBucketOffset;
  const int last = static_cast<int>(r1) + mBucketOffset;
  // The new edge becomes the head of its bucket's chain, linked by index because mEdges may
  // reallocate as it grows.
  mEdges.push_back({x0, y0, x1, y1, mBuckets[first], 0.0f, 0.0f, fill, style});
  mBuckets[first] = static_cast<int>(mEdges.size()) - 1;
  mFirstSubRow = std::min(mFirstSubRow, first);
  mLastSubRow = std::max(mLastSubRow, last);
}

void TLvMiniVecDraw::Scan(int yPosition, int xPhase, int topLayer) {
  std::vector<int> active;
  std::array<uint8_t, kLayerCount> layerValue{};
  for (int s = mFirstSubRow; s <= mLastSubRow; ++s) {
    const int y = s - mBucketOffset;
    mCurrentRow = ((y + yPosition) >> 2) + mOriginY;

    // Finished edges leave before the rest advance by one sub-row, and the list is sorted again
    // because edges may have crossed. The insertion below needs that order.
    std::erase_if(active, [&](int e) { return mEdges[e].y1 < y; });
    for (int e : active) mEdges[e].x += mEdges[e].dx;
    // Stable: edges at the same x keep their order.
    std::stable_sort(active.begin(), active.end(),
                     [&](int a, int b) { return mEdges[a].x < mEdges[b].x; });
    for (int e = mBuckets[s]; e >= 0; e = mEdges[e].nextInBucket) {
      Edge& edge = mEdges[e];
      edge.dx = (edge.x1 - edge.x0) / (edge.y1 - edge.y0);
      // The bucket's row lies at or above y0, so x is extrapolated back to it. An edge from (2,
      // 1.5) with slope 1 starts at 1.5 on row 1 and reaches the correct 2.5 on row 2.
      edge.x = (y - edge.y0) * edge.dx + edge.x0 + xPhase;
      const auto place = std::upper_bound(active.begin(), active.end(), edge.x,
                                          [&](float x, int other) { return x < mEdges[other].x; });
      active.insert(place, e);
    }
    mBuckets[s] = -1;

    int counters[2] = {0, 0};
    layerValue.fill(0);
    int color = 0;
    int spanStart = 0;
    for (int e : active) {
      const Edge& edge = mEdges[e];
      // An edge counts on rows above y0 and up to y1, so two edges meeting exactly on a row count
      // once there. An edge from 0.5 to 3.2 counts on rows 1, 2 and 3.
      if (!(edge.y0 < y)) continue;
      if (edge.style < 2) {
        // Outlines fill wherever the winding count is not zero, so overlapping segment shapes
        // merge instead of cutting holes.
        counters[edge.style] += edge.fill ? 1 : -1;
      } else {
        // Layers are even-odd: each crossing switches the layer on with the edge's colour, or off.
        layerValue[edge.style] = layerValue[edge.style] ? 0 : edge.fill;
      }
      int next = 0;
      // The highest filled layer wins. Outlines show only where no layer is filled, style 1 before
      // style 0.
      for (int layer = topLayer; layer >= 2 && !next; --layer) next = layerValue[layer];
      if (!next && counters[1]) next = kOutlineColor[1];
      if (!next && counters[0]) next = kOutlineColor[0];
      if (next == color) continue;
      const int column = CrossingColumn(edge.x);
      // The old span must be closed before mSlotInUse changes, because AccumulateSpan adds to the
      // slot in use.
      if (color) AccumulateSpan(spanStart, column);
      if (next) {
        spanStart = column;
        mSlotInUse = SlotOf(next);
      }
      color = next;
    }
    // The fourth sub-row completes a pixel row. The call after the loop draws a last row that
    // ended earlier, and does nothing when no slot is in use.
    if (((y + yPosition) & 3) == 3) EmitCoverageRow();
  }
  EmitCoverageRow();
}

void TLvMiniVecDraw::AccumulateSpan(int start, int end) {
  // Both ends are inclusive quarter columns, shifted so that the path pixel falls at kRowCentre.
  // Parts beyond the row are cut off at its ends.
  const int first = std::max((start + 4 * kRowCentre) / 4, 0);
  const int last = std::min((end + 4 * kRowCentre + 1) / 4, kRowPixels - 1);
  if (last < 0 || first >= kRowPixels) return;
  const int startPart = (start + 4 * kRowCentre) >= 0 ? (start + 4 * kRowCentre) & 3 : 0;
  const int endPart = (end + 4 * kRowCentre + 1) >= 0 ? (end + 4 * kRowCentre + 1) & 3 : 0;
  std::array<uint8_t, kRowPixels + 2>& row = mCoverage[mSlotInUse];
  // Only changes are stored. For span 1 to 6, counted from a pixel's left edge, the entries become
  // +3, 0 and -3, which add up to 3 samples in each of two pixels and then none.
  row[first] = static_cast<uint8_t>(row[first] + 4 - startPart);
  row[first + 1] = static_cast<uint8_t>(row[first + 1] + startPart);
  row[last] = static_cast<uint8_t>(row[last] + endPart - 4);
  row[last + 1] = static_cast<uint8_t>(row[last + 1] - endPart);
  mCoverageFirst = std::min(mCoverageFirst, first);
  mCoverageLast = std::max(mCoverageLast, last + 1);
  mSlotUsed[mSlotInUse] = true;
}

void TLvMiniVecDraw::EmitCoverageRow() {
  // Slots go in ascending order, so fills in slots 2 and 3 are drawn over the outlines where both
  // partly cover a pixel.
  for (int slot = 0; slot < kSlots; ++slot) {
    if (!mSlotUsed[slot]) continue;
    mSlotUsed[slot] = false;
    std::array<uint8_t, kRowPixels + 2>& row = mCoverage[slot];
    // Starting at 255 makes the running byte the sample count minus one: 255 means uncovered, and
    // 16 samples give 15, the ramp entry for full cover.
    uint8_t value = 255;
    uint8_t runValue = 255;
    int runStart = mCoverageFirst;
    auto closeRun = [&](int end) {
      if (runValue == 255 || end <= runStart) return;
      // Spans that meet share their end column, so a pixel can count more than 16 samples; the
      // level is capped at the last ramp entry.
      const int level = std::min<int>(runValue, 31);
      const int base = mPathPixelX + mOriginX - kRowCentre;
      AddLine(base + runStart, base + end, mCurrentRow, mRamps[slot][level]);
      if (mRecording) {
        // Stored relative to the path's pixel and row, so the same runs fit any position of equal
        // phase.
        mRecording->push_back({static_cast<int16_t>(runStart - kRowCentre),
                          static_cast<int16_t>(end - kRowCentre),
                          static_cast<int16_t>(std::clamp(mCurrentRow - mPathRow, -32768, 32767)),
                          static_cast<uint8_t>(level), static_cast<uint8_t>(slot)});
      }
    };
    for (int i = mCoverageFirst; i <= mCoverageLast; ++i) {
      value = static_cast<uint8_t>(value + row[i]);
      // Cleared while being read, so the next pixel row starts from zero.
      row[i] = 0;
      if (value != runValue) {
        closeRun(i);
        runStart = i;
        runValue = value;
      }
    }
    closeRun(mCoverageLast + 1);
  }
  // The range is shared by all slots, so it is reset to empty only after the last one is drawn.
  mCoverageFirst = kRowPixels - 1;
  mCoverageLast = 0;
}

void TLvMiniVecDraw::ReplaySpans(const std::vector<SpanRecord>& spans) {
  const int base = mPathPixelX + mOriginX;
  for (const SpanRecord& span : spans) {
    AddLine(base + span.start, base + span.end, mPathRow + span.row,
            mRamps[span.slot][span.level]);
  }
}

void TLvMiniVecDraw::AddLine(int startColumn, int endColumn, int row, TColor color) {
  // The limit is even and at least 2, so after a flush there is room for both ends of a line. The
  // end column is exclusive.
  if (mBatchCount + 2 > mBatchLimit) FlushLines();
  TScreenVertex& a = mVertices[mBatchCount++];
  TScreenVertex& b = mVertices[mBatchCount++];
  a.x = static_cast<float>(startColumn) + mStartOffset;
  b.x = static_cast<float>(endColumn) + mEndOffset;
  a.y = b.y = static_cast<float>(row) + mYOffset;
  a.diffuse = b.diffuse = color.Value();
}

void TLvMiniVecDraw::FlushLines() {
  if (mBatchCount == 0) return;
  if (mTarget) {
    WriteLinesToTarget();
  } else if (mRenderer) {
    mRenderer->DrawVertices(TPrimitiveType::LineList,
                            std::span<const TScreenVertex>(mVertices.data(), mBatchCount));
  }
  mBatchCount = 0;
}

void TLvMiniVecDraw::WriteLinesToTarget() {
  const TPixelTarget& t = *mTarget;
  for (int i = 0; i + 1 < mBatchCount; i += 2) {
    const TScreenVertex& a = mVertices[i];
    const TScreenVertex& b = mVertices[i + 1];
    // Takes the device offsets off again to get back the plain row and columns. Rows outside the
    // target are skipped and columns are cut to its width.
    const float rowF = a.y - mYOffset;
    if (!(rowF >= 0.0f && rowF < static_cast<float>(t.height))) continue;
    const int row = static_cast<int>(rowF);
    const int start = std::max(static_cast<int>(std::clamp(a.x - mStartOffset, -1.0e6f, 1.0e6f)), 0);
    const int end = std::min(static_cast<int>(std::clamp(b.x - mEndOffset, -1.0e6f, 1.0e6f)), t.width);
    if (start >= t.width) continue;
    const TColor color(a.diffuse);
    const int alpha = color.GetAlpha();
    // Without this, a transparent source on a transparent pixel would divide by zero below.
    if (writeMode == WriteMode::Accumulate && alpha == 0) continue;
    const int source[3] = {color.GetBlue(), color.GetGreen(), color.GetRed()};
    uint8_t* pixel = t.pixels + static_cast<ptrdiff_t>(row) * t.pitch + start * 4;
    for (int x = start; x < end; ++x, pixel += 4) {
      switch (writeMode) {
        case WriteMode::Replace:
          for (int c = 0; c < 3; ++c) pixel[c] = static_cast<uint8_t>(source[c]);
          pixel[3] = static_cast<uint8_t>(alpha);
          break;
        case WriteMode::Accumulate: {
          const int destination = pixel[3];
          for (int c = 0; c < 3; ++c) {
            // Averages the colours by their alphas: 200 at alpha 64 with 100 at alpha 64 gives
            // 150, and the alphas add up to 128.
            pixel[c] = static_cast<uint8_t>((pixel[c] * destination + source[c] * alpha) /
                                            (destination + alpha));
          }
          pixel[3] = static_cast<uint8_t>(std::min(destination + alpha, 255));
          break;
        }
        case WriteMode::Blend:
          for (int c = 0; c < 3; ++c) {
            // The target's alpha stays as it was. At alpha 51, 200 over 100 gives 120.
            pixel[c] = static_cast<uint8_t>((pixel[c] * (255 - alpha) + source[c] * alpha) / 255);
          }
          break;
      }
    }
  }
}
