#pragma once

#include <cstdint>
#include <memory>
#include <utility>

#include "base/math/rect.h"
#include "core/platform/text/string.h"

class TTexture;
class TTextureContext;
struct TDecodedImage;

namespace host::display {
class Surface;
}

// The pixel store behind a texture: the names of the files its pixels came
// from (so that they can be loaded again after the display was reset), the
// image's size and where it sits in the surface, and the flags that decide
// what kind of surface is made. The loading of image files lives here; the
// surface itself belongs to the display's kind of store (TDxTextureData).
//
// Pixels handed in and out are 32-bit 0xAARRGGBB words (bytes blue, green,
// red, alpha in memory), rows without gaps unless a pitch is given.
class TTextureData {
 public:
  // Flag bits.
  static constexpr uint8_t kTexAlpha = 0x02;      // per-pixel alpha, kept when pixels are loaded
  static constexpr uint8_t kTexAutoAlpha = 0x04;  // alpha follows what the image file brings
  static constexpr uint8_t kTexMipmap = 0x08;     // a mipmapped texture
  static constexpr uint8_t kTexPlainSurface =
      0x10;  // "simple": a plain surface, never drawn as a texture
  static constexpr uint8_t kTexSystemMemory =
      0x20;  // "slow": plain surface in system memory, > 1024 allowed
  static constexpr uint8_t kTexRenderTarget = 0x80;  // a texture that is drawn into

  // The largest surface side loaded without the "slow" option.
  static constexpr int32_t kMaxFastSide = 1024;

  explicit TTextureData(std::weak_ptr<TTextureContext> context) : mContext(std::move(context)) {}
  virtual ~TTextureData() = default;
  TTextureData(const TTextureData&) = delete;
  TTextureData& operator=(const TTextureData&) = delete;

  // Gives up the surface before the display is reset; names and sizes stay.
  virtual void ReleaseSurface() = 0;
  // Makes the surface again after a display reset and fills it from the
  // files (or clears it for a texture made in memory).
  virtual void Restore() = 0;
  // Writes a 32-bit image of `width` x `height` pixels (rows of `width`
  // pixels, `pixels` holding width x height words) into the surface; the
  // image size decides how much is copied.
  virtual bool LoadPixels(uint32_t width, uint32_t height, const uint32_t* pixels) = 0;
  // Makes the surface for an image of width x height; `clear` fills a plain
  // surface with transparent black. True also when the display is not ready
  // and the surface is left to the restore after the display is back.
  virtual bool CreateSurface(uint32_t width, uint32_t height, bool clear) = 0;
  // Copies the image (or `source` of it) to (x, y) of the target texture,
  // or of the display's current render target when `target` is empty.
  virtual void Blit(int32_t x, int32_t y, const TRect* source,
                    const std::shared_ptr<TTexture>& target) = 0;
  // Clears the whole surface to transparent black.
  virtual void Fill() = 0;
  // Direct access to 32-bit pixels: the first pixel and the row length in
  // pixels (pitch may be null). False when the pixels cannot be reached.
  virtual bool Lock(uint32_t** pixels, int32_t* pitch) = 0;
  virtual void Unlock() = 0;
  // The surface, null while there is none.
  virtual const std::shared_ptr<host::display::Surface>& GetSurface() const = 0;
  // The surface's rows for loading a width x height image straight into
  // them, when the surface holds at least that much in 32-bit 0xAARRGGBB
  // words exactly as LoadPixels would write them (row length in pixels);
  // false otherwise. EndDirectLoad ends the access.
  virtual bool BeginDirectLoad(uint32_t, uint32_t, uint32_t**, int32_t*) { return false; }
  virtual void EndDirectLoad() {}

  // Loads the image file `fileName` (with "?" options such as "alpha",
  // "mipmap", "simple", "slow"), and `maskName`'s red channel as its alpha
  // when given (null: none). Missing extensions are tried as ".png", ".jpg"
  // and ".jp2" (".jpg" then ".png" for the mask). True when the image was
  // decoded and recorded, even when no surface could be made yet.
  bool Load(const char* fileName, const char* maskName);

  // The size the image's texture coordinates are measured against: the
  // surface's size; without a surface, the image size plus twice the
  // padding, each rounded up to an even number.
  void GetPaddedSize(int32_t& width, int32_t& height) const;

  const TString& FileName() const { return mFileName; }
  const TString& MaskName() const { return mMaskName; }
  int32_t Width() const { return mWidth; }
  int32_t Height() const { return mHeight; }
  uint32_t SurfaceWidth() const { return mSurfaceWidth; }
  uint32_t SurfaceHeight() const { return mSurfaceHeight; }
  int32_t PaddingX() const { return mPaddingX; }
  int32_t PaddingY() const { return mPaddingY; }
  uint8_t Flags() const { return mFlags; }
  bool HasFlag(uint8_t flag) const { return (mFlags & flag) != 0; }
  void SetFlag(uint8_t flag, bool on) { mFlags = on ? (mFlags | flag) : (mFlags & ~flag); }
  void SetImageSize(int32_t width, int32_t height) {
    mWidth = width;
    mHeight = height;
  }

 protected:
  std::shared_ptr<TTextureContext> Context() const { return mContext.lock(); }

  std::weak_ptr<TTextureContext> mContext;
  TString mFileName;
  TString mMaskName;
  int32_t mWidth = 0;
  int32_t mHeight = 0;
  uint32_t mSurfaceWidth = 0;
  uint32_t mSurfaceHeight = 0;
  int32_t mPaddingX = 0;
  int32_t mPaddingY = 0;
  uint8_t mFlags = 0;

 private:
  bool LoadDecoded(const TString& fileName, const TString& fileWithoutOptions, TString maskName);
  // The surface size for a decoded image: each side padded to a power of
  // two on its own, or both to the larger one's where the device takes only
  // square textures. False when it is too large: above 1024 without the
  // slow option, or above what the device takes at all.
  bool SurfaceSize(TTextureContext& context, const TDecodedImage& image, uint32_t& side,
                   uint32_t& surfaceHeight) const;
  // The largest image side SurfaceSize takes (0: no limit), named when it
  // refuses an image.
  uint32_t LargestSide(TTextureContext& context) const;
  // Records the names and sizes of an accepted image and makes its surface.
  void PlaceImage(const TString& fileName, const TString& maskName, const TDecodedImage& image,
                  uint32_t side, uint32_t surfaceHeight);
  // The load of a PNG without mask or mipmaps: decoded straight into its
  // new surface when the surface keeps the words as they are (else through
  // a buffer, as other images).
  bool LoadPngIntoSurface(TTextureContext& context, const TString& fileName, const TString& file);
};

// True when the image `name` (cut before a "?") exists as it is, or with
// ".jp2", ".png" or ".jpg" appended.
bool ImageFileExists(const TString& name);

// The smallest power of two that is at least 2 and not below `value`.
uint32_t RoundUpToPowerOfTwo(uint32_t value);
