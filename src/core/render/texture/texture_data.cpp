#include "core/render/texture/texture_data.h"

#include <algorithm>
#include <vector>

#include "core/platform/files/asset_lookup.h"
#include "core/platform/image/decoded_image.h"
#include "core/platform/image/jp2_image_loader.h"
#include "core/platform/image/jpeg_image_loader.h"
#include "core/platform/image/png_file_reader.h"
#include "core/platform/settings/settings_keys.h"
#include "core/platform/settings/settings_store.h"
#include "core/render/renderer/renderer.h"
#include "core/render/texture/texture_context.h"

namespace {

bool Contains(const TString& text, const char* part) { return text.Find(part) >= 0; }

// The smallest power of two not below `value` (1 for 1).
uint32_t PowerOfTwoAtLeast(uint32_t value) {
  uint32_t power = 1;
  while (power < value) power <<= 1;
  return power;
}

enum class ImageKind { kPng, kJpeg, kJpeg2000, kUnknown };

ImageKind KindOf(const TString& name) {
  if (Contains(name, ".png")) return ImageKind::kPng;
  if (Contains(name, ".jpg")) return ImageKind::kJpeg;
  if (Contains(name, ".jp2")) return ImageKind::kJpeg2000;
  return ImageKind::kUnknown;
}

// The decoded buffer's pixels as 32-bit words (the buffer is allocated with
// new[], so it is aligned for them; the engine runs little-endian, where
// bytes blue, green, red, alpha are the word 0xAARRGGBB).
const uint32_t* Words(const TDecodedImage& image) {
  return reinterpret_cast<const uint32_t*>(image.pixels.get());
}

}  // namespace

uint32_t RoundUpToPowerOfTwo(uint32_t value) {
  return std::max<uint32_t>(2, PowerOfTwoAtLeast(value));
}

bool ImageFileExists(const TString& name) {
  TString file = name;
  const int question = file.FindChar('?');
  if (question >= 0) file = file.Substr(0, static_cast<unsigned>(question));
  for (const char* extension : {"", ".jp2", ".png", ".jpg"}) {
    if (FileExists(file + extension)) return true;
  }
  return false;
}

void TTextureData::GetPaddedSize(int32_t& width, int32_t& height) const {
  // Texture coordinates divide by this size, so where a surface exists it
  // is the surface's own: a device that keeps odd sizes holds a 10 x 5
  // render target in a 10 x 5 surface, and 10 x 6 would squeeze the image
  // by a row. Rounded-up power-of-two surfaces give the same value as the
  // padding rule below.
  if (mSurfaceWidth > 0 && mSurfaceHeight > 0) {
    width = static_cast<int32_t>(mSurfaceWidth);
    height = static_cast<int32_t>(mSurfaceHeight);
    return;
  }
  width = (mWidth + 2 * mPaddingX + 1) & ~1;
  height = (mHeight + 2 * mPaddingY + 1) & ~1;
}

bool TTextureData::Load(const char* fileName, const char* maskName) {
  const TString name(fileName);
  const TString mask(maskName ? maskName : "");

  // Options after the last "?": each word is found anywhere in the text, so
  // any separator works ("bg.png?alpha,mipmap").
  TString file = name;
  TString options;
  const int question = name.FindChar('?', TString::kBackward);
  if (question >= 0) {
    options = name.Substr(static_cast<unsigned>(question));
    file = name.Substr(0, static_cast<unsigned>(question));
    if (Contains(options, "slow")) SetFlag(kTexPlainSurface | kTexSystemMemory, true);
    if (Contains(options, "simple")) SetFlag(kTexPlainSurface, true);
    if (Contains(options, "alpha")) {
      SetFlag(kTexAlpha, true);
      SetFlag(kTexAutoAlpha, false);
    }
    if (Contains(options, "mipmap")) SetFlag(kTexMipmap, true);
  }

  if (!FileExists(file)) {
    if (KindOf(file) != ImageKind::kUnknown) return false;
    const char* maskArgument = maskName;
    return Load((file + ".png" + options).CStr(), maskArgument) ||
           Load((file + ".jpg" + options).CStr(), maskArgument) ||
           Load((file + ".jp2" + options).CStr(), maskArgument);
  }
  if (!mask.IsEmpty() && !FileExists(mask)) {
    // A mask named without its extension is a JPEG or a PNG file.
    bool found = false;
    if (!Contains(mask, ".png") && !Contains(mask, ".jpg")) {
      for (const char* extension : {".jpg", ".png"}) {
        if (!FileExists(mask + extension)) continue;
        found = true;
        if (Load(file.CStr(), (mask + extension).CStr())) return true;
      }
    }
    if (!found) ReportImageFault(mask.CStr(), "the mask image file is not there");
    return false;
  }
  return LoadDecoded(name, file, mask);
}

bool TTextureData::SurfaceSize(TTextureContext& context, const TDecodedImage& image, uint32_t& side,
                               uint32_t& surfaceHeight) const {
  const bool square = !HasFlag(kTexPlainSurface) && context.Renderer().RequiresSquareTextures();
  const auto width = static_cast<uint32_t>(image.width);
  const auto height = static_cast<uint32_t>(image.height);
  side = PowerOfTwoAtLeast(square ? std::max(width, height) : width);
  surfaceHeight = square ? side : PowerOfTwoAtLeast(height);
  uint32_t maxWidth = 0;
  uint32_t maxHeight = 0;
  context.Renderer().GetMaxTextureSize(maxWidth, maxHeight);
  if (maxWidth > 0 && maxHeight > 0 && (side > maxWidth || surfaceHeight > maxHeight)) return false;
  return (side <= kMaxFastSide && surfaceHeight <= kMaxFastSide) || HasFlag(kTexSystemMemory);
}

uint32_t TTextureData::LargestSide(TTextureContext& context) const {
  uint32_t maxWidth = 0;
  uint32_t maxHeight = 0;
  context.Renderer().GetMaxTextureSize(maxWidth, maxHeight);
  const uint32_t device = maxWidth > 0 && maxHeight > 0 ? std::min(maxWidth, maxHeight) : 0;
  if (HasFlag(kTexSystemMemory)) return device;
  return device > 0 ? std::min<uint32_t>(device, kMaxFastSide) : kMaxFastSide;
}

void TTextureData::PlaceImage(const TString& fileName, const TString& maskName,
                              const TDecodedImage& image, uint32_t side, uint32_t surfaceHeight) {
  mFileName = fileName;
  mMaskName = maskName;
  CreateSurface(side, surfaceHeight, false);
  mWidth = image.width;
  mHeight = image.height;
  mPaddingX = (static_cast<int32_t>(side) - image.width) / 2;
  mPaddingY = (static_cast<int32_t>(surfaceHeight) - image.height) / 2;
}

bool TTextureData::LoadPngIntoSurface(TTextureContext& context, const TString& fileName,
                                      const TString& file) {
  // What a failed decode puts back.
  const TString oldName = mFileName;
  const TString oldMask = mMaskName;
  const int32_t old[] = {mWidth, mHeight, mPaddingX, mPaddingY};
  const uint8_t oldFlags = mFlags;

  bool placed = false;
  uint32_t side = 0;
  uint32_t surfaceHeight = 0;
  uint32_t* rows = nullptr;
  int32_t pitch = 0;
  TDecodedImage image;
  // The rows when the surface cannot take them directly: the surface's own
  // size, never the decoder's square.
  std::vector<uint32_t> staging;
  // Once the size is known: the surface is made, and takes the rows when
  // it keeps them as they are.
  const bool decoded = LoadPngImageInto(file, image, [&](const TDecodedImage& header) {
    TPngRowTarget target;
    if (HasFlag(kTexAutoAlpha)) SetFlag(kTexAlpha, header.hasAlpha);
    if (!SurfaceSize(context, header, side, surfaceHeight)) {
      // Refused before any pixel buffer is made.
      target.refuse = true;
      target.largestSide = LargestSide(context);
      return target;
    }
    PlaceImage(fileName, TString(), header, side, surfaceHeight);
    placed = true;
    if (GetSurface() && BeginDirectLoad(side, surfaceHeight, &rows, &pitch)) {
      target.rows = reinterpret_cast<uint8_t*>(rows);
      target.pitch = static_cast<size_t>(pitch) * sizeof(uint32_t);
    } else {
      staging.assign(static_cast<size_t>(side) * surfaceHeight, 0u);
      target.rows = reinterpret_cast<uint8_t*>(staging.data());
      target.pitch = static_cast<size_t>(side) * sizeof(uint32_t);
    }
    return target;
  });
  if (rows) {
    // The rest of the surface is what the decoded square would have
    // brought: zero.
    if (decoded) {
      const auto width = static_cast<size_t>(image.width);
      for (uint32_t y = 0; y < surfaceHeight; ++y) {
        uint32_t* row = rows + static_cast<size_t>(y) * static_cast<size_t>(pitch);
        const size_t from = y < static_cast<uint32_t>(image.height) ? width : 0;
        std::fill(row + from, row + side, 0u);
      }
    }
    EndDirectLoad();
  }
  if (!decoded) {
    if (placed) {
      ReleaseSurface();
      mFileName = oldName;
      mMaskName = oldMask;
      mWidth = old[0];
      mHeight = old[1];
      mPaddingX = old[2];
      mPaddingY = old[3];
    }
    mFlags = oldFlags;
    return false;
  }
  // Too large: refused, as the decoded image was never placed.
  if (!placed) return false;
  if (!rows && GetSurface()) LoadPixels(side, surfaceHeight, staging.data());
  return true;
}

bool TTextureData::LoadDecoded(const TString& fileName, const TString& file, TString maskName) {
  std::shared_ptr<TTextureContext> context = Context();
  if (!context) return false;

  TDecodedImage image;
  bool decoded = false;
  // A size the surface cannot have is refused before the decoder makes its
  // buffer.
  const TImageSizeCheck fitsSurface = [&](const TDecodedImage& header) {
    uint32_t width = 0;
    uint32_t height = 0;
    return SurfaceSize(*context, header, width, height);
  };
  switch (KindOf(file)) {
    case ImageKind::kPng:
      // Without a mask to merge or mipmaps to make, the pixels can go
      // straight into the surface.
      if (maskName.IsEmpty() && !HasFlag(kTexMipmap)) {
        return LoadPngIntoSurface(*context, fileName, file);
      }
      decoded = LoadPngImageInto(file, image, [&](const TDecodedImage& header) {
        TPngRowTarget target;
        target.refuse = !fitsSurface(header);
        target.largestSide = LargestSide(*context);
        return target;
      });
      if (decoded && HasFlag(kTexAutoAlpha)) SetFlag(kTexAlpha, image.hasAlpha);
      break;
    case ImageKind::kJpeg: {
      if (context->Settings().IsEnabled(kSettingAutoMergeMask)) {
        const int extension = file.Find(".jpg", TString::kBackward);
        const TString automatic = file.Substr(0, static_cast<unsigned>(extension)) + ".mask.png";
        if (FileExists(automatic)) {
          maskName = automatic;
          SetFlag(kTexAlpha, true);
          SetFlag(kTexAutoAlpha, false);
        }
      }
      decoded = LoadJpegImage(file, image, fitsSurface, LargestSide(*context));
      break;
    }
    case ImageKind::kJpeg2000:
      decoded = LoadJp2Image(file, image, fitsSurface, LargestSide(*context));
      if (decoded && HasFlag(kTexAutoAlpha)) SetFlag(kTexAlpha, image.hasAlpha);
      break;
    case ImageKind::kUnknown:
      ReportImageFault(file.CStr(), "the file is no image the engine reads (PNG, JPEG or JPEG-2000)");
      return false;
  }
  if (!decoded || image.channels != 4) return false;

  if (!maskName.IsEmpty()) {
    TDecodedImage maskImage;
    bool maskDecoded = true;
    if (Contains(maskName, ".png")) {
      maskDecoded = LoadPngImage(maskName, maskImage);
    } else if (Contains(maskName, ".jpg")) {
      maskDecoded = LoadJpegImage(maskName, maskImage);
    }
    if (!maskDecoded) return false;
    // The mask's red byte becomes the image's alpha, pixel for pixel of the
    // square, when both images have the same square; otherwise it is not
    // applied. Where the mask's buffer does not reach, its red is 0.
    if (maskImage.pixels && maskImage.channels == 4 && maskImage.edge == image.edge) {
      uint8_t* to = image.pixels.get();
      for (int y = 0; y < image.rows; ++y)
        for (int x = 0; x < image.pitch; ++x)
          to[(static_cast<size_t>(y) * static_cast<size_t>(image.pitch) + static_cast<size_t>(x)) * 4 + 3] =
              static_cast<uint8_t>(maskImage.PixelAt(x, y) >> 16);
    }
  }

  uint32_t side = 0;
  uint32_t surfaceHeight = 0;
  if (!SurfaceSize(*context, image, side, surfaceHeight)) return false;
  PlaceImage(fileName, maskName, image, side, surfaceHeight);
  if (!GetSurface()) return true;
  // A buffer of the surface's own shape goes as it is; any other is laid on
  // the surface's rows, zero where it does not reach: straight into the
  // surface when it keeps the words as they are, through a surface-sized
  // copy when it does not.
  if (image.pitch == static_cast<int>(side) && image.rows >= static_cast<int>(surfaceHeight)) {
    LoadPixels(side, surfaceHeight, Words(image));
    return true;
  }
  uint32_t* rows = nullptr;
  int32_t pitch = 0;
  if (BeginDirectLoad(side, surfaceHeight, &rows, &pitch)) {
    image.CopyTo(rows, static_cast<size_t>(pitch), static_cast<int>(side),
                 static_cast<int>(surfaceHeight));
    EndDirectLoad();
  } else {
    std::vector<uint32_t> staging(static_cast<size_t>(side) * surfaceHeight);
    image.CopyTo(staging.data(), side, static_cast<int>(side), static_cast<int>(surfaceHeight));
    LoadPixels(side, surfaceHeight, staging.data());
  }
  return true;
}
