// The renderer's texture selection, blend mode and screen rectangle: what
// texture drawing asks of the renderer.
#include "core/render/renderer/trenderer.h"

#include "core/render/texture/ttexture.h"
#include "host/display/raster/raster_device.h"
#include "host/display/raster/render_states.h"

// The choice is stored before the device check, so GetTexture answers it even when no device is
// ready and the binding is skipped. Without a texture a null surface goes to stage 0, which
// unbinds the one before.
void TRenderer::SetTexture(std::shared_ptr<TTexture> texture) {
  if (texture && texture->IsSimple()) texture.reset();
  mTexture = std::move(texture);
  if (!mDisplay->IsDeviceReady()) return;
  std::shared_ptr<host::display::Surface> surface = mTexture ? mTexture->GetSurface() : nullptr;
  mDisplay->Errors().Check(mDisplay->Context().GetDevice()->SetTexture(0, std::move(surface)),
                           "renderer", __LINE__);
}

void TRenderer::SetBlendMode(int32_t mode) {
  using host::display::raster::Blend;
  using host::display::raster::RenderState;
  auto* device = mDisplay->Context().GetDevice();
  if (!device) return;
  struct Factors {
    Blend source;
    Blend destination;
    bool blend;
  };
  // Mode 0 and values outside 1 to 4 keep these factors: source times its alpha plus target times
  // one minus that alpha.
  Factors factors{Blend::SRCALPHA, Blend::INVSRCALPHA, true};
  switch (mode) {
    case 1: factors = {Blend::ONE, Blend::ZERO, false}; break;
    case 2: factors = {Blend::SRCALPHA, Blend::ONE, true}; break;
    // The target is multiplied by one minus the source colour: a source channel of 0.25 leaves
    // 0.75 of it, and black leaves it unchanged.
    case 3: factors = {Blend::ZERO, Blend::INVSRCCOLOR, true}; break;
    case 4: factors = {Blend::DESTCOLOR, Blend::ZERO, true}; break;
    default: break;
  }
  device->SetRenderState(RenderState::SRCBLEND, static_cast<uint32_t>(factors.source));
  device->SetRenderState(RenderState::DESTBLEND, static_cast<uint32_t>(factors.destination));
  device->SetRenderState(RenderState::ALPHABLENDENABLE, factors.blend ? 1 : 0);
}

void TRenderer::GetScreenRect(TRect& out) const {
  uint32_t width = 0;
  uint32_t height = 0;
  bool fullScreen = false;
  // The rectangle covers the whole display mode from (0, 0); the viewport stack has no part in it.
  mDisplay->GetDisplayMode(width, height, fullScreen);
  out = TRect(0, 0, static_cast<int32_t>(width), static_cast<int32_t>(height));
}
