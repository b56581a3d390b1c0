#pragma once

#include <list>
#include <memory>

#include "core/platform/text/string.h"
#include "core/sound/sound.h"

class VSound;

// The end-of-sound callback of a VSound: told by the engine, on the main
// thread, when the sound's instance ends or is stopped. It tells its chained
// callbacks first, then marks its sound finished, so that the manager's
// next tick stops and drops it. It lives exactly as long as its sound.
class VSoundCallBack : public TSoundCallBack {
 public:
  // `owner` may be empty; the manager sets it once the sound exists.
  explicit VSoundCallBack(const std::shared_ptr<VSound>& owner = {});
  ~VSoundCallBack() override;

  void OnSoundEnd(const std::shared_ptr<TSoundInstance>& instance,
                  const std::shared_ptr<TSound>& following) override;

  void SetOwner(const std::shared_ptr<VSound>& owner) { mOwner = owner; }
  std::shared_ptr<VSound> GetOwner() const { return mOwner.lock(); }
  // A further callback told first, in the order added; owned from now on.
  void AddChained(std::unique_ptr<TSoundCallBack> callback) {
    mChained.push_back(std::move(callback));
  }
  // Told when the sound is no longer what it was started as (a music track
  // replaced by another request). Nothing for a plain callback.
  virtual void OnReplaced() {}

 protected:
  // The chained callbacks, then the finished mark.
  void EndPlainly(const std::shared_ptr<TSoundInstance>& instance,
                  const std::shared_ptr<TSound>& following);

 private:
  std::weak_ptr<VSound> mOwner;
  std::list<std::unique_ptr<TSoundCallBack>> mChained;
};

// The callback of a music track with a following track: at the track's end
// (natural, or when it is stopped) it asks the manager for the next track,
// which replaces the ended one as the current music. Once its track has been
// replaced by another music request it is disarmed and ends like a plain
// callback, so that the request is not undone by the following track.
class VPlayNextMusicCallBack : public VSoundCallBack {
 public:
  VPlayNextMusicCallBack(const TString& nextName, bool loop, bool crossFade);

  void OnSoundEnd(const std::shared_ptr<TSoundInstance>& instance,
                  const std::shared_ptr<TSound>& following) override;
  void OnReplaced() override { mArmed = false; }

  const TString& GetNextName() const { return mNextName; }
  bool IsArmed() const { return mArmed; }

 private:
  TString mNextName;
  bool mLoop;
  bool mCrossFade;
  bool mArmed = true;
};

// The callback of a voice-over: ends like a plain callback, then frees the
// manager's current voice-over slot when its sound holds it, so that the
// next tick starts the next queued voice-over.
class VVOCallBack : public VSoundCallBack {
 public:
  using VSoundCallBack::VSoundCallBack;

  void OnSoundEnd(const std::shared_ptr<TSoundInstance>& instance,
                  const std::shared_ptr<TSound>& following) override;
};
