#pragma once

#include "core/platform/settings/settings_effects.h"

class TPlatformImpl;

// What writing "vsync" and "viewportscale" does to the running platform:
// the display's vertical synchronisation, and the display's active viewport
// scale (the configured one stays, so the next render-target end or display
// mode puts it back). Writes before the renderer exists only stay in the
// settings. Installed on the settings store while the platform lives.
class TPlatformSettingsEffects : public ISettingsEffects {
 public:
  explicit TPlatformSettingsEffects(TPlatformImpl& platform) : mPlatform(platform) {}

  void SetVSync(bool on) override;
  // A scale that is not a finite number above 0 (text that does not read as
  // a number gives 0) changes nothing and is logged: the mouse position is
  // divided by it and the viewport multiplied by it.
  void SetViewportScale(float scale) override;

 private:
  TPlatformImpl& mPlatform;
};
