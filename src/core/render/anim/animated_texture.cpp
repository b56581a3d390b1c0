/*
 * Reads a frame list from an animation file, shares the result through the asset cache and draws
 * one frame at a time by narrowing the base texture's draw to that frame's rectangle. Get asks the
 * cache first, then creates the object, reads the animation file and loads the image, in that
 * order, because the image's path comes from the file just read. Drawing and the size and frame
 * queries work from the same frame list, and an index outside it draws nothing or gives zeros.
 */
#include "core/render/anim/animated_texture.h"

#include <optional>
#include <string>
#include <vector>

#include "core/platform/assets/asset_manager.h"
#include "core/platform/files/asset_lookup.h"
#include "core/platform/files/whole_file.h"
#include "core/platform/log/content_error.h"
#include "core/platform/xml/xml_located_document.h"
#include "core/platform/xml/xmlnode.h"
#include "core/render/anim/animation_readers.h"

namespace {

// Everything up to and including the last "/" or backslash.
TString FolderOf(const TString& name) {
  // The later of the two separators wins: in "art/fx\glow" they stand at 3 and 6, so the result is
  // "art/fx\". A name with neither gives an empty folder, and joining that to an image name leaves
  // the image name unchanged.
  const int slash = name.FindChar('/', TString::kBackward);
  const int backslash = name.FindChar('\\', TString::kBackward);
  const int last = slash > backslash ? slash : backslash;
  return last < 0 ? TString() : name.Substr(0, static_cast<unsigned>(last) + 1);
}

}  // namespace

TAnimatedTexture::TAnimatedTexture(TTextureContext& context, const TString& name)
    : TTexture(context) {
  // Load derives both the file to open and the folder from this name, so it has to be set before
  // Load runs.
  mAnimation.assetName = name;
}

// The overrides are part of the key, so one file with two different masks makes two entries. Empty
// overrides keep their colons: "fx" alone becomes "fx::".
TString TAnimatedTexture::MakeKey(const TString& name, const TString& image, const TString& mask) {
  return name + ":" + image + ":" + mask;
}

std::shared_ptr<TAnimatedTexture> TAnimatedTexture::Create(TTextureContext& context,
                                                           const TString& name,
                                                           const TString& image,
                                                           const TString& mask) {
  auto animation = std::make_shared<TAnimatedTexture>(context, name);
  // Without a cache in the context the animation is still returned, but a later Get builds another
  // one.
  if (TAssetManager* cache = context.Cache()) cache->Add(MakeKey(name, image, mask), animation);
  return animation;
}

std::shared_ptr<TAnimatedTexture> TAnimatedTexture::Get(TTextureContext& context,
                                                        const TString& name, const TString& image,
                                                        const TString& mask) {
  if (TAssetManager* cache = context.Cache()) {
    if (auto found = AssetCast<TAnimatedTexture>(cache->Find(MakeKey(name, image, mask)).get()))
      return found;
  }
  std::shared_ptr<TAnimatedTexture> animation = Create(context, name, image, mask);
  if (!animation->Load(image, mask)) return {};
  if (!animation->LoadImage()) {
    // A frame sheet that is there and does not load was named by its
    // decoder; a missing one is named here, once.
    const TAnimationData& data = animation->mAnimation;
    // Looks in the same two places that LoadImage tries, so the image is called missing only when
    // neither has it. An empty image name is not reported here.
    if (!data.imageFile.IsEmpty() && !TTexture::HasImageFile(data.folder + data.imageFile) &&
        !TTexture::HasImageFile(data.imageFile))
      ReportContentError(data.folder + data.imageFile, 0, 0,
                         "the image of the animation '" + name + "' is not there");
    return {};
  }
  return animation;
}

bool TAnimatedTexture::HasAnimationFile(const TString& name) {
  return !name.IsEmpty() &&
         (FileExists(name) || FileExists(name + ".xml") || FileExists(name + ".anm"));
}

bool TAnimatedTexture::Load(const TString& imageOverride, const TString& maskOverride) {
  const TString& name = mAnimation.assetName;
  TString file;
  for (const char* extension : {"", ".xml", ".anm"}) {
    // The bare name comes first, so a name that already carries its ending is found before a
    // second ending is tried on it.
    if (FileExists(name + extension)) {
      file = name + extension;
      break;
    }
  }
  if (file.IsEmpty()) return false;
  // An animation is a list of frames: a file far larger is no animation,
  // and is not read.
  const bool xml = file.Find(".xml", TString::kIgnoreCase) >= 0;
  const size_t maxBytes = xml ? kMaxXmlAnimationBytes : kMaxAnmAnimationBytes;
  if (GameFileSize(file) > static_cast<long long>(maxBytes)) {
    ReportFileTooLarge(file, "animation file", maxBytes);
    return false;
  }
  bool read = false;
  if (xml) {
    TXmlLocatedDocument document(AnimationXmlRules());
    if (document.LoadFile(file.CStr(), maxBytes)) {
      // A damaged file is named once, with its place; what the reader made
      // of it is read all the same.
      ContentErrorList report;
      document.AddFaultsTo(report, file);
      // A required part missing is the file's fault: named once, however
      // many sprites (every tile back of a board) ask for the animation.
      std::string why;
      std::optional<TXmlFault> scriptFault;
      read = ReadAnimationXml(document, mAnimation, &why, &scriptFault);
      if (!why.empty()) report.Add({file, 0, 0, TString(why.c_str())});
      if (scriptFault)
        report.AddNamed({file, scriptFault->at.line, scriptFault->at.column, scriptFault->reason,
                         ContentSeverity::kWarning});
    }
  } else if (file.Find(".anm", TString::kIgnoreCase) >= 0) {
    std::vector<uint8_t> bytes;
    std::string why;
    // A file that cannot be read at all leaves the reason empty, so only a fault in its contents
    // is reported on the next line.
    read = ReadWholeFile(file, bytes) && ReadAnimationAnm(bytes, mAnimation, &why);
    if (!why.empty()) ReportContentError(file, 0, 0, TString(why.c_str()));
  } else {
    ReportContentError(file, 0, 0,
                       "an animation is read from an .xml or an .anm file, and this name has "
                       "neither ending");
    return false;
  }
  if (!read) return false;
  // Taken from the asset name, not from the file found; the two differ only by an ending, which
  // does not change the folder.
  mAnimation.folder = FolderOf(name);
  // The overrides go in after the reader has run, since it would overwrite them with the file's
  // own names.
  if (!imageOverride.IsEmpty()) mAnimation.imageFile = imageOverride;
  if (!maskOverride.IsEmpty()) mAnimation.maskFile = maskOverride;
  return true;
}

bool TAnimatedTexture::LoadImage() {
  TTextureData& data = *Data();
  data.SetFlag(TTextureData::kTexAlpha, true);
  data.SetFlag(TTextureData::kTexAutoAlpha, false);
  const TString& folder = mAnimation.folder;
  const TString& image = mAnimation.imageFile;
  const TString& mask = mAnimation.maskFile;
  // Image and mask are looked for as a pair: both beside the animation file, or both by their bare
  // names, never one from each place.
  if (!mask.IsEmpty()) {
    return data.Load((folder + image).CStr(), (folder + mask).CStr()) ||
           data.Load(image.CStr(), mask.CStr());
  }
  return data.Load((folder + image).CStr(), nullptr) || data.Load(image.CStr(), nullptr);
}

void TAnimatedTexture::SetCurrentFrame(int32_t index) {
  if (index == -1 || mAnimation.IsFrame(index)) mAnimation.currentFrame = index;
}

// The size of the current frame, not of the whole sheet. Draw relies on this when it mirrors the
// centre of a flipped frame.
int32_t TAnimatedTexture::GetWidth() const {
  return mAnimation.IsFrame(mAnimation.currentFrame) ? mAnimation.frames[mAnimation.currentFrame].w
                                                     : 0;
}

int32_t TAnimatedTexture::GetHeight() const {
  return mAnimation.IsFrame(mAnimation.currentFrame) ? mAnimation.frames[mAnimation.currentFrame].h
                                                     : 0;
}

TRect TAnimatedTexture::GetFrameRect(int32_t index) const {
  if (!mAnimation.IsFrame(index)) return TRect();
  const TAnimationFrame& f = mAnimation.frames[index];
  // Puts the registration point at the origin: a frame of 40 by 30 registered at (10, 5) gives
  // (-10, -5, 30, 25).
  return TRect(-f.registrationX, -f.registrationY, f.w - f.registrationX, f.h - f.registrationY);
}

TRect TAnimatedTexture::GetFrameSourceRect(int32_t index) const {
  if (!mAnimation.IsFrame(index)) return TRect();
  const TAnimationFrame& f = mAnimation.frames[index];
  return TRect(f.x, f.y, f.x + f.w, f.y + f.h);
}

void TAnimatedTexture::GetFrameAnchor(int32_t index, int32_t& x, int32_t& y) const {
  // Zeroed first, so that both outputs are defined even when the index is refused.
  x = y = 0;
  if (!mAnimation.IsFrame(index)) return;
  x = mAnimation.frames[index].registrationX;
  y = mAnimation.frames[index].registrationY;
}

// Works on a copy of the parameters, fills in what the frame decides (centre, transform, source
// rectangle, alpha) and hands the copy to the base texture.
void TAnimatedTexture::Draw(const TDrawParams& params) {
  if (!mAnimation.IsFrame(mAnimation.currentFrame)) return;
  const TAnimationFrame& frame = mAnimation.frames[mAnimation.currentFrame];
  TDrawParams copy = params;
  // Only a missing centre is filled in. A centre given by the caller is used as it stands and is
  // not mirrored for the flips.
  if (!(copy.flags & TDrawParams::kCentreGiven)) {
    copy.flags |= TDrawParams::kCentreGiven;
    copy.centre =
        TVec2(static_cast<float>(frame.registrationX), static_cast<float>(frame.registrationY));
    // A flip mirrors the registration point too: with width 40 and registration x 10 the centre
    // becomes 30, so the same spot of the picture stays on the drawing position.
    if (copy.flags & TDrawParams::kFlipHorizontal) {
      copy.centre.x = static_cast<float>(static_cast<uint32_t>(GetWidth())) -
                      static_cast<float>(frame.registrationX);
    }
    if (copy.flags & TDrawParams::kFlipVertical) {
      copy.centre.y = static_cast<float>(static_cast<uint32_t>(GetHeight())) -
                      static_cast<float>(frame.registrationY);
    }
  }
  if (frame.HasTransform()) {
    const float* t = frame.transform;
    // The six values fill three rows whose third column is 0, 0, 1, which puts the translation in
    // the last row.
    const TMatrix3 own(t[0], t[1], 0.0f, t[2], t[3], 0.0f, t[4], t[5], 1.0f);
    TMatrix3::Multiply(copy.transform, own, copy.transform);
  }
  if (frame.w == 0) return;
  const TRect whole(frame.x, frame.y, frame.x + frame.w, frame.y + frame.h);
  // A given source rectangle is relative to the frame. For a frame at (64, 0) of 32 by 32, a
  // source of (0, 0, 40, 16) moves to (64, 0, 104, 16) and is cut to (64, 0, 96, 16), so the
  // neighbouring frame does not show.
  if (copy.flags & TDrawParams::kSourceGiven) {
    const TRect moved(copy.source.left + frame.x, copy.source.top + frame.y,
                      copy.source.right + frame.x, copy.source.bottom + frame.y);
    copy.source.Intersect(moved, whole);
  } else {
    copy.flags |= TDrawParams::kSourceGiven;
    copy.source = whole;
  }
  // The two alphas multiply: a caller's 0.5 on a frame of 0.5 draws at 0.25.
  copy.alpha *= frame.alpha;
  TTexture::Draw(copy);
}

void TAnimatedTexture::DrawAt(float x, float y, float alpha, float scale, float rotation,
                              uint32_t flags) {
  TDrawParams params(TVec2(x, y), alpha, scale, flags);
  params.transform.Rotate(rotation);
  // Goes through Draw, so the current frame's centre, source and alpha apply here as well.
  Draw(params);
}

void TAnimatedTexture::DrawDirect(int32_t x, int32_t y, const TRect* source,
                                  const std::shared_ptr<TTexture>& destination) {
  // The current frame plays no part here: `source` is handed on without being shifted to the
  // frame's place in the sheet.
  TTexture::DrawDirect(x, y, source, destination);
}
