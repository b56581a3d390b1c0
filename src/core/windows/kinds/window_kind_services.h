#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "base/math/vec2.h"
#include "core/platform/text/string.h"
#include "core/render/text/text_layout.h"
#include "core/windows/window_services.h"

class TFontCache;
class TRenderer;
class TScreenVecDraw;
class TSound;
class TSoundManager;
class TTexture;
class TTextureContext;
class TWindow;
class TWindowHost;
class TXSellWindow;

// What the concrete windows draw and sound with: the renderer, the texture
// context their images load through, the fonts of text windows and the
// sound manager of button sounds. Installed on the window manager by the
// assembly (window_kinds_assembly.h). Any part may be missing (tests without
// a display or sound): images then do not load and nothing draws or plays.
//
// Windows draw in their own coordinates: whoever draws the tree sets the
// origin (the window's screen position) before each window's Draw.
class TWindowKindServices : public TWindowServices {
 public:
  TWindowKindServices(TWindowHost& host, TRenderer* renderer, std::shared_ptr<TTextureContext> textures,
                      TFontCache& fonts, std::shared_ptr<TSoundManager> sounds);
  ~TWindowKindServices() override;
  TWindowKindServices(const TWindowKindServices&) = delete;
  TWindowKindServices& operator=(const TWindowKindServices&) = delete;

  // The services installed on the window's manager; null when none are.
  static TWindowKindServices* Of(const TWindow& window);

  // The image with the texture load flags; empty for an empty name or an
  // image that cannot be loaded.
  std::shared_ptr<TTexture> GetTexture(const TString& name, uint32_t flags);
  // The image with the red channel of `mask` as its alpha.
  std::shared_ptr<TTexture> GetMaskedTexture(const TString& name, const TString& mask, uint32_t flags);
  // The sound of that name; empty when there is none or no sound manager.
  std::shared_ptr<TSound> GetSound(const TString& name);
  // Plays the sound once, letting the playback go.
  static void PlayOnce(const std::shared_ptr<TSound>& sound);

  TWindowHost& Host() const { return mHost; }
  TRenderer* Renderer() const { return mRenderer; }
  TFontCache& Fonts() const { return mFonts; }
  TTextLayout::Options LayoutOptions() const { return mLayoutOptions; }
  void SetLayoutOptions(TTextLayout::Options options) { mLayoutOptions = options; }
  // Where text goes on the display; none without a renderer.
  std::optional<TTextCanvas> TextCanvas();

  // The screen position of the window being drawn.
  TVec2 origin;
  // The newest cross-promotion window, which its Lua functions act on.
  TXSellWindow* crossPromotion = nullptr;

 private:
  TWindowHost& mHost;
  TRenderer* mRenderer;
  std::shared_ptr<TTextureContext> mTextures;
  TFontCache& mFonts;
  std::shared_ptr<TSoundManager> mSounds;
  std::unique_ptr<TScreenVecDraw> mScreenDraw;
  TTextLayout::Options mLayoutOptions;
};
