/*
 * Finds or loads textures by name, shares them through the asset cache, and draws them. The
 * getters turn their flags into a cache key and surface flags, then return the cached texture or
 * go through LoadNew, which registers a new one before loading it. Each texture passes surface
 * work on to its TTextureData and holds its context weakly, so drawing does nothing once the
 * context is gone. Draw sends a transformed quad to the renderer during 2-D drawing, whereas
 * DrawDirect copies pixels and works only while the renderer is not drawing.
 */
#include "core/render/texture/texture.h"

#include <algorithm>
#include <cinttypes>

#include "core/platform/assets/asset_manager.h"
#include "core/platform/files/asset_lookup.h"
#include "core/platform/settings/settings_store.h"
#include "core/render/display/vertex_set.h"
#include "core/render/renderer/renderer.h"

namespace {

constexpr const char* kSettingSoftwareTextureCulling = "softwaretextureculling";

}  // namespace

// weak_from_this gives a usable pointer only if the context is itself owned by a shared_ptr;
// otherwise each later lock of mContext would fail.
TTexture::TTexture(TTextureContext& context)
    : mContext(context.weak_from_this()), mData(context.CreateTextureData()) {}

TTexture::~TTexture() {
  // File textures leave their cache entry to expire; a texture made in
  // memory takes out the key of its address.
  if (mData && mData->FileName().IsEmpty()) {
    // The address can be given to a later texture, whose key would then be the same, so the entry
    // must not outlive this object.
    if (std::shared_ptr<TTextureContext> context = mContext.lock()) {
      if (TAssetManager* cache = context->Cache()) cache->Remove(MakeRenderTargetKey(this));
    }
  }
}

// Each option that changes the surface is part of the key, so variants of one image are cached
// separately. "ui\a.png" with alpha and mipmap gives "ui/a.png:a:m:tex".
TString TTexture::MakeKey(const TString& name, bool alpha, bool mipmap, bool simple) {
  TString key = name;
  key.Replace("\\", "/", TString::kReplaceAll);
  if (alpha) key += ":a";
  if (mipmap) key += ":m";
  if (simple) key += ":s";
  return key + ":tex";
}

// "a.png" with the mask "b.png" and mipmap gives "a.png:b.png:m:tex". There is no alpha mark, as a
// masked texture has alpha in any case.
TString TTexture::MakeMaskedKey(const TString& name, const TString& maskName, bool mipmap,
                                bool simple) {
  TString key = name + ":" + maskName;
  if (mipmap) key += ":m";
  if (simple) key += ":s";
  return key + ":tex";
}

// The address makes the key unique among living textures, and the ending ":r" keeps it apart from
// the file keys, which end in ":tex".
TString TTexture::MakeRenderTargetKey(const void* texture) {
  return TString::Format("%" PRIxPTR ":tex:r", reinterpret_cast<uintptr_t>(texture));
}

std::shared_ptr<TTexture> TTexture::FindCached(TTextureContext& context, const TString& key) {
  TAssetManager* cache = context.Cache();
  if (!cache) return {};
  // Keys ending in ":tex" are only ever given to textures; the kind test
  // still keeps another asset under such a key from being taken for one.
  return AssetCast<TTexture>(cache->Find(key).get());
}

// An empty key stands for a texture without a file and is replaced by the key of its address,
// which exists only once the object has been made.
std::shared_ptr<TTexture> TTexture::Create(TTextureContext& context, const TString& key) {
  auto texture = std::make_shared<TTexture>(context);
  if (TAssetManager* cache = context.Cache()) {
    cache->Add(key.IsEmpty() ? MakeRenderTargetKey(texture.get()) : key, texture);
  }
  return texture;
}

std::shared_ptr<TTexture> TTexture::LoadNew(TTextureContext& context, const TString& key,
                                            uint8_t setFlags, uint8_t clearFlags,
                                            const TString& name, const TString& maskName) {
  std::shared_ptr<TTexture> texture = Create(context, key);
  TTextureData& data = *texture->mData;
  // Clearing comes before setting, so a flag named in both ends up set. Both must precede Load,
  // because the surface's kind and format are chosen from the flags.
  data.SetFlag(clearFlags, false);
  data.SetFlag(setFlags, true);
  // A failed load returns null, and the local pointer lets go of the texture already entered in
  // the cache.
  if (!data.Load(name.CStr(), maskName.IsEmpty() ? nullptr : maskName.CStr())) return {};
  return texture;
}

bool TTexture::HasImageFile(const TString& name) {
  // Anything from the last question mark on is left out of the file test: "a.png?x" looks for
  // "a.png".
  const int question = name.FindChar('?', TString::kBackward);
  const TString file = question >= 0 ? name.Substr(0, static_cast<unsigned>(question)) : name;
  if (FileExists(file)) return true;
  // A name with an image extension of its own is looked for as it stands.
  constexpr const char* kExtensions[] = {".png", ".jpg", ".jp2"};
  const auto named = [&file](const char* extension) { return file.Find(extension) >= 0; };
  const auto there = [&file](const char* extension) { return FileExists(file + extension); };
  // "bg" is tried as "bg.png", "bg.jpg" and "bg.jp2". A missing "bg.png" gives false straight away
  // instead of trying "bg.png.jpg". The extension counts wherever it stands in the name.
  return std::ranges::none_of(kExtensions, named) && std::ranges::any_of(kExtensions, there);
}

std::shared_ptr<TTexture> TTexture::Get(TTextureContext& context, const TString& name,
                                        uint32_t flags) {
  const bool alpha = (flags & kTextureAlpha) != 0;
  const bool mipmap = (flags & kTextureMipmap) != 0;
  // The key records only whether alpha was asked for. Requests with kTextureNoAlpha and requests
  // with neither alpha flag share one entry, and the first load decides its flags.
  const TString key = MakeKey(name, alpha, mipmap, false);
  if (std::shared_ptr<TTexture> found = FindCached(context, key)) return found;
  uint8_t set = mipmap ? TTextureData::kTexMipmap : 0;
  uint8_t clear = 0;
  // kTextureAlpha wins if both alpha flags are given; with neither, the choice is left to the
  // automatic alpha flag.
  if (alpha) {
    set |= TTextureData::kTexAlpha;
  } else if (flags & kTextureNoAlpha) {
    clear |= TTextureData::kTexAlpha;
  } else {
    set |= TTextureData::kTexAutoAlpha;
  }
  return LoadNew(context, key, set, clear, name, TString());
}

std::shared_ptr<TTexture> TTexture::GetMasked(TTextureContext& context, const TString& name,
                                              const TString& maskName, uint32_t flags) {
  const bool mipmap = (flags & kTextureMipmap) != 0;
  const TString key = MakeMaskedKey(name, maskName, mipmap, false);
  if (std::shared_ptr<TTexture> found = FindCached(context, key)) return found;
  // Alpha is always set, since the mask would have nowhere to go in a surface without it.
  const uint8_t set = TTextureData::kTexAlpha | (mipmap ? TTextureData::kTexMipmap : 0);
  return LoadNew(context, key, set, 0, name, maskName);
}

std::shared_ptr<TTexture> TTexture::GetCursor(TTextureContext& context, const TString& name) {
  // The simple mark keeps this plain surface from being returned by Get for the same name, which
  // expects a texture.
  const TString key = MakeKey(name, false, false, true);
  if (std::shared_ptr<TTexture> found = FindCached(context, key)) return found;
  return LoadNew(context, key, TTextureData::kTexPlainSurface | TTextureData::kTexAutoAlpha, 0,
                 name, TString());
}

std::shared_ptr<TTexture> TTexture::CreateRenderTarget(TTextureContext& context, int32_t width,
                                                       int32_t height, bool alpha) {
  if (width <= 0 || height <= 0) return {};
  std::shared_ptr<TTexture> texture = Create(context, TString());
  TTextureData& data = *texture->mData;
  // The flags must be set before CreateSurface, which reads them to choose the format and the
  // render-target capability. With no file name set, Restore later makes an empty surface of this
  // size.
  data.SetFlag(TTextureData::kTexAlpha, alpha);
  data.SetFlag(TTextureData::kTexRenderTarget, true);
  if (!data.CreateSurface(static_cast<uint32_t>(width), static_cast<uint32_t>(height), true))
    return {};
  return texture;
}

void TTexture::ReleaseSurface() {
  if (mData) mData->ReleaseSurface();
}

void TTexture::Restore() {
  if (mData) mData->Restore();
}

int32_t TTexture::GetWidth() const { return mData ? mData->Width() : 0; }

int32_t TTexture::GetHeight() const { return mData ? mData->Height() : 0; }

void TTexture::Fill() {
  if (mData) mData->Fill();
}

bool TTexture::Lock(uint32_t** pixels, int32_t* pitch) {
  return mData && mData->Lock(pixels, pitch);
}

void TTexture::Unlock() {
  if (mData) mData->Unlock();
}

void TTexture::GetPaddedSize(int32_t& width, int32_t& height) const {
  // Both sizes are set first so that the caller gets 0 rather than old values when there is no
  // data.
  width = height = 0;
  if (mData) mData->GetPaddedSize(width, height);
}

// The dot is added even without a mask, so "a.png" alone gives "a.png.".
TString TTexture::GetFileName() const {
  if (!mData) return TString();
  return mData->FileName() + "." + mData->MaskName();
}

// Builds the quad around its pivot, mirrors it if asked, computes the texture coordinates,
// transforms it, and may drop it when it lies off the viewport. Nothing is drawn for a simple
// texture or outside the renderer's 2-D phase.
void TTexture::Draw(const TDrawParams& params) {
  std::shared_ptr<TTextureContext> context = mContext.lock();
  if (!mData || !context || IsSimple()) return;
  TRenderer& renderer = context->Renderer();
  if (!renderer.IsIn2d()) return;

  const TRect source = (params.flags & TDrawParams::kSourceGiven)
                           ? params.source
                           : TRect(0, 0, mData->Width(), mData->Height());
  const auto w = static_cast<float>(source.right - source.left);
  const auto h = static_cast<float>(source.bottom - source.top);
  // The pivot lies at the origin so that the transform turns and scales about it. Without a given
  // centre, a 64 x 32 source spans (-32, -16) to (32, 16).
  const TVec2 anchor = (params.flags & TDrawParams::kCentreGiven)
                           ? TVec2(-params.centre.x, -params.centre.y)
                           : TVec2(static_cast<float>(source.left - source.right) * 0.5f,
                                   static_cast<float>(source.top - source.bottom) * 0.5f);
  // The corners run round the outline from the top left. The flips below and the triangle fan both
  // depend on this order.
  TVec2 corners[4] = {anchor, TVec2(anchor.x + w, anchor.y), TVec2(anchor.x + w, anchor.y + h),
                      TVec2(anchor.x, anchor.y + h)};
  // Flipping swaps positions while the texture corners stay, which mirrors the image inside the
  // same box, even when the pivot is off centre.
  if (params.flags & TDrawParams::kFlipVertical) {
    std::swap(corners[0].y, corners[2].y);
    std::swap(corners[1].y, corners[3].y);
  }
  if (params.flags & TDrawParams::kFlipHorizontal) {
    std::swap(corners[0].x, corners[1].x);
    std::swap(corners[2].x, corners[3].x);
  }
  // A texture whose surface is not made yet has no size to divide by.
  const auto surfaceWidth = static_cast<float>(std::max(mData->SurfaceWidth(), 1u));
  const auto surfaceHeight = static_cast<float>(std::max(mData->SurfaceHeight(), 1u));
  // Coordinates are fractions of the surface, not of the image: a 100 pixel wide image on a 128
  // pixel wide surface ends at 0.78125.
  const TVec2 textureCorners[2] = {TVec2(static_cast<float>(source.left) / surfaceWidth,
                                         static_cast<float>(source.top) / surfaceHeight),
                                   TVec2(static_cast<float>(source.right) / surfaceWidth,
                                         static_cast<float>(source.bottom) / surfaceHeight)};
  TColoredVertex vertices[4];
  const float colour[3] = {params.colour.r, params.colour.g, params.colour.b};
  TVertexSet::BuildTexturedQuad(TVec2(), vertices, corners, textureCorners, params.transform,
                                params.alpha, colour);

  if (context->Settings().IsEnabled(kSettingSoftwareTextureCulling)) {
    TRect viewport = renderer.GetViewport();
    // A viewport without width is treated as no limit, and the quad is drawn.
    if (viewport.right > viewport.left) {
      TRect screen;
      renderer.GetScreenRect(screen);
      // The viewport is moved to the screen rectangle's origin: a left edge of 110 on a screen
      // starting at 100 becomes 10.
      viewport = TRect(viewport.left - screen.left, viewport.top - screen.top,
                       viewport.right - screen.left, viewport.bottom - screen.top);
      float minX = vertices[0].x, maxX = vertices[0].x, minY = vertices[0].y, maxY = vertices[0].y;
      for (const TColoredVertex& v : vertices) {
        minX = std::min(minX, v.x);
        maxX = std::max(maxX, v.x);
        minY = std::min(minY, v.y);
        maxY = std::max(maxY, v.y);
      }
      // The test uses the box around the transformed corners. A turned quad may pass although no
      // part of it shows, but one that reaches into the viewport is not dropped. Touching an edge
      // still counts as visible.
      if (minX > static_cast<float>(viewport.right) || maxX < static_cast<float>(viewport.left) ||
          minY > static_cast<float>(viewport.bottom) || maxY < static_cast<float>(viewport.top)) {
        return;
      }
    }
  }

  renderer.SetTexture(AssetCast<TTexture>(this));
  // kKeepBlend is no blend mode, so it must not reach the cast; the renderer's current mode then
  // stays in force.
  if (params.blend != TDrawParams::kKeepBlend) renderer.SetBlendMode(static_cast<TBlendMode>(params.blend));
  // The fan makes the triangles 0-1-2 and 0-2-3 from the four corners.
  renderer.DrawVertices(host::display::raster::PrimitiveType::TRIANGLEFAN,
                        TVertexSet::CreateFormat2(vertices, 4));
}

void TTexture::DrawAt(float x, float y, float alpha, float scale, float rotation, uint32_t flags) {
  std::shared_ptr<TTextureContext> context = mContext.lock();
  if (!mData || !context || !context->Renderer().IsIn2d()) return;
  TDrawParams params(TVec2(x, y), alpha, scale, flags);
  params.transform.Rotate(rotation);
  Draw(params);
}

// Copies pixels without blending or a transform, so it is refused while the renderer is drawing. A
// null destination means the display's render target.
void TTexture::DrawDirect(int32_t x, int32_t y, const TRect* source,
                          const std::shared_ptr<TTexture>& destination) {
  std::shared_ptr<TTextureContext> context = mContext.lock();
  if (!mData || !context || context->Renderer().IsDrawing()) return;
  if (!source) {
    mData->Blit(x, y, nullptr, destination);
    return;
  }
  // The rectangle is cut to the image, not to the surface, so rows and columns outside the image
  // are not copied.
  const TRect clamped(std::max(source->left, 0), std::max(source->top, 0),
                      std::min(source->right, mData->Width()),
                      std::min(source->bottom, mData->Height()));
  mData->Blit(x, y, &clamped, destination);
}
