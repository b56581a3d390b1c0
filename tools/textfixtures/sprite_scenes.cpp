#include "sprite_scenes.h"

#include <cmath>
#include <functional>
#include <memory>

#include "core/platform/settings/settings_store.h"
#include "core/render/renderer/renderer.h"
#include "core/render/sprites/sprite_context.h"
#include "core/render/sprites/sprite.h"
#include "core/render/sprites/text_sprite.h"
#include "core/render/text/default_font.h"
#include "core/render/text/font_cache.h"
#include "core/render/texture/texture.h"
#include "core/render/texture/texture_context.h"
#include "host/display/display_system.h"
#include "host/display/memory/memory_presenter.h"
#include "host/window/memory/memory_window_backend.h"
#include "host/window/window_system.h"
#include "support/idle_display_host.h"

namespace textfixtures {

namespace {

constexpr uint32_t kWidth = 96;
constexpr uint32_t kHeight = 64;
constexpr uint32_t kBackground = 0xFF202830;

// A memory display with a renderer, textures and sprites over it.
class SpriteStage {
 public:
  SpriteStage() {
    mHost.hosted = true;  // no display settings file is looked for
    mWindows = std::make_unique<host::window::WindowSystem>(
        std::make_unique<host::window::MemoryWindowBackend>());
    host::window::WindowDesc desc;
    desc.title = "sprites";
    desc.placement = {0, 0, static_cast<int32_t>(kWidth), static_cast<int32_t>(kHeight)};
    const host::window::WindowHandle window = mWindows->CreateWindow(desc);
    mSystem = std::make_unique<host::display::DisplaySystem>(
        host::display::DefaultDisplayConfig(),
        std::make_shared<host::display::memory::MemoryPresenter>());
    renderer = std::make_unique<TRenderer>(*mSystem, *mWindows, mHost, mSettings);
    renderer->Display().SetGameWindow(window);
    renderer->Display().SetDisplay(kWidth, kHeight, false, false, false, false);
    renderer->SetViewport(TRect(0, 0, kWidth, kHeight));
    textures = TTextureContext::Create(*renderer, mSettings, nullptr);
    sprites = TSpriteContext::Create(*renderer, mFonts, mSettings, textures);
  }

  // A texture of w x h pixels of one colour (0xAARRGGBB) with a darker
  // one-pixel border, so that placement and turning show.
  std::shared_ptr<TTexture> Solid(int32_t w, int32_t h, uint32_t argb) {
    std::shared_ptr<TTexture> texture = TTexture::CreateRenderTarget(*textures, w, h, true);
    uint32_t* pixels = nullptr;
    int32_t pitch = 0;
    if (!texture || !texture->Lock(&pixels, &pitch)) return texture;
    for (int32_t y = 0; y < h; ++y) {
      for (int32_t x = 0; x < w; ++x) {
        const bool border = x == 0 || y == 0 || x == w - 1 || y == h - 1;
        pixels[y * pitch + x] = border ? (argb & 0xFF7F7F7Fu) : argb;
      }
    }
    texture->Unlock();
    return texture;
  }

  // One frame: the background, then `draw` inside a 2-D block. Empty when
  // the display could not be opened or the frame not begun (as when memory
  // runs out): there is then no picture of the scene to give.
  host::display::memory::Picture Frame(const std::function<void()>& draw) {
    host::display::memory::Picture picture;
    const auto& back = renderer->Display().Context().GetBackBuffer();
    if (!back || !renderer->BeginDraw(false)) return picture;
    TColorF background;
    background.SetBytes((kBackground >> 16) & 0xFF, (kBackground >> 8) & 0xFF, kBackground & 0xFF, 0xFF);
    renderer->FillRect(TRect(0, 0, kWidth, kHeight), background);
    if (renderer->Begin2d()) {
      draw();
      renderer->End2d();
    }
    renderer->EndDraw(false);
    picture.width = back->Width();
    picture.height = back->Height();
    picture.pixels = back->ReadArgb();
    return picture;
  }

  std::unique_ptr<TRenderer> renderer;
  std::shared_ptr<TTextureContext> textures;
  std::unique_ptr<TSpriteContext> sprites;

 private:
  IdleDisplayHost mHost;
  TSettingsStore mSettings;
  TFontCache mFonts{DefaultFontImage()};
  std::unique_ptr<host::window::WindowSystem> mWindows;
  std::unique_ptr<host::display::DisplaySystem> mSystem;
};

TSpriteDrawParams At(float x, float y) {
  TSpriteDrawParams record;
  record.matrix.m[2][0] = x;
  record.matrix.m[2][1] = y;
  return record;
}

// A red sprite with a green child behind it (depth -1) and a half-clear
// blue child in front (depth 2), turned by 30 degrees about its own centre;
// the whole tree is placed by the parent record and drawn at 80 % alpha.
host::display::memory::Picture Children(SpriteStage& stage) {
  auto parent = std::make_shared<TSprite>(*stage.sprites, 0);
  parent->SetTexture(stage.Solid(24, 16, 0xFFE04030));
  auto behind = std::make_shared<TSprite>(*stage.sprites, -1);
  behind->SetTexture(stage.Solid(16, 16, 0xFF30C050));
  behind->drawParams = At(-12, -8);
  auto front = std::make_shared<TSprite>(*stage.sprites, 2);
  front->SetTexture(stage.Solid(12, 12, 0x804060F0));
  front->drawParams = At(12, 8);
  front->drawParams.matrix.Rotate(static_cast<float>(M_PI) / 6);
  front->drawParams.matrix.m[2][0] = 12;
  front->drawParams.matrix.m[2][1] = 8;
  parent->AddChild(front);
  parent->AddChild(behind);
  parent->SortChildren();
  TSpriteDrawParams place = At(48, 32);
  place.alpha = 0.8f;
  return stage.Frame([&] { parent->Draw(place, 1); });
}

// Centred yellow text, and the same text turned by 90 degrees at twice the
// size with half its alpha.
host::display::memory::Picture Text(SpriteStage& stage) {
  auto upright =
      TTextSprite::Create(*stage.sprites, 80, 20, kTextCenter, nullptr, 16, TColorF(1, 1, 0, 1), 0);
  upright->SetText("Sprite <b>text</b>");
  auto turned = TTextSprite::Create(*stage.sprites, 40, 40, 0, nullptr, 12, TColorF(1, 1, 1, 1), 0);
  turned->SetText("Turn");
  TSpriteDrawParams side;
  side.matrix = TMatrix3::RotationMatrix(static_cast<float>(M_PI) / 2);
  side.matrix.Scale(2);
  side.matrix.m[2][0] = 90;
  side.matrix.m[2][1] = 4;
  side.alpha = 0.5f;
  return stage.Frame([&] {
    upright->Draw(At(44, 4), 0);
    turned->Draw(side, 0);
  });
}

}  // namespace

std::vector<SpriteScene> SpriteScenes() { return {{.name = "children"}, {.name = "text"}}; }

host::display::memory::Picture DrawSpriteScene(const SpriteScene& scene) {
  SpriteStage stage;
  if (scene.name == "children") return Children(stage);
  if (scene.name == "text") return Text(stage);
  return {};
}

}  // namespace textfixtures
