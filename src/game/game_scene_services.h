#pragma once

#include <memory>

#include "core/render/sprites/sprite_context.h"
#include "core/render/text/font_cache.h"
#include "framework/core/engine_assets/engine_asset_loaders.h"
#include "framework/scene/nodes/scene_context.h"

class Hadex;
class TPlatform;
class VSceneController;

// The engine services the running game gives its scenes: the engine's asset
// loaders behind the core's asset manager (textures on the platform's
// texture context, sounds on its sound manager), the fonts and text canvas
// that engine text sprites share, and the scene context that joins them for
// the scene controller's nodes. Made before the core object, so that it
// outlives the asset manager that loads through it.
class TGameSceneServices {
 public:
  TGameSceneServices(TPlatform& platform, IFrameworkPlatform& framework);
  ~TGameSceneServices();
  TGameSceneServices(const TGameSceneServices&) = delete;
  TGameSceneServices& operator=(const TGameSceneServices&) = delete;

  // Installs the loaders in the core and hands the scene context (with the
  // core's asset manager) to the controller.
  void Attach(Hadex& hadex, VSceneController& controller);
  // The scene's own services: the string table labels are looked up in and
  // the input that keeps the keyboard focus.
  void SetSceneServices(IStringTable& strings, VSceneInput& input) {
    mContext->strings = &strings;
    mContext->input = &input;
  }
  // Takes the loaders out of the core again and forgets its asset manager
  // (before the core goes).
  void Detach(Hadex& hadex);

  const std::shared_ptr<VSceneContext>& Context() const { return mContext; }
  TSpriteContext& Sprites() { return *mSprites; }

  // The fonts of the scenes' text, shared with the engine's windows.
  TFontCache& Fonts() { return mFonts; }

 private:
  VEngineAssetLoaders mLoaders;
  TFontCache mFonts;
  std::unique_ptr<TSpriteContext> mSprites;
  std::shared_ptr<VSceneContext> mContext;
};
