#include "game/game_scene_services.h"

#include "core/platform/app/platform_sound.h"
#include "core/platform/app/tplatform.h"
#include "core/platform/settings/settings_store.h"
#include "core/render/renderer/trenderer.h"
#include "core/render/text/default_font.h"
#include "framework/core/hadex.h"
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
      mSprites(TSettingsStore::Global(), mFonts),
      mContext(std::make_shared<VSceneContext>()) {
  // Text sprites draw with the platform's rasteriser into the frame,
  // relative to the display's screen rectangle.
  TPlatformImpl& impl = platform.Impl();
  mSprites.canvas = [&impl]() -> std::optional<TTextCanvas> {
    TLvMiniVecDraw* drawer = impl.VectorDrawer();
    TRenderer* renderer = impl.Renderer();
    if (drawer == nullptr || renderer == nullptr) return std::nullopt;
    const float scale = renderer->Display().ActiveViewportScale();
    return TTextCanvas{*drawer, renderer->Display().ScreenRect(),
                       scale != 1.0f ? std::optional<float>(scale) : std::nullopt};
  };
  mContext->platform = &framework;
  mContext->textures = mLoaders.Textures();
  mContext->sprites = &mSprites;
}

TGameSceneServices::~TGameSceneServices() = default;

void TGameSceneServices::Attach(Hadex& hadex, VSceneController& controller) {
  hadex.SetAssetLoaders(&mLoaders);
  mContext->assets = hadex.GetAssetManager();
  controller.SetSceneContext(mContext);
}

void TGameSceneServices::Detach(Hadex& hadex) {
  hadex.SetAssetLoaders(nullptr);
  mContext->assets = nullptr;
}
