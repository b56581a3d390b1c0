/*
 * Builds the context textures share, gives out pixel stores tied to it by a weak reference, and
 * picks an alpha texture format. It owns neither renderer, settings nor cache. The format search
 * keeps its last answer, keyed by device and depth.
 */
#include "core/render/texture/texture_context.h"

#include <bit>

#include "core/render/renderer/renderer.h"
#include "core/render/texture/dx_texture_data.h"
#include "host/display/caps.h"
#include "host/display/display_device.h"

std::shared_ptr<TTextureContext> TTextureContext::Create(TRenderer& renderer,
                                                         TSettingsStore& settings,
                                                         TAssetManager* cache) {
  return std::make_shared<TTextureContext>(renderer, settings, cache);
}

TTextureContext::TTextureContext(TRenderer& renderer, TSettingsStore& settings,
                                 TAssetManager* cache)
    : mRenderer(renderer), mSettings(settings), mCache(cache) {}

TPlatformData& TTextureContext::Display() { return mRenderer.Display(); }

std::unique_ptr<TTextureData> TTextureContext::CreateTextureData() {
  // The weak reference is empty unless a shared pointer already owns the context, as Create
  // arranges.
  return std::make_unique<TDxTextureData>(weak_from_this());
}

bool TTextureContext::FindAlphaTextureFormat(host::display::DisplayDevice& device, uint32_t depth,
                                             host::display::PixelFormat& out) {
  namespace pf = host::display::pixel_flags;
  // A failed search is remembered too, so the formats are not walked again.
  if (mAlphaFormatDevice == &device && mAlphaFormatDepth == depth) {
    out = mAlphaFormat;
    return mAlphaFormatFound;
  }
  mAlphaFormatDevice = &device;
  mAlphaFormatDepth = depth;
  mAlphaFormatFound = false;
  host::display::PixelFormatDesc best;
  for (host::display::PixelFormat format : device.EnumTextureFormats()) {
    const host::display::PixelFormatDesc desc = host::display::DescribeFormat(format);
    if ((desc.flags & pf::kAlphaPixels) == 0 || (desc.flags & pf::kRgb) == 0 ||
        (desc.flags & pf::kLuminance) != 0 || desc.bitCount != depth) {
      continue;
    }
    // A later candidate wins with more alpha bits, as long as it keeps at
    // least three bits of blue.
    const bool better = std::popcount(desc.alphaMask) > std::popcount(best.alphaMask) &&
                        std::popcount(desc.blueMask) >= 3;
    // The first match skips the blue test, and ties keep the earlier format: 4 alpha bits replace
    // 1, but not another 4.
    if (!mAlphaFormatFound || better) {
      mAlphaFormat = format;
      best = desc;
      mAlphaFormatFound = true;
    }
  }
  // After a failed search this is an earlier result or the initial kA8R8G8B8, so only the return
  // value tells.
  out = mAlphaFormat;
  return mAlphaFormatFound;
}
