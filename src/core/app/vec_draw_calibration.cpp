/*
 * Tries every candidate set of line offsets in one pass: each candidate draws two short spans into
 * its own four-pixel cell of a render target, and the locked pixels then show which cells came out
 * right. The winning candidate number is turned back into offsets by the same function that set
 * them for drawing. If no cell matches, fallback offsets are set, and a largely empty result leads
 * to another round with a smaller batch capacity.
 */
#include "core/app/vec_draw_calibration.h"

#include <array>
#include <cstdint>
#include <memory>

#include "core/render/content/lv_mini_vec_draw.h"
#include "core/render/renderer/renderer.h"
#include "core/render/texture/texture.h"

namespace {

constexpr int32_t kTargetWidth = 800;
constexpr int32_t kTargetHeight = 512;
constexpr int kCandidates = 128;
constexpr int kMostlyEmpty = 75;
constexpr int kShortBatch = 64;
const TColorF kBlack(0, 0, 0, 1);

// Splits k into three indices of 0 to 3, 0 to 7 and 0 to 3, so the 128 values of k cover each
// combination once. For example k = 77 gives (1, 5, 2).
void SetCandidateOffsets(TLvMiniVecDraw& drawer, int k) {
  drawer.SetLineOffsets((k / 8) % 4, k % 8, k / 32);
}

void SetFallbackOffsets(TLvMiniVecDraw& drawer) { drawer.SetLineOffsets(1, 1, 1); }

bool IsLit(uint32_t argb) { return (argb & 0x00FFFFFFu) != 0; }

// What the pixels of the candidates' cells showed.
struct Measurement {
  int best = -1;
  int emptyCells = 0;
};

// Candidate k's spans should light (4k + 1, 1) and (4k + 2, 2) and none of
// the six pixels around them.
Measurement ReadCells(TLvMiniVecDraw& drawer, const TPixelTarget& pixels) {
  Measurement result;
  uint64_t bestScore = 0;
  for (int k = 0; k < kCandidates; ++k) {
    SetCandidateOffsets(drawer, k);
    const int x = 4 * k;
    const uint32_t first = TLvMiniVecDraw::ReadTargetPixel(pixels, x + 1, 1);
    const uint32_t second = TLvMiniVecDraw::ReadTargetPixel(pixels, x + 2, 2);
    const std::array<uint32_t, 6> around = {
        TLvMiniVecDraw::ReadTargetPixel(pixels, x, 1),     TLvMiniVecDraw::ReadTargetPixel(pixels, x + 2, 1),
        TLvMiniVecDraw::ReadTargetPixel(pixels, x + 1, 0), TLvMiniVecDraw::ReadTargetPixel(pixels, x + 1, 2),
        TLvMiniVecDraw::ReadTargetPixel(pixels, x + 3, 2), TLvMiniVecDraw::ReadTargetPixel(pixels, x + 2, 3)};
    bool aroundLit = false;
    for (uint32_t pixel : around) aroundLit = aroundLit || IsLit(pixel);
    if (!aroundLit && !IsLit(first) && !IsLit(second)) ++result.emptyCells;
    if (aroundLit || !IsLit(first) || !IsLit(second)) continue;
    // Summed wide, so that two bright pixels cannot wrap to a low score.
    const uint64_t score = static_cast<uint64_t>(first) + second;
    // Equal scores replace the earlier winner, so among equally bright candidates the highest k is
    // kept.
    if (score >= bestScore) {
      bestScore = score;
      result.best = k;
    }
  }
  return result;
}

}  // namespace

void CalibrateVectorDrawer(TLvMiniVecDraw& drawer, TRenderer& renderer, TTextureContext& context) {
  const TRect band(0, 0, kTargetWidth, 4);
  for (;;) {
    const std::shared_ptr<TTexture> target =
        TTexture::CreateRenderTarget(context, kTargetWidth, kTargetHeight, true);
    if (!target) return;
    if (!renderer.BeginRenderTarget(target, TRenderTargetMode::kOpaque)) {
      SetFallbackOffsets(drawer);
      return;
    }
    // The target starts from the back buffer: clear the band drawn into.
    renderer.FillRect(band, kBlack);
    renderer.Begin2d();
    drawer.SetColor(0, TColorF(1, 1, 1, 1), 1.0f);
    drawer.BeginTarget(0.0f, 0.0f, nullptr);
    for (int k = 0; k < kCandidates; ++k) {
      SetCandidateOffsets(drawer, k);
      // Span coordinates are quarter pixels. For k = 3, q is 52, which is pixel 13 = 4k + 1 on row
      // 1; the second span starts at 56, pixel 14 on row 2. ReadCells looks for them there.
      const int q = 4 + 16 * k;
      drawer.DrawTestSpan(q, q + 3, 4);
      drawer.DrawTestSpan(q + 4, q + 7, 8);
    }
    drawer.FinishTarget();
    renderer.End2d();
    renderer.EndRenderTarget();

    Measurement measured;
    uint32_t* pixels = nullptr;
    int32_t pitch = 0;
    if (target->Lock(&pixels, &pitch)) {
      // Lock gives the pitch in pixels while this structure takes bytes, hence the factor of 4.
      const TPixelTarget locked{reinterpret_cast<uint8_t*>(pixels), kTargetWidth, kTargetHeight, pitch * 4};
      measured = ReadCells(drawer, locked);
      target->Unlock();
    }
    // The test spans leave the back buffer's band clean again.
    renderer.FillRect(band, kBlack);
    if (measured.best >= 0) {
      SetCandidateOffsets(drawer, measured.best);
      return;
    }
    SetFallbackOffsets(drawer);
    // Another round needs at least 76 empty cells out of 128. A round already at the short
    // capacity ends here, which keeps the loop from repeating, and so does a failed lock, since it
    // leaves emptyCells at 0.
    if (measured.emptyCells <= kMostlyEmpty || drawer.BatchCapacity() == kShortBatch) return;
    drawer.SetBatchCapacity(kShortBatch);
  }
}
