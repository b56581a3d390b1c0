#pragma once

#include <string>
#include <utility>
#include <vector>

#include "core/platform/assets/asset.h"

// What the assets of a test did, in order: "release:<tag>", "restore:<tag>".
using Journal = std::vector<std::string>;

// A three-level family like the engine's textures and sounds: picture,
// moving picture (a picture), noise (not a picture).
class Picture : public TAsset {
  DECLARE_KIND(Picture, TAsset)

  Picture(Journal* journal, std::string tag) : mJournal(journal), mTag(std::move(tag)) {}
  void Release() override { mJournal->push_back("release:" + mTag); }
  void Restore() override { mJournal->push_back("restore:" + mTag); }

 private:
  Journal* mJournal;
  std::string mTag;
};

class MovingPicture : public Picture {
  DECLARE_KIND(MovingPicture, Picture)

  using Picture::Picture;
};

class Noise : public TAsset {
  DECLARE_KIND(Noise, TAsset)
};
