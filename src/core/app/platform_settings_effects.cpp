/*
 * Passes two settings on to the renderer's display and does nothing while there is no renderer.
 */
#include "core/app/platform_settings_effects.h"

#include <cmath>

#include "core/app/platform_impl.h"
#include "core/platform/log/log.h"
#include "core/render/renderer/renderer.h"

void TPlatformSettingsEffects::SetVSync(bool on) {
  if (TRenderer* renderer = mPlatform.Renderer()) renderer->Display().SetVSync(on);
}

void TPlatformSettingsEffects::SetViewportScale(float scale) {
  // NaN compares false with 0, so only the finite test catches it.
  if (!std::isfinite(scale) || scale <= 0.0f) {
    Log("Setting viewportscale ignored: %g is not a scale", static_cast<double>(scale));
    return;
  }
  if (TRenderer* renderer = mPlatform.Renderer())
    renderer->Display().Context().SetActiveViewportScale(scale);
}
