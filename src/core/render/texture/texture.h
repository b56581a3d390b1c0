#pragma once

#include <cstdint>
#include <memory>

#include "base/math/rect.h"
#include "core/platform/assets/asset.h"
#include "core/platform/text/string.h"
#include "core/render/renderer/draw_params.h"
#include "core/render/texture/texture_context.h"
#include "core/render/texture/texture_data.h"

// An image on the display as an engine asset: a picture loaded from a PNG,
// JPEG or JPEG-2000 file (optionally with a separate mask image for its
// alpha), a plain image for mouse cursors, or an empty render target that
// other code draws into. Textures are shared through the asset cache under
// a key made of the file name and the load options, so all users of an
// image hold the same object, which dies with its last user. A texture draws
// itself as a textured quad with a TDrawParams record, and copies itself
// between surfaces outside a frame.
class TTexture : public TAsset {
  DECLARE_KIND(TTexture, TAsset)

 public:
  // Load flags of Get and GetMasked.
  static constexpr uint32_t kTextureMipmap = 1;   // build mipmaps (key ":m")
  static constexpr uint32_t kTextureAlpha = 2;    // the texture has alpha (key ":a")
  static constexpr uint32_t kTextureNoAlpha = 4;  // the texture has no alpha (same key as none)

  // An empty texture with a new pixel store of the context's display. Use
  // the getters below; textures live in shared pointers.
  explicit TTexture(TTextureContext& context);
  // A texture made in memory takes its key out of the cache.
  ~TTexture() override;

  // The cached texture of `name` with these load flags, else a new one
  // loaded from the file and cached; empty when the image cannot be loaded.
  // Without kTextureAlpha or kTextureNoAlpha, alpha follows the file.
  static std::shared_ptr<TTexture> Get(TTextureContext& context, const TString& name,
                                       uint32_t flags);
  // The same with the red channel of `maskName` as alpha; always has alpha.
  static std::shared_ptr<TTexture> GetMasked(TTextureContext& context, const TString& name,
                                             const TString& maskName, uint32_t flags);
  // A plain image for a mouse cursor; alpha follows the file.
  static std::shared_ptr<TTexture> GetCursor(TTextureContext& context, const TString& name);
  // A texture that can be drawn into, cleared; empty when its surface cannot
  // be made.
  static std::shared_ptr<TTexture> CreateRenderTarget(TTextureContext& context, int32_t width,
                                                      int32_t height, bool alpha);
  // A new, empty texture cached under `key` (its own "%x:tex:r" when empty).
  static std::shared_ptr<TTexture> Create(TTextureContext& context, const TString& key);
  // The live texture cached under `key`, or empty.
  static std::shared_ptr<TTexture> FindCached(TTextureContext& context, const TString& key);

  // "name:a:m:s:tex" with backslashes made forward slashes and the parts
  // for the options that are set.
  static TString MakeKey(const TString& name, bool alpha, bool mipmap, bool simple);
  // "name:mask:m:s:tex", the names as given.
  static TString MakeMaskedKey(const TString& name, const TString& maskName, bool mipmap,
                               bool simple);
  // "%x:tex:r" of the texture's address.
  static TString MakeRenderTargetKey(const void* texture);
  // Whether the image file of `name` is there, as loading looks for it (the
  // options after "?" left out; a name without ".png", ".jpg" or ".jp2"
  // also with each of them). An image that is there and does not load was
  // named by its decoder.
  static bool HasImageFile(const TString& name);

  // Gives up the surface before a display reset / makes it again after.
  void Release() override { ReleaseSurface(); }
  void ReleaseSurface();
  void Restore() override;

  // Draws a textured quad with the record inside a 2-D block; nothing
  // outside one, for a simple texture, or without a store.
  virtual void Draw(const TDrawParams& params);
  // Draws at (x, y), turned by `rotation` radians about its anchor.
  virtual void DrawAt(float x, float y, float alpha, float scale, float rotation, uint32_t flags);
  // Copies the image (or the source rectangle of it, clamped to the image)
  // to (x, y) of `destination`, or of the display's current render target
  // when empty. Nothing inside a frame or a render-target block.
  virtual void DrawDirect(int32_t x, int32_t y, const TRect* source,
                          const std::shared_ptr<TTexture>& destination);
  // The image's size in pixels.
  virtual int32_t GetWidth() const;
  virtual int32_t GetHeight() const;

  void Fill();
  // 32-bit 0xAARRGGBB pixels and the row length in pixels; false when the
  // pixels cannot be reached. Unlock ends the access.
  bool Lock(uint32_t** pixels, int32_t* pitch);
  void Unlock();
  // The size the image's texture coordinates are measured against (see
  // TTextureData::GetPaddedSize).
  void GetPaddedSize(int32_t& width, int32_t& height) const;
  // The image's file name, ".", and its mask name.
  TString GetFileName() const;
  bool IsSimple() const { return mData && mData->HasFlag(TTextureData::kTexPlainSurface); }
  bool HasAlpha() const { return mData && mData->HasFlag(TTextureData::kTexAlpha); }

  // The pixel store (never null while the texture lives).
  TTextureData* Data() const { return mData.get(); }
  // The display's surface, null while there is none.
  const std::shared_ptr<host::display::Surface>& GetSurface() const { return mData->GetSurface(); }

 private:
  static std::shared_ptr<TTexture> LoadNew(TTextureContext& context, const TString& key,
                                           uint8_t setFlags, uint8_t clearFlags,
                                           const TString& name, const TString& maskName);

  std::weak_ptr<TTextureContext> mContext;
  std::unique_ptr<TTextureData> mData;
};
