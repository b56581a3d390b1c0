#pragma once

#include <chrono>
#include <memory>

#include "core/app/platform_ports.h"
#include "host/audio/sound_device.h"

class TSoundManager;

// The environment variable that forces the sound device: "sdl", "memory" or
// "none". Without it the device follows the window backend.
inline constexpr const char* kSoundDeviceVariable = "ENGINE_SOUND_DEVICE";
// The environment variable that sets, in milliseconds, how long the start
// waits for the sound device to answer before the game goes on without it
// (a slow sound server may need longer than the usual 2 s).
inline constexpr const char* kSoundWaitVariable = "ENGINE_SOUND_WAIT";

// The running game's sound: the device made for the run and the sound
// manager over it with its service thread. The event pump reaches it
// through IPlatformSound. The device is declared first so that it outlives
// the manager.
class TPlatformSound : public IPlatformSound {
 public:
  explicit TPlatformSound(host::audio::DeviceKind kind);
  // Stops the service thread and releases the streams, then the device.
  ~TPlatformSound() override;
  TPlatformSound(const TPlatformSound&) = delete;
  TPlatformSound& operator=(const TPlatformSound&) = delete;

  // The device for a window backend's name: SDL2 audio under SDL2 windows,
  // memory otherwise, unless the environment variable forces one (a value
  // that names no device is said and passed over).
  static host::audio::DeviceKind ChooseDevice(const char* windowBackendName);
  // How long the start waits for the device: ENGINE_SOUND_WAIT when it holds
  // a whole number of milliseconds from 1 up (a value that does not is said
  // and passed over), the usual limit otherwise.
  static std::chrono::milliseconds ChooseAnswerLimit();

  // Starts the service thread and opens the device; false (logged by the
  // manager) leaves the game silent.
  bool Start();
  const std::shared_ptr<TSoundManager>& Manager() const { return mManager; }

  void SetSoundEnabled(bool enabled) override;
  void DispatchNotifications() override;

 private:
  std::unique_ptr<host::audio::SoundDevice> mDevice;
  std::shared_ptr<TSoundManager> mManager;
};
