#pragma once

// What writing certain settings does outside the store. The platform
// installs its implementation while it exists; without one, writes only
// store their value.
class ISettingsEffects {
 public:
  virtual ~ISettingsEffects() = default;
  // "vsync" was written: vertical synchronisation on or off. The platform
  // must not pass this to a display that does not exist yet.
  virtual void SetVSync(bool on) = 0;
  // "viewportscale" was written: the active viewport scale (the configured
  // scale stays as it is).
  virtual void SetViewportScale(float scale) = 0;
};
