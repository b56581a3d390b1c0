/*
 * Builds what scene nodes load and draw with, and joins it in one shared context. The constructor
 * fills in the platform's parts; Attach adds the core and its asset manager and gives the context
 * to the controller; Detach nulls those two pointers again, since the context is shared and may
 * live on.
 */
#include "game/game_scene_services.h"

#include "core/app/platform_sound.h"
#include "core/app/platform.h"
#include "core/platform/settings/settings_store.h"
#include "core/render/renderer/renderer.h"
#include "core/render/text/default_font.h"
#include "framework/core/services/hadex.h"
#include "framework/scene/controller/scene_controller.h"

namespace {
std::shared_ptr<TSoundManager> SoundManagerOf(TPlatform& platform) {
  TPlatformSound* sound = platform.Impl().Sound();
  return sound != nullptr ? sound->Manager() : nullptr;
}
}  // namespace

TGameSceneServices::TGameSceneServices(TPlatform& platform, IFrameworkPlatform& framework)
    : mLoaders(platform.Impl().TextureContext(), SoundManagerOf(platform)),
      mFonts(DefaultFontImage()),
      mContext(std::make_shared<VSceneContext>()) {
  // Engine sprites draw through the platform's renderer; without one (no
  // display yet) text is laid out but not drawn.
  TRenderer* renderer = platform.Impl().Renderer();
  // The choice is made once: a renderer that appears later is not picked up by these sprites.
  mSprites = renderer != nullptr
                 ? TSpriteContext::Create(*renderer, mFonts, TSettingsStore::Global(), mLoaders.Textures())
                 : std::make_unique<TSpriteContext>(TSettingsStore::Global(), mFonts);
  mContext->platform = &framework;
  mContext->restoreTasks = &platform.GetRestoreTasks();
  mContext->textures = mLoaders.Textures();
  // The context only borrows the sprites, so this pointer is good only while this object lives.
  mContext->sprites = mSprites.get();
}

TGameSceneServices::~TGameSceneServices() = default;

void TGameSceneServices::Attach(Hadex& hadex, VSceneController& controller) {
  hadex.SetAssetLoaders(&mLoaders);
  mContext->assets = hadex.GetAssetManager();
  mContext->core = &hadex;
  controller.SetSceneContext(mContext);
}

void TGameSceneServices::Detach(Hadex& hadex) {
  hadex.SetAssetLoaders(nullptr);
  mContext->assets = nullptr;
  mContext->core = nullptr;
}
