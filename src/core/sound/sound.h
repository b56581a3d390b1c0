#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <set>

#include "core/platform/assets/asset.h"
#include "core/platform/text/string.h"
#include "core/sound/sound_manager.h"
#include "core/sound/sound_stream.h"

class TSound;
class TSoundCallBack;
class TSoundDataSource;

// The handle of one playback. Releasing it does not stop the sound; the
// sound keeps its playing instances alive until their playback ends.
class TSoundInstance : public std::enable_shared_from_this<TSoundInstance> {
 public:
  virtual ~TSoundInstance() = default;

  // Sets the stream's volume directly (no group or master factor); nothing
  // once the playback has ended.
  void SetVolume(float level);
  // The stream's group; -1 once the playback has ended.
  int32_t GetGroup() const;
  // The attenuation the playback sounds at now (hundredths of a decibel);
  // nothing once it has ended or without a device.
  std::optional<int32_t> GetAttenuation() const;
  // Asks the sound to stop this playback; nothing when the sound is gone.
  void Stop();
  // Attaches a callback (null detaches) through the sound; nothing when the
  // sound is gone. The following sound is kept but never played.
  void SetCallBack(TSoundCallBack* callback, const std::shared_ptr<TSound>& following);

  bool IsPlaying() const { return mStream != nullptr; }
  TSoundCallBack* GetCallBack() const { return mCallBack; }

 private:
  friend class TSound;
  friend class TSoundData;
  friend class TSoundCallBack;
  friend class TSoundStream;

  // Called by the stream's destructor.
  void ForgetStream(const TSoundStream* stream) {
    if (mStream == stream) {
      mStream = nullptr;
    }
  }

  TSoundStream* mStream = nullptr;  // not owned; cleared when it is destroyed
  std::weak_ptr<TSound> mOwner;
  std::weak_ptr<TSound> mFollowing;
  TSoundCallBack* mCallBack = nullptr;  // not owned
};

// Told on the main thread, once, when a playback it is attached to ends or is
// stopped. Deleting the callback first detaches it from its playbacks, so it
// is never called afterwards.
class TSoundCallBack {
 public:
  virtual ~TSoundCallBack();
  // The sound lock is held; the callback may play or stop sounds.
  virtual void OnSoundEnd(const std::shared_ptr<TSoundInstance>& instance,
                          const std::shared_ptr<TSound>& following) = 0;

 private:
  friend class TSound;
  friend class TSoundData;
  std::set<std::weak_ptr<TSoundInstance>, std::owner_less<std::weak_ptr<TSoundInstance>>> mInstances;
};

// What stands behind a sound asset: its source, group, name and playing
// instances; told by each of its streams when that stream is destroyed.
class TSoundData : public TStreamNotify {
 public:
  void Notify(TSoundStream& stream) override { OnStreamNotify(stream); }
  // Calls the instance's callback (unless the manager is shutting down)
  // and drops the instance.
  void OnStreamNotify(TSoundStream& stream);

 private:
  friend class TSound;
  std::set<std::shared_ptr<TSoundInstance>> mInstances;
  std::shared_ptr<TSoundDataSource> mSource;
  int32_t mGroup = 0;
  TString mName;
  TSound* mOwner = nullptr;  // cleared when the sound is destroyed
};

// A sound asset: loaded by name, cached in the asset manager, and played
// into any number of simultaneous playbacks. Main thread only.
class TSound : public TAsset {
  DECLARE_KIND(TSound, TAsset)

  explicit TSound(const std::shared_ptr<TSoundManager>& manager);
  // Stops every playback without calling its callback.
  ~TSound() override;

  // A display reset does not touch sound.
  void Release() override {}
  void Restore() override {}

  // The sound named `name` (whose "?group=<n>" query, when present, sets
  // the group), from the asset cache or loaded now: preloaded sounds are
  // read into memory, others stream from their file. Empty (and logged) when
  // no sound file is found. `manager` may be null: the sound then cannot
  // play.
  static std::shared_ptr<TSound> Get(const std::shared_ptr<TSoundManager>& manager, const TString& name,
                                     bool preload, int32_t group);

  // Starts a playback (a two-second streamed buffer at the group's volume);
  // empty without data or without a sound manager (logged).
  std::shared_ptr<TSoundInstance> Play(bool loop);
  void SetInstanceCallBack(const std::shared_ptr<TSoundInstance>& instance, TSoundCallBack* callback,
                           const std::shared_ptr<TSound>& following);
  // Stops the playback; its callback runs before this returns. False only
  // for an empty instance.
  bool StopInstance(const std::shared_ptr<TSoundInstance>& instance);
  // Stops every playback; true when one was stopped.
  bool StopAll();
  TString GetName() const { return mData ? mData->mName : TString(); }
  int32_t GetGroup() const { return mData ? mData->mGroup : -1; }
  std::shared_ptr<TSoundDataSource> GetSource() const { return mData ? mData->mSource : nullptr; }
  std::size_t GetInstanceCount() const { return mData ? mData->mInstances.size() : 0; }

 private:
  std::weak_ptr<TSoundManager> mManager;
  TSoundMutex mMutex;
  std::shared_ptr<TSoundData> mData;
};
