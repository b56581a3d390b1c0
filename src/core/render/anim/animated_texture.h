#pragma once

#include <cstdint>
#include <memory>

#include "core/render/anim/animation_data.h"
#include "core/render/texture/texture.h"

// A texture whose image is a sheet of frames, read with a frame list and a
// Lua frame script from an animation file (XML or ".anm"). It draws like any
// texture, always showing its current frame; which frame is current is set
// from outside (animated sprites run the frame script, particles pick frames
// themselves). Shared through the asset cache under the animation's name
// and its image and mask overrides.
class TAnimatedTexture : public TTexture {
  DECLARE_KIND(TAnimatedTexture, TTexture)

 public:
  TAnimatedTexture(TTextureContext& context, const TString& name);

  // "name:image:mask".
  static TString MakeKey(const TString& name, const TString& image, const TString& mask);
  // The cached animation, else a new one read and loaded; empty when the
  // animation file or its image cannot be loaded. Non-empty `image` and
  // `mask` replace the file's image and mask names.
  static std::shared_ptr<TAnimatedTexture> Get(TTextureContext& context, const TString& name,
                                               const TString& image, const TString& mask);
  // A new, empty animation entered in the cache under MakeKey.
  static std::shared_ptr<TAnimatedTexture> Create(TTextureContext& context, const TString& name,
                                                  const TString& image, const TString& mask);

  // Whether an animation file is there for `name`: the name itself, with
  // ".xml" or with ".anm".
  static bool HasAnimationFile(const TString& name);
  // Reads the animation file: the name itself, else with ".xml", else with
  // ".anm". A file larger than its form's bound, a damaged XML file
  // and an ".anm" file that cannot be read (cut short, a wrong chunk, more
  // frames than it holds) are each named once with the file.
  bool Load(const TString& imageOverride, const TString& maskOverride);
  // The largest animation files read: far above an animation of hundreds
  // of thousands of frames, so that only a damaged or hostile file comes
  // near. Both readers are linear in the file; an XML document takes some
  // tens of bytes of memory (and about a microsecond) for each byte of a
  // file of empty elements, an ".anm" file about twice its size.
  static constexpr size_t kMaxXmlAnimationBytes = size_t{16} << 20;
  static constexpr size_t kMaxAnmAnimationBytes = size_t{64} << 20;
  // Loads the frame sheet (with alpha), beside the animation file first,
  // then by the image name alone.
  bool LoadImage();

  void Draw(const TDrawParams& params) override;
  void DrawAt(float x, float y, float alpha, float scale, float rotation, uint32_t flags) override;
  void DrawDirect(int32_t x, int32_t y, const TRect* source,
                  const std::shared_ptr<TTexture>& destination) override;
  // The current frame's size; 0 without a current frame.
  int32_t GetWidth() const override;
  int32_t GetHeight() const override;

  int32_t GetFrameCount() const { return mAnimation.FrameCount(); }
  int32_t GetCurrentFrame() const { return mAnimation.currentFrame; }
  // Any index from -1 (draw nothing) to count - 1; others are ignored.
  void SetCurrentFrame(int32_t index);
  TString GetScript() const { return mAnimation.script; }
  // Whether the file gives a frame script of its own that is not empty:
  // the default one, made when it gives none, only defines DoAnim for a
  // play thread to run.
  bool HasOwnScript() const { return !mAnimation.defaultScript && !mAnimation.script.IsEmpty(); }
  // The frame's rectangle around its registration point; all zero outside
  // the frame list.
  TRect GetFrameRect(int32_t index) const;
  // The frame's rectangle in the image; all zero outside the frame list.
  TRect GetFrameSourceRect(int32_t index) const;
  // The frame's registration point; (0, 0) outside the frame list.
  void GetFrameAnchor(int32_t index, int32_t& x, int32_t& y) const;
  const TAnimationData& Animation() const { return mAnimation; }

 private:
  TAnimationData mAnimation;
};
