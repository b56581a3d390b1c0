#pragma once

// The sound's master volume as the game state and the web-host bridge mute
// and restore it. The platform installs the sound manager's; without one
// muting changes nothing.
class IMasterVolume {
 public:
  virtual ~IMasterVolume() = default;
  virtual float GetMasterVolume() = 0;
  virtual void SetMasterVolume(float volume) = 0;
};
