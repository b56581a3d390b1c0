/*
 * Makes, fills, reads and rebuilds the surface behind one texture on the host display device.
 * CreateSurface drops the old surface, tries a plain or a helper-library one and hands the result
 * to Adopt, which counts its memory until ReleaseSurface takes the count back. Pixels travel as
 * 32-bit ARGB words and are converted through the surface's channel masks where its layout
 * differs. The image size (mWidth, mHeight) is kept apart from the real surface size: the
 * conversion loops stop at the smaller of the two, and Restore rebuilds from the image size or
 * from the file names.
 */
#include "core/render/texture/dx_texture_data.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "core/platform/log/log.h"
#include "core/render/renderer/renderer.h"
#include "core/render/texture/texture.h"
#include "core/render/texture/texture_context.h"
#include "host/display/caps.h"
#include "host/display/display_device.h"
#include "host/display/raster/d3dx.h"
#include "host/display/raster/raster_device.h"
#include "host/display/surface.h"

using host::display::PixelFormat;
using host::display::PixelFormatDesc;
using host::display::Result;
using host::display::Surface;
using host::display::SurfaceDesc;
namespace caps = host::display::surface_caps;
namespace d3dx = host::display::d3dx;

namespace {

constexpr const char* kSource = "dxtexturedata";

// One channel of a pixel format: where its bits sit and how many there are.
struct Channel {
  uint32_t mask;
  int lowest;
  int bits;
};

// countr_zero of 0 would give 32, so a missing channel gets position 0 and is recognised by its
// bit count of 0. The bit count equals the channel's width only when the mask is one unbroken run,
// which the shifts in Place and Take rely on.
Channel ChannelOf(uint32_t mask) {
  return {mask, mask ? std::countr_zero(mask) : 0, std::popcount(mask)};
}

// An 8-bit value placed into the channel: its top bits, at the mask.
uint32_t Place(uint32_t byte, const Channel& c) {
  // A missing channel adds nothing to the word. For the 5-bit red of R5G6B5, 200 becomes 200 >> 3
  // = 25, then 25 << 11 = 0xC800.
  if (c.bits == 0) return 0;
  const uint32_t value = c.bits >= 8 ? byte << (c.bits - 8) : byte >> (8 - c.bits);
  return (value << c.lowest) & c.mask;
}

// The channel's bits moved to the top of a byte; the low bits stay 0, so a
// 5-bit 31 reads as 248.
uint32_t Take(uint32_t word, const Channel& c) {
  // The shift is negative when the channel ends below bit 7. Red of R5G6B5 (lowest 11, 5 bits)
  // shifts right by 8, while blue (lowest 0) gives -3 and so shifts left by 3. A missing channel
  // has mask 0 and reads as 0.
  const int shift = c.lowest + c.bits - 8;
  const uint32_t value = word & c.mask;
  return (shift >= 0 ? value >> shift : value << -shift) & 0xFFu;
}

struct Channels {
  Channel red, green, blue, alpha;
  explicit Channels(const PixelFormatDesc& desc)
      : red(ChannelOf(desc.redMask)),
        green(ChannelOf(desc.greenMask)),
        blue(ChannelOf(desc.blueMask)),
        alpha(ChannelOf(desc.alphaMask)) {}
};

// True only for the exact layout of the callers' words, so that they can be copied or handed out
// without conversion. A 32-bit format without an alpha mask does not match.
bool IsArgb32(const PixelFormatDesc& desc) {
  return desc.bitCount == 32 && desc.redMask == 0xFF0000u && desc.greenMask == 0xFF00u &&
         desc.blueMask == 0xFFu && desc.alphaMask == 0xFF000000u;
}

// The helper library's format for a texture on a display of `depth` bits.
d3dx::SurfaceFormat TextureFormatFor(uint32_t depth, bool alpha) {
  // Only a depth of exactly 16 asks for a 16-bit format; any other depth gets a 32-bit one.
  if (depth == 16) return alpha ? d3dx::SurfaceFormat::A4R4G4B4 : d3dx::SurfaceFormat::R5G6B5;
  return alpha ? d3dx::SurfaceFormat::A8R8G8B8 : d3dx::SurfaceFormat::X8R8G8B8;
}

// Lets CreateTextureSurface notice that the helper library delivered fewer bits than it was asked
// for.
bool IsSixteenBit(d3dx::SurfaceFormat format) {
  return format == d3dx::SurfaceFormat::R5G6B5 || format == d3dx::SurfaceFormat::A4R4G4B4 ||
         format == d3dx::SurfaceFormat::X4R4G4B4 || format == d3dx::SurfaceFormat::A1R5G5B5 ||
         format == d3dx::SurfaceFormat::R5G5B5;
}

}  // namespace

TDxTextureData::TDxTextureData(std::weak_ptr<TTextureContext> context)
    : TTextureData(std::move(context)) {}

// Releasing here gives the surface's bytes back to the context's memory count, provided the
// context still exists.
TDxTextureData::~TDxTextureData() { ReleaseSurface(); }

// Returns whether the call succeeded, so callers can log and branch in one step. Once the context
// has expired there is nobody to log to, and only DD_OK counts as success.
bool TDxTextureData::Report(Result result, int line) const {
  std::shared_ptr<TTextureContext> context = Context();
  if (!context) return result == Result::DD_OK;
  return context->Display().Errors().Check(result, kSource, line);
}

// The byte size is stored so that ReleaseSurface later subtracts exactly what was added here. A
// surface still held would lose its count, so CreateSurface calls ReleaseSurface first.
void TDxTextureData::Adopt(std::shared_ptr<Surface> surface) {
  mSurface = std::move(surface);
  mSurfaceBytes = mSurface ? mSurface->ByteSize() : 0;
  if (std::shared_ptr<TTextureContext> context = Context())
    context->AddTextureMemory(mSurfaceBytes);
}

void TDxTextureData::ReleaseSurface() {
  if (!mSurface) return;
  if (std::shared_ptr<TTextureContext> context = Context())
    context->SubtractTextureMemory(mSurfaceBytes);
  // The converted copy belongs to the surface being dropped and must go with it, or a later Unlock
  // would write it into a new surface. The image size stays, because Restore asks for it again.
  mSurface.reset();
  mSurfaceBytes = 0;
  mPixelCopy.clear();
}

// Returns true in some cases without a surface: for a render target while there is no device, and
// for a texture while the display is not ready. Callers therefore cannot take true to mean that
// mSurface is set.
bool TDxTextureData::CreateSurface(uint32_t width, uint32_t height, bool clear) {
  const uint32_t askedWidth = width;
  const uint32_t askedHeight = height;
  mPaddingX = 0;
  mPaddingY = 0;
  ReleaseSurface();
  std::shared_ptr<TTextureContext> context = Context();
  const bool plain = HasFlag(kTexPlainSurface);
  const bool renderTarget = HasFlag(kTexRenderTarget);

  // A 100 x 60 image, with sides rounding up to 128 and 64, becomes 128 x 128 with padding 14 and
  // 34. The squared size is used only on the path without a device below; CreateTextureSurface
  // receives the asked size and sets the padding anew when it succeeds.
  if (context && !plain && context->Display().SquareTexturesOnly() && width != height) {
    const uint32_t side = std::max(RoundUpToPowerOfTwo(width), RoundUpToPowerOfTwo(height));
    mPaddingX = static_cast<int32_t>((side - width) / 2);
    mPaddingY = static_cast<int32_t>((side - height) / 2);
    width = height = side;
  }
  host::display::DisplayDevice* directDraw =
      context ? context->Display().Context().GetDirectDraw() : nullptr;
  // Without a device no surface can be made, but the rounded size is recorded. Only a render
  // target reports success here, since it has no image file whose pixels need a place now.
  if (!directDraw || !context->Display().Context().GetDevice()) {
    mWidth = static_cast<int32_t>(RoundUpToPowerOfTwo(width));
    mHeight = static_cast<int32_t>(RoundUpToPowerOfTwo(height));
    return renderTarget;
  }

  // This default stands when there is no primary surface to take the format from; that case is
  // reported and creation goes on.
  PixelFormat displayFormat = PixelFormat::kX8R8G8B8;
  if (const std::shared_ptr<Surface>& primary = context->Display().Context().GetPrimarySurface()) {
    displayFormat = primary->Format();
  } else {
    Report(Result::DDERR_INVALIDOBJECT, __LINE__);
  }

  Result last = Result::DD_OK;
  // A plain surface that cannot be made falls through to a texture surface, except when the
  // display mode is unsupported, where another attempt is pointless.
  if (plain) {
    bool unsupportedMode = false;
    if (CreatePlainSurface(*context, width, height, displayFormat, clear, unsupportedMode)) {
      mWidth = static_cast<int32_t>(askedWidth);
      mHeight = static_cast<int32_t>(askedHeight);
      return true;
    }
    if (unsupportedMode) {
      mWidth = static_cast<int32_t>(RoundUpToPowerOfTwo(askedWidth));
      mHeight = static_cast<int32_t>(RoundUpToPowerOfTwo(askedHeight));
      return renderTarget;
    }
  }
  last = CreateTextureSurface(*context, askedWidth, askedHeight, displayFormat);
  // The image size is stored before the outcome is tested, because Restore needs it when the
  // surface has to be made later.
  mWidth = static_cast<int32_t>(askedWidth);
  mHeight = static_cast<int32_t>(askedHeight);
  if (mSurface) return true;

  Report(last, __LINE__);
  if (last == Result::DDERR_UNSUPPORTEDMODE || !context->Display().IsDeviceReady()) {
    // The restore after the display is back makes the surface.
    return true;
  }
  ReleaseSurface();
  return false;
}

// Tries several formats and kinds of memory until one creation succeeds. The surface pointer, not
// the last result, decides the outcome. Only the branch without alpha sets unsupportedMode, which
// tells the caller not to try a texture instead.
bool TDxTextureData::CreatePlainSurface(TTextureContext& context, uint32_t width, uint32_t height,
                                        PixelFormat displayFormat, bool clear,
                                        bool& unsupportedMode) {
  host::display::DisplayDevice& directDraw = *context.Display().Context().GetDirectDraw();
  const uint32_t depth = host::display::DescribeFormat(displayFormat).bitCount;
  SurfaceDesc desc;
  desc.width = width;
  desc.height = height;
  desc.format = displayFormat;
  // Without a hardware device the surface goes to system memory whatever the flags say.
  const bool systemMemory =
      !context.Display().Context().IsHardwareDevice() || HasFlag(kTexSystemMemory);
  const uint32_t memory = systemMemory ? caps::kSystemMemory : caps::kVideoMemory;
  desc.caps = caps::kOffscreenPlain | memory;

  std::shared_ptr<Surface> surface;
  if (HasFlag(kTexAlpha)) {
    PixelFormat alphaFormat;
    // Starting as a failure makes the fixed alpha formats below run also when the context finds no
    // alpha format at all.
    Result result = Result::E_FAIL;
    if (context.FindAlphaTextureFormat(directDraw, depth, alphaFormat)) {
      desc.format = alphaFormat;
      result = directDraw.CreateSurface(desc, surface);
      Report(result, __LINE__);
    }
    if (host::display::Failed(result)) {
      // The display's format given alpha: 4 bits each at 16 bits, 8-bit
      // alpha over the display's colour masks otherwise.
      desc.format = depth == 16 ? PixelFormat::kA4R4G4B4 : PixelFormat::kA8R8G8B8;
      result = directDraw.CreateSurface(desc, surface);
      if (host::display::Failed(result)) {
        Report(result, __LINE__);
        desc.caps |= caps::kVideoMemory;
        result = directDraw.CreateSurface(desc, surface);
      }
      if (host::display::Failed(result)) {
        Report(result, __LINE__);
        // The last resort is a texture in the display's own format, which may have no alpha. It is
        // accepted even so, and the test below only logs the loss.
        desc.caps = caps::kTexture;
        desc.format = displayFormat;
        result = directDraw.CreateSurface(desc, surface);
        Report(result, __LINE__);
      }
    }
    if (surface && !host::display::HasAlpha(surface->Format())) {
      Log("SURFACE request FAILED to get DDPF_ALPHAPIXELS.");
    }
  } else {
    Result result = directDraw.CreateSurface(desc, surface);
    if (result == Result::DDERR_UNSUPPORTEDMODE) {
      unsupportedMode = true;
      return false;
    }
    if (host::display::Failed(result)) {
      Report(result, __LINE__);
      // The second attempt uses the other kind of memory: video if system memory was refused,
      // system if video memory was.
      desc.caps = caps::kOffscreenPlain | (systemMemory ? caps::kVideoMemory : caps::kSystemMemory);
      result = directDraw.CreateSurface(desc, surface);
      Report(result, __LINE__);
    }
  }
  if (!surface) return false;
  mSurfaceWidth = surface->Width();
  mSurfaceHeight = surface->Height();
  // This flag sends LoadPixels through ConvertIntoSurface and makes BeginDirectLoad refuse the
  // surface.
  mMadeByHelper = false;
  mMipLevel = 0;
  // The size must be read before this line, as the move empties the local pointer, and Fill must
  // come after it, as it works on mSurface.
  Adopt(std::move(surface));
  if (clear) Fill();
  return true;
}

Result TDxTextureData::CreateTextureSurface(TTextureContext& context, uint32_t width,
                                            uint32_t height, PixelFormat displayFormat) {
  host::display::DisplayDevice& directDraw = *context.Display().Context().GetDirectDraw();
  const host::display::Device3DDesc& deviceCaps = context.Display().Context().DeviceDesc();
  const uint32_t depth = host::display::DescribeFormat(displayFormat).bitCount;
  const bool mipmap = HasFlag(kTexMipmap);
  const d3dx::SurfaceFormat asked = TextureFormatFor(depth, HasFlag(kTexAlpha));
  // Size, format and level count are passed as variables the helper library can change. The asked
  // format is kept separately so that the two can be compared afterwards.
  d3dx::SurfaceFormat format = asked;
  uint32_t createdWidth = width;
  uint32_t createdHeight = height;
  uint32_t mipLevels = mipmap ? 0 : 1;
  std::shared_ptr<Surface> surface;
  Result result = d3dx::CreateTexture(directDraw, deviceCaps, mipmap ? 0 : d3dx::kTextureNoMipmap,
                                      createdWidth, createdHeight, format, surface, mipLevels);
  if (host::display::Succeeded(result) && HasFlag(kTexRenderTarget)) {
    // A texture that is drawn into: the same surface, made with the 3-D
    // device capability so that the device accepts it as a target.
    SurfaceDesc desc = surface->Desc();
    desc.caps |= caps::k3DDevice;
    surface.reset();
    result = directDraw.CreateSurface(desc, surface);
  }
  // A success code without a surface becomes E_FAIL, so DD_OK from this method means that a
  // surface was adopted.
  if (host::display::Failed(result) || !surface)
    return host::display::Failed(result) ? result : Result::E_FAIL;

  // LoadPixels reads -1 as "start at level 0 and filter linearly", and 0 as a single level filled
  // without filtering.
  mMipLevel = mipmap ? -1 : 0;
  mMadeByHelper = true;
  // Half of the spare room on each axis: a 100 x 60 image in a 128 x 64 texture gives 14 and 2.
  mPaddingX = static_cast<int32_t>((createdWidth - width) / 2);
  mPaddingY = static_cast<int32_t>((createdHeight - height) / 2);
  mSurfaceWidth = surface->Width();
  mSurfaceHeight = surface->Height();
  // Receiving 16 bits after asking for 32 on a 32-bit display is taken as a sign that video memory
  // ran out. On a 16-bit display the asked format already has 16 bits, so nothing is reported. The
  // texture is used either way.
  if (depth == 32 && !IsSixteenBit(asked) && IsSixteenBit(format)) {
    Log("D3DXCreateTexture::CreateSurface: Created a 16 bit texture when requesting 32 bits. "
        "Switching to 16 bit "
        "mode");
    context.Display().ReportOutOfVideoMemory();
  }
  Adopt(std::move(surface));

  if (HasFlag(kTexRenderTarget)) {
    // The device must be able to draw into it: make it the target, then
    // put the previous target back.
    if (host::display::raster::RasterDevice* device = context.Display().Context().GetDevice()) {
      // The current target has to be fetched before the trial replaces it. A refusal is reported
      // but does not undo the creation, so the method still returns DD_OK.
      std::shared_ptr<Surface> previous = device->GetRenderTarget();
      if (Report(device->SetRenderTarget(mSurface), __LINE__) && previous) {
        Report(device->SetRenderTarget(previous), __LINE__);
      }
    }
  }
  return Result::DD_OK;
}

// Expects A8R8G8B8 words in rows of exactly `width`, without gaps. A surface from the helper
// library is loaded by that library, which converts the format itself; a plain one goes through
// ConvertIntoSurface. A failed helper load is reported, yet the result is still true.
bool TDxTextureData::LoadPixels(uint32_t width, uint32_t height, const uint32_t* pixels) {
  if (!mSurface || pixels == nullptr || width == 0 || height == 0) return false;
  if (mMadeByHelper) {
    const TRect destination(0, 0, static_cast<int32_t>(width), static_cast<int32_t>(height));
    const size_t bytes = static_cast<size_t>(width) * height * sizeof(uint32_t);
    Report(d3dx::LoadTextureFromMemory(*mSurface, static_cast<uint32_t>(std::max(mMipLevel, 0)),
                                       pixels, bytes, d3dx::SurfaceFormat::A8R8G8B8, width, height,
                                       0, &destination,
                                       mMipLevel != 0 ? d3dx::Filter::LINEAR : d3dx::Filter::POINT),
           __LINE__);
    return true;
  }
  return ConvertIntoSurface(width, height, pixels);
}

bool TDxTextureData::BeginDirectLoad(uint32_t width, uint32_t height, uint32_t** pixels,
                                     int32_t* pitch) {
  // Only where LoadPixels would copy the words unchanged: one level of an
  // A8R8G8B8 surface made by the helper library, large enough.
  if (!mSurface || !mMadeByHelper || mMipLevel != 0 ||
      mSurface->Format() != PixelFormat::kA8R8G8B8 || mSurface->Width() < width ||
      mSurface->Height() < height) {
    return false;
  }
  host::display::LockedArea area;
  // A failed lock is not reported, only refused, so the caller can still go through LoadPixels.
  // After true the surface stays locked until EndDirectLoad. The pitch handed out counts pixels,
  // not bytes: 1024 bytes become 256.
  if (mSurface->Lock(nullptr, area, host::display::lock_flags::kWait) != Result::DD_OK)
    return false;
  *pixels = reinterpret_cast<uint32_t*>(area.bits);
  *pitch = area.pitch / 4;
  return true;
}

// May only follow a BeginDirectLoad that returned true, as mSurface is used without a test.
void TDxTextureData::EndDirectLoad() { Report(mSurface->Unlock(), __LINE__); }

bool TDxTextureData::ConvertIntoSurface(uint32_t width, uint32_t height, const uint32_t* pixels) {
  if (!mSurface || pixels == nullptr) return false;
  host::display::LockedArea area;
  if (!Report(mSurface->Lock(nullptr, area, host::display::lock_flags::kWait), __LINE__))
    return false;
  const PixelFormatDesc desc = mSurface->GetPixelFormat();
  const Channels channels(desc);
  const bool keepAlpha = HasFlag(kTexAlpha);
  // The image's rows and columns, never past the source or the surface.
  const uint32_t rows =
      std::min({static_cast<uint32_t>(std::max(mHeight, 0)), height, mSurface->Height()});
  const uint32_t columns =
      std::min({static_cast<uint32_t>(std::max(mWidth, 0)), width, mSurface->Width()});
  auto compose = [&](uint32_t argb) {
    // Without the alpha flag all alpha bits of the format are set, so the pixel is opaque whatever
    // the source says; a format without alpha has mask 0 and gets none. On R5G6B5, 0xFF8040C0
    // gives 0x8000 | 0x0200 | 0x0018 = 0x8218.
    const uint32_t alpha = keepAlpha ? Place(argb >> 24, channels.alpha) : desc.alphaMask;
    return Place((argb >> 16) & 0xFF, channels.red) | Place((argb >> 8) & 0xFF, channels.green) |
           Place(argb & 0xFF, channels.blue) | alpha;
  };
  for (uint32_t y = 0; y < rows; ++y) {
    // Source rows lie `width` words apart even when fewer columns are copied, while surface rows
    // follow the pitch in bytes that the lock returned.
    const uint32_t* from = pixels + static_cast<size_t>(y) * width;
    uint8_t* row = area.bits + static_cast<ptrdiff_t>(y) * area.pitch;
    if (desc.bitCount == 32) {
      auto* to = reinterpret_cast<uint32_t*>(row);
      // The words can be copied as they are only if alpha is kept; otherwise compose has to force
      // it to opaque even in this layout.
      if (IsArgb32(desc) && keepAlpha) {
        std::memcpy(to, from, columns * sizeof(uint32_t));
      } else {
        for (uint32_t x = 0; x < columns; ++x) to[x] = compose(from[x]);
      }
    } else if (desc.bitCount == 16 || desc.bitCount == 15) {
      auto* to = reinterpret_cast<uint16_t*>(row);
      for (uint32_t x = 0; x < columns; ++x) to[x] = static_cast<uint16_t>(compose(from[x]));
    } else if (desc.bitCount == 24) {
      for (uint32_t x = 0; x < columns; ++x) {
        const uint32_t value = compose(from[x]);
        // A three-byte pixel has no integer type of its own, so it is stored byte by byte, lowest
        // first, the order in which CopyPixels puts it together again.
        row[x * 3] = static_cast<uint8_t>(value);
        row[x * 3 + 1] = static_cast<uint8_t>(value >> 8);
        row[x * 3 + 2] = static_cast<uint8_t>(value >> 16);
      }
    }
  }
  mSurface->Touch();
  return Report(mSurface->Unlock(), __LINE__);
}

// The reverse of ConvertIntoSurface. Narrow channels lose their low bits on the way: 255 stored in
// 5 bits comes back as 248. Words of the buffer outside the copied rows and columns are left
// untouched.
bool TDxTextureData::CopyPixels(uint32_t pitch, uint32_t unused, uint32_t* pixels) {
  (void)unused;
  if (!mSurface || pixels == nullptr) return false;
  host::display::LockedArea area;
  if (!Report(mSurface->Lock(nullptr, area, host::display::lock_flags::kWait), __LINE__))
    return false;
  const PixelFormatDesc desc = mSurface->GetPixelFormat();
  const Channels channels(desc);
  const bool keepAlpha = HasFlag(kTexAlpha);
  const uint32_t rows = std::min(static_cast<uint32_t>(std::max(mHeight, 0)), mSurface->Height());
  // Limiting the columns to `pitch` keeps one row from running into the next in the caller's
  // buffer.
  const uint32_t columns =
      std::min({static_cast<uint32_t>(std::max(mWidth, 0)), pitch, mSurface->Width()});
  auto decompose = [&](uint32_t word) {
    const uint32_t alpha = keepAlpha ? Take(word, channels.alpha) : 0xFFu;
    return (alpha << 24) | (Take(word, channels.red) << 16) | (Take(word, channels.green) << 8) |
           Take(word, channels.blue);
  };
  // An unreadable bit count skips the loop but not the Unlock, since the surface is already locked
  // at this point.
  const bool known =
      desc.bitCount == 32 || desc.bitCount == 16 || desc.bitCount == 15 || desc.bitCount == 24;
  if (known) {
    for (uint32_t y = 0; y < rows; ++y) {
      const uint8_t* row = area.bits + static_cast<ptrdiff_t>(y) * area.pitch;
      uint32_t* to = pixels + static_cast<size_t>(y) * pitch;
      for (uint32_t x = 0; x < columns; ++x) {
        uint32_t word = 0;
        if (desc.bitCount == 32) {
          std::memcpy(&word, row + x * 4, 4);
          to[x] = decompose(word);
        } else if (desc.bitCount == 24) {
          word = row[x * 3] | (row[x * 3 + 1] << 8) | (row[x * 3 + 2] << 16);
          // 24 bits leave no room for alpha, so the pixel reads as opaque even when the alpha flag
          // is set.
          to[x] = 0xFF000000u | (decompose(word) & 0xFFFFFFu);
        } else {
          uint16_t half;
          std::memcpy(&half, row + x * 2, 2);
          to[x] = decompose(half);
        }
      }
    }
  }
  Report(mSurface->Unlock(), __LINE__);
  return known;
}

// Hands out either the surface's own memory or mPixelCopy, and Unlock tells the two apart by
// whether mPixelCopy is empty. The pitch is in pixels in both cases and may be left out by passing
// null.
bool TDxTextureData::Lock(uint32_t** pixels, int32_t* pitch) {
  if (!mSurface || pixels == nullptr) return false;
  if (IsArgb32(mSurface->GetPixelFormat())) {
    host::display::LockedArea area;
    if (mSurface->Lock(nullptr, area, host::display::lock_flags::kWait) == Result::DD_OK) {
      *pixels = reinterpret_cast<uint32_t*>(area.bits);
      if (pitch) *pitch = area.pitch / 4;
      return true;
    }
  }
  // Any other format: a converted copy of the whole surface, written back
  // by Unlock.
  if (pitch) *pitch = static_cast<int32_t>(mSurface->Width());
  // The copy covers the whole surface, but CopyPixels fills only the image's part of it; the rest
  // stays 0.
  mPixelCopy.assign(static_cast<size_t>(mSurface->Width()) * mSurface->Height(), 0u);
  *pixels = mPixelCopy.data();
  return CopyPixels(mSurface->Width(), mSurface->Height(), mPixelCopy.data());
}

void TDxTextureData::Unlock() {
  if (!mSurface) return;
  // An empty copy means that Lock gave out the surface itself, which is still locked and only
  // needs releasing.
  if (mPixelCopy.empty()) {
    mSurface->Touch();
    Report(mSurface->Unlock(), __LINE__);
    return;
  }
  // The conversion again stops at the image size. Bits the caller left alone survive the round
  // trip in channels of up to 8 bits: a 5-bit 31 was read as 248, and 248 >> 3 is 31 again.
  if (!ConvertIntoSurface(mSurface->Width(), mSurface->Height(), mPixelCopy.data())) {
    if (std::shared_ptr<TTextureContext> context = Context())
      context->Display().MarkDirectXBrokenThrottled();
  }
  mPixelCopy.clear();
  // clear alone keeps the capacity, so this asks for the memory, one word per surface pixel, to be
  // given back.
  mPixelCopy.shrink_to_fit();
}

void TDxTextureData::Fill() {
  if (!mSurface) return;
  Result result = mSurface->ColorFill(nullptr, 0);
  // A lost surface is restored and filled once more. Other errors are only reported, as is a
  // failure of the second attempt.
  if (result == Result::DDERR_SURFACELOST) {
    Report(mSurface->Restore(), __LINE__);
    result = mSurface->ColorFill(nullptr, 0);
  }
  Report(result, __LINE__);
}

namespace {

// Cuts the copy of `source` to `destination` at `to` so that both lie
// inside their surfaces (as a copy through the window system would); false
// when nothing is left.
bool ClipCopy(const Surface& from, const Surface& into, TRect& source, TRect& to) {
  // An empty source gets the factor 1 to avoid a division by zero; the IsEmpty test below then
  // rejects it.
  const float scaleX = source.Width() > 0 ? static_cast<float>(to.Width()) / source.Width() : 1.0f;
  const float scaleY =
      source.Height() > 0 ? static_cast<float>(to.Height()) / source.Height() : 1.0f;
  TRect clippedSource;
  clippedSource.Intersect(source, from.Bounds());
  if (clippedSource.IsEmpty() || scaleX <= 0.0f || scaleY <= 0.0f) return false;
  // The target shrinks by what the source lost. At scale 1, a source from -10 to 90 on a 64 pixel
  // wide surface becomes 0 to 64, and a target starting at 0 becomes 10 to 74.
  TRect target(to.left + static_cast<int32_t>((clippedSource.left - source.left) * scaleX),
               to.top + static_cast<int32_t>((clippedSource.top - source.top) * scaleY),
               to.left + static_cast<int32_t>((clippedSource.right - source.left) * scaleX),
               to.top + static_cast<int32_t>((clippedSource.bottom - source.top) * scaleY));
  TRect clippedTarget;
  clippedTarget.Intersect(target, into.Bounds());
  if (clippedTarget.IsEmpty()) return false;
  // Now the source gives up what the target lost, divided by the scale. If the destination above
  // is 50 wide, the target ends as 10 to 50 and the source as 0 to 40.
  source = TRect(
      clippedSource.left + static_cast<int32_t>((clippedTarget.left - target.left) / scaleX),
      clippedSource.top + static_cast<int32_t>((clippedTarget.top - target.top) / scaleY),
      clippedSource.right - static_cast<int32_t>((target.right - clippedTarget.right) / scaleX),
      clippedSource.bottom - static_cast<int32_t>((target.bottom - clippedTarget.bottom) / scaleY));
  to = clippedTarget;
  return !source.IsEmpty();
}

}  // namespace

void TDxTextureData::Blit(int32_t x, int32_t y, const TRect* source,
                          const std::shared_ptr<TTexture>& target) {
  std::shared_ptr<TTextureContext> context = Context();
  if (!mSurface || !context) return;
  TPlatformData& display = context->Display();
  std::shared_ptr<Surface> destination = target ? target->GetSurface() : display.GetRenderTarget();
  if (!destination) {
    display.MarkDirectXBrokenThrottled();
    return;
  }
  // Null means the image, not the surface, so the extra room of a larger surface is not copied.
  TRect from = source ? *source : TRect(0, 0, mWidth, mHeight);
  // Onto the screen with the platform's viewport scaling, a stretching copy
  // into the scaled rectangle; otherwise an unscaled copy to (x, y).
  const float scale = display.ActiveViewportScale();
  const bool scaled = !target && scale != 1.0f;
  // Rounding each edge, rather than the width, keeps neighbouring rectangles joined: at scale 1.5,
  // 0 to 33 and 33 to 66 become 0 to 50 and 50 to 99.
  auto scaledEdge = [scale](int32_t v) {
    return static_cast<int32_t>(static_cast<float>(v) * scale + 0.5f);
  };
  TRect to = scaled ? TRect(scaledEdge(from.left), scaledEdge(from.top), scaledEdge(from.right),
                            scaledEdge(from.bottom))
                    : TRect(x, y, x + from.Width(), y + from.Height());
  const Result result =
      scaled ? destination->Blt(&to, mSurface.get(), &from, host::display::blit_flags::kWait)
             : destination->BltFast(x, y, *mSurface, &from);
  if (result == Result::DD_OK) return;
  // No retry is made for a lost surface; the display is marked instead and this copy is skipped.
  if (result == Result::DDERR_SURFACELOST) {
    display.MarkDirectXBrokenThrottled();
    return;
  }
  // Any other failure (such as a copy reaching over the destination's edge)
  // is logged once per kind, and the copy is made again cut to both
  // surfaces.
  if (scaled ? context->FirstScaledCopyFailure() : context->FirstCopyFailure())
    Report(result, __LINE__);
  // ClipCopy changes both rectangles in place. Blt is used for the retry in both cases because it
  // takes a rectangle for each side, which may differ by a pixel after the scaling.
  if (ClipCopy(*mSurface, *destination, from, to)) {
    Report(destination->Blt(&to, mSurface.get(), &from, host::display::blit_flags::kWait),
           __LINE__);
  }
}

// A texture with a file name is loaded again from its files. One without gets a cleared surface of
// the same size, so whatever was drawn into it has to be drawn again.
void TDxTextureData::Restore() {
  std::shared_ptr<TTextureContext> context = Context();
  if (!context) return;
  if (mFileName.IsEmpty()) {
    if (!CreateSurface(static_cast<uint32_t>(std::max(mWidth, 0)),
                       static_cast<uint32_t>(std::max(mHeight, 0)), true)) {
      Log("TDxTextureData::Restore: Failed to restore %dx%d texture (%d,%d)", mWidth, mHeight,
          static_cast<int>(mSurfaceWidth), static_cast<int>(mSurfaceHeight));
      context->Display().MarkDirectXBrokenThrottled();
    }
    return;
  }
  // Local copies keep the pointers passed to Load valid even if loading assigns the members they
  // came from.
  const TString file = mFileName;
  const TString mask = mMaskName;
  if (!mask.IsEmpty()) {
    if (!Load(file.CStr(), mask.CStr())) {
      Log("TDxTextureData::Restore: Failed to restore from file %s and %s.", file.CStr(),
          mask.CStr());
      // The display is marked only if both files exist, since a missing file explains the failure
      // without any trouble in the display.
      if (ImageFileExists(file) && ImageFileExists(mask))
        context->Display().MarkDirectXBrokenThrottled();
    }
    return;
  }
  if (!Load(file.CStr(), nullptr)) {
    Log("TDxTextureData::Restore: Failed to restore from file %s.", file.CStr());
    if (ImageFileExists(file)) context->Display().MarkDirectXBrokenThrottled();
  }
}
