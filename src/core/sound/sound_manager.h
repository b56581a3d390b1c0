#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "core/platform/tasks/clock.h"
#include "host/audio/sound_device.h"
#include "host/os/named_mutex.h"
#include "host/os/thread_starter.h"

class TSoundStream;

// The parties that may silence the game, each through a share of its own of
// the master volume. The heard master volume is the product of the shares,
// so a party restores only what it took: the player unmuting does not undo
// a host's mute, nor the host's return the player's.
enum class TMasterVolumeShare {
  kPlayer,     // the player's options ("app_soundoff"), SetMasterVolume
  kGameState,  // the game state's "mute" message
  kWebHost,    // the web page that hosts the game
  kCount
};

// The lock every engine sound operation takes: the recursive mutex named
// "TSoundManagerMutex". Sounds and data sources keep it by this handle, so
// they can lock it without reaching the manager.
using TSoundMutex = std::shared_ptr<host::os::RecursiveMutex>;

// Who refills the streams: the manager's own service thread (the game), or
// the caller through ServiceStreams (tests that step a clock by hand).
enum class TSoundServiceMode { Thread, Manual };

// What the manager owns: the device once opened, the streams, the volumes,
// the service thread and the mutex. Guarded by the mutex unless noted.
struct TSoundManagerData {
  TSoundManagerData();

  host::audio::SoundDevice* device = nullptr;  // set once it opened
  // Streams in creation order; the list owns them.
  std::list<std::shared_ptr<TSoundStream>> activeStreams;
  // Main thread only. The shares of the master volume (TMasterVolumeShare),
  // whose product is the master volume.
  float masterShares[static_cast<int>(TMasterVolumeShare::kCount)] = {1.0f, 1.0f, 1.0f};
  std::map<int32_t, float> groupVolumes;
  std::thread serviceThread;
  // Streams that ended on the service thread, released on the main thread.
  std::list<std::shared_ptr<TSoundStream>> finishedStreams;
  TSoundMutex mutex;
  // Lets shut-down, and the device after each mixed block, wake the service
  // thread from its sleep; the request is guarded by sleepMutex.
  std::mutex sleepMutex;
  std::condition_variable sleepWake;
  bool wakeRequested = false;
};

// The engine's sound device object: it opens the device, keeps the live
// streams and the volumes, and runs a service thread that refills the
// streams' buffers while the main thread plays the game. One recursive
// mutex serialises every sound operation on both threads; end-of-sound
// notifications run on the main thread in DispatchNotifications.
//
// The device is made by start-up and must outlive the manager; a device
// that fails to open (or none at all) leaves the manager silent, with every
// sound still ending on time by its own clock. Made and used on the main
// thread, held by a shared pointer so that sounds can tell when it is gone.
class TSoundManager {
 public:
  // The service thread starts through `start` (std::thread's when empty).
  explicit TSoundManager(host::audio::SoundDevice* device,
                         TSoundServiceMode mode = TSoundServiceMode::Thread,
                         host::os::ThreadStarter start = {});
  // Stops the service thread, then releases every stream without calling
  // end-of-sound callbacks.
  virtual ~TSoundManager();
  TSoundManager(const TSoundManager&) = delete;
  TSoundManager& operator=(const TSoundManager&) = delete;

  // Starts the service thread (Thread mode) and opens the device with a
  // 44100 Hz 16-bit stereo primary format. True when the device is ready;
  // a failure (the system refusing the service thread included) is logged
  // and leaves the manager silent. True at once when already ready.
  bool Init();
  // Main thread, once per frame: releases the streams that ended, which
  // delivers their end-of-sound notifications. A device that did not answer
  // Init in time and has opened since is taken first: the sounds made from
  // then on play (said once).
  void DispatchNotifications();

  // Master volume times the group's volume (the master alone for a group
  // without an entry, such as -1). The master volume is the product of its
  // shares.
  float GetGroupVolume(int32_t group);
  // The player's share of the master volume.
  void SetMasterVolume(float level);
  // One party's share of the master volume, re-applied to every stream.
  void SetMasterShare(TMasterVolumeShare share, float level);
  float GetMasterShare(TMasterVolumeShare share) const;
  void SetGroupVolume(int32_t group, float level);
  // Pauses every stream when switched off, resumes those it paused when
  // switched on again and re-applies their volumes.
  void SetSoundEnabled(bool on);

  // For the streams: registration, removal (from both lists), and moving an
  // ended stream to the finished list (the caller holds the lock).
  void AddStream(std::shared_ptr<TSoundStream> stream);
  void RemoveStream(TSoundStream* stream);
  void FinishStream(TSoundStream* stream);
  // Sets every stream's volume from its group (two writes each, the last
  // one with the true level).
  void ApplyVolumes();
  void Lock();
  void Unlock();

  // One service pass: ends the streams that have played their last byte,
  // and refills the others when more than 500 ms have passed on the manager
  // clock; ended streams go to the finished list (with finishWithNotify) or
  // are removed at once. The service thread runs one after every block the
  // device mixes (at the latest every 50 ms).
  void ServiceStreams(bool finishWithNotify);
  void UpdateStreams(bool finishWithNotify);

  bool IsReady() const { return mReady; }
  bool IsShuttingDown() const { return mShuttingDown; }
  bool IsSoundEnabled() const { return mSoundEnabled; }
  bool HasData() const { return mData != nullptr; }
  // The open device, or null while the manager is not ready.
  host::audio::SoundDevice* GetDevice() const { return mReady ? mData->device : nullptr; }
  const TSoundMutex& GetMutex() const { return mData->mutex; }

  // Inspection for tests and diagnostics; they take the lock.
  std::size_t GetActiveStreamCount();
  std::size_t GetFinishedStreamCount();

 private:
  void ServiceThreadProc();
  void ApplyStreamVolume(TSoundStream& stream);
  // The device's late answer to Init, when it has one.
  void TakeLateDevice();
  // Makes the open device the manager's: the primary format asked of it,
  // and the manager ready.
  void UseDevice();

  std::unique_ptr<TSoundManagerData> mData;
  TClock mClock;  // paces the refills; service thread (and Init before it runs)
  bool mReady = false;
  bool mShuttingDown = false;
  bool mSoundEnabled = true;
  // Set under the lock at shut-down; the service thread also reads it after
  // each sleep, without the lock.
  std::atomic<bool> mStop{false};
  host::audio::SoundDevice* mDevice;
  TSoundServiceMode mMode;
  host::os::ThreadStarter mStartThread;
};

// Holds the sound lock for a scope: the manager's (nothing without one), or
// the mutex a sound or source kept (nothing when it kept none).
class TSoundManagerLock {
 public:
  explicit TSoundManagerLock(TSoundManager* manager);
  explicit TSoundManagerLock(const TSoundMutex& mutex);
  ~TSoundManagerLock();
  TSoundManagerLock(const TSoundManagerLock&) = delete;
  TSoundManagerLock& operator=(const TSoundManagerLock&) = delete;

 private:
  host::os::RecursiveMutex* mMutex = nullptr;
};
