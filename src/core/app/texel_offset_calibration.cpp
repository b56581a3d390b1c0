/*
 * Draws one small test texture ten times into a render target, changing the display's texel offset
 * before each copy, then reads the pixels back on the CPU and keeps the offset of the first copy
 * whose corners came out exactly. The calibrated flag goes up before the work starts, so later
 * calls return at once; it comes down again only when the target refuses to be drawn into. Once
 * the offset is settled, the display is cleared.
 */
#include "core/app/texel_offset_calibration.h"

#include <cstdint>
#include <memory>

#include "core/render/renderer/draw_params.h"
#include "core/render/renderer/renderer.h"
#include "core/render/texture/texture.h"

namespace {

constexpr int32_t kSourceSize = 16;
constexpr int32_t kTexelOffsetCandidates = 10;
constexpr float kDefaultOffset = -0.5f;

// Candidate 0 gives -0.5, candidate 5 gives 0.0 and candidate 9 gives +0.4.
float CandidateOffset(int n) { return static_cast<float>(n) * 0.1f - 0.5f; }

bool IsBlack(uint32_t argb) { return (argb & 0x00FFFFFFu) == 0; }

// White with black texels in two opposite corners; false when it cannot be
// made ready.
bool PrepareSource(TRenderer& renderer, const std::shared_ptr<TTexture>& source) {
  renderer.FillRect(TRect(0, 0, kSourceSize, kSourceSize), TColorF(1, 1, 1, 1), source);
  uint32_t* pixels = nullptr;
  int32_t pitch = 0;
  if (!source->Lock(&pixels, &pitch)) return false;
  pixels[0] &= 0xFF000000u;
  // The pitch counts pixels, not bytes, because it indexes a 32-bit pointer directly: the last
  // texel is at 15 * pitch + 15.
  pixels[static_cast<size_t>(kSourceSize - 1) * pitch + kSourceSize - 1] &= 0xFF000000u;
  source->Unlock();
  return true;
}

// The first candidate whose copy has both corners black, or -1.
int FindSharpCopy(const std::shared_ptr<TTexture>& target) {
  uint32_t* pixels = nullptr;
  int32_t pitch = 0;
  if (!target->Lock(&pixels, &pitch)) return -1;
  int found = -1;
  for (int n = 0; n < kTexelOffsetCandidates && found < 0; ++n) {
    const uint32_t topLeft = pixels[static_cast<size_t>(kSourceSize * n)];
    // Copy n covers x from 16n to 16n + 15, so for n = 2 the texels compared are (32, 0) and (47,
    // 15).
    const uint32_t bottomRight =
        pixels[static_cast<size_t>(kSourceSize - 1) * pitch + kSourceSize * n + kSourceSize - 1];
    if (IsBlack(topLeft) && IsBlack(bottomRight)) found = n;
  }
  target->Unlock();
  return found;
}

}  // namespace

void CalibrateTexelOffset(TRenderer& renderer, TTextureContext& context) {
  TPlatformData& display = renderer.Display();
  if (display.IsTexelCalibrated()) return;
  display.SetTexelCalibrated(true);

  const std::shared_ptr<TTexture> source =
      TTexture::CreateRenderTarget(context, kSourceSize, kSourceSize, false);
  if (!source) return;
  std::shared_ptr<TTexture> target;
  if (PrepareSource(renderer, source)) target = TTexture::CreateRenderTarget(context, 1024, 512, true);
  if (target) {
    // The background is red so that a corner the copy failed to cover does not pass for a black
    // texel.
    renderer.FillRect(TRect(0, 0, 512, 512), TColorF(1, 0, 0, 1), target);
    if (!renderer.BeginRenderTarget(target, TRenderTargetMode::kOpaque)) {
      // The device would not draw into the texture now; measure on the
      // next display change instead.
      display.SetTexelCalibrated(false);
      return;
    }
    renderer.Begin2d();
    renderer.SetTextureFilter(TTextureFilter::kPoint);
    for (int n = 0; n < kTexelOffsetCandidates; ++n) {
      // The offset is display state, so it has to be set before the draw that is meant to show it.
      display.SetTexelOffset(CandidateOffset(n));
      TDrawParams params(TVec2(static_cast<float>(kSourceSize * n), 0.0f), 1.0f, 1.0f, 0);
      params.centre = TVec2(0.0f, 0.0f);
      params.flags = TDrawParams::kCentreGiven;
      source->Draw(params);
    }
    renderer.SetTextureFilter(TTextureFilter::kLinear);
    renderer.End2d();
    renderer.EndRenderTarget();

    const int found = FindSharpCopy(target);
    display.SetTexelOffset(found >= 0 ? CandidateOffset(found) : kDefaultOffset);
    target.reset();
  } else {
    display.SetTexelOffset(kDefaultOffset);
  }

  // Leave the whole display cleared to opaque black (the screen may be a
  // part of it).
  const TRect whole = display.DisplayRect();
  renderer.PushViewport(whole);
  renderer.FillRect(whole, TColorF(0, 0, 0, 1));
  renderer.PopViewport();
}
