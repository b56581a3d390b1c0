#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/render/texture/texture_data.h"
#include "host/display/pixel_format.h"
#include "host/display/result_codes.h"

// The display's pixel store: a surface of the host display device, either a
// texture made the way the helper library makes them or an off-screen plain
// surface (cursor images, "simple" and "slow" images). It chooses the
// surface's format, size rounding and memory, with the fall-backs when a
// creation fails; writes and reads 32-bit pixels in whatever format the
// surface has; copies between surfaces; and rebuilds itself after the
// display was reset. Failed device calls are logged with the source name
// "dxtexturedata"; running out of video memory is reported to the display.
class TDxTextureData : public TTextureData {
 public:
  explicit TDxTextureData(std::weak_ptr<TTextureContext> context);
  ~TDxTextureData() override;

  void ReleaseSurface() override;
  void Restore() override;
  bool LoadPixels(uint32_t width, uint32_t height, const uint32_t* pixels) override;
  bool CreateSurface(uint32_t width, uint32_t height, bool clear) override;
  void Blit(int32_t x, int32_t y, const TRect* source,
            const std::shared_ptr<TTexture>& target) override;
  void Fill() override;
  bool Lock(uint32_t** pixels, int32_t* pitch) override;
  void Unlock() override;
  bool BeginDirectLoad(uint32_t width, uint32_t height, uint32_t** pixels, int32_t* pitch) override;
  void EndDirectLoad() override;
  const std::shared_ptr<host::display::Surface>& GetSurface() const override { return mSurface; }

  // Reads the image back into `pixels`, rows of `pitch` pixels (the buffer
  // holds pitch x image height words); the image size decides how much is
  // read. False without a surface or for a format it cannot read.
  bool CopyPixels(uint32_t pitch, uint32_t unused, uint32_t* pixels);

  // The mip level handed to the helper library when pixels are loaded: 0,
  // or -1 (all levels) for a mipmapped texture.
  int32_t MipLevel() const { return mMipLevel; }
  bool MadeByHelperLibrary() const { return mMadeByHelper; }

 private:
  // Creates an off-screen plain surface; false when none could be made.
  bool CreatePlainSurface(TTextureContext& context, uint32_t width, uint32_t height,
                          host::display::PixelFormat displayFormat, bool clear,
                          bool& unsupportedMode);
  // Creates a texture surface (or a render-target texture); the result of
  // the last creation.
  host::display::Result CreateTextureSurface(TTextureContext& context, uint32_t width,
                                             uint32_t height,
                                             host::display::PixelFormat displayFormat);
  // Writes pixels through the format conversion (never the helper library).
  bool ConvertIntoSurface(uint32_t width, uint32_t height, const uint32_t* pixels);
  // Takes a new surface and counts its memory.
  void Adopt(std::shared_ptr<host::display::Surface> surface);
  bool Report(host::display::Result result, int line) const;

  std::shared_ptr<host::display::Surface> mSurface;
  size_t mSurfaceBytes = 0;
  int32_t mMipLevel = 0;
  bool mMadeByHelper = false;
  // The converted copy handed out by Lock on surfaces that are not
  // A8R8G8B8; written back by Unlock.
  std::vector<uint32_t> mPixelCopy;
};
