#pragma once

#include <memory>

#include "base/rtti/type_token.h"

class TSound;
class TSoundInstance;
class VSoundCallBack;

// The framework sound manager's handle on one sound it started: the engine
// sound asset, the instance of its last play and the end-of-sound callback
// that watches it. The finished mark tells the manager's tick to stop and
// drop the sound. Releasing a VSound does not stop its playback; deleting
// it deletes its callback, which is then never called. Main thread only.
class VSound : public std::enable_shared_from_this<VSound> {
  DECLARE_ROOT_KIND(VSound)

  // A sound of `asset` that is not playing (an empty asset never plays).
  static std::shared_ptr<VSound> Create(std::shared_ptr<TSound> asset);

  explicit VSound(std::shared_ptr<TSound> asset);
  virtual ~VSound();
  VSound(const VSound&) = delete;
  VSound& operator=(const VSound&) = delete;

  // Plays the asset (looping or once) and attaches the callback to the new
  // instance; answers that instance, empty when nothing could play.
  std::shared_ptr<TSoundInstance> Play(bool loop);
  // Stops the instance (its callback runs before this returns); false when
  // there is none. The finished mark is left as it is.
  bool Stop();
  // Takes the callback, deleting the one held so far.
  void SetCallBack(std::unique_ptr<VSoundCallBack> callback);
  VSoundCallBack* GetCallBack() const { return mCallBack.get(); }

  const std::shared_ptr<TSound>& GetAsset() const { return mAsset; }
  const std::shared_ptr<TSoundInstance>& GetInstance() const { return mInstance; }
  // Whether the last play is still sounding.
  bool IsPlaying() const;

  bool IsFinished() const { return mFinished; }
  void SetFinished(bool finished) { mFinished = finished; }

 private:
  std::unique_ptr<VSoundCallBack> mCallBack;
  std::shared_ptr<TSound> mAsset;
  std::shared_ptr<TSoundInstance> mInstance;
  bool mFinished = false;
};
