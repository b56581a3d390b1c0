/*
 * Loads sounds, starts their playbacks and tidies up when those end or are stopped. TSound::Get
 * finds a sound in the asset manager or creates it with a data source; each Play then puts a new
 * spooler and stream over that shared source and records a TSoundInstance in the sound's data.
 * Instances refer to their sound weakly, so a playback handle does not keep it alive.
 * OnStreamNotify is where a stream's end reaches the callback, and callbacks and instances refer
 * to each other, so both sides undo the link.
 */
#include "core/sound/sound.h"

#include <vector>

#include "core/platform/assets/asset_manager.h"
#include "core/platform/files/asset_lookup.h"
#include "core/platform/log/content_error.h"
#include "core/platform/log/log.h"
#include "core/sound/sound_data_source.h"
#include "core/sound/stream_spooler.h"

namespace {

// Length of the streamed buffer of every playback.
constexpr float kStreamSeconds = 2.0f;

}  // namespace

void TSoundInstance::SetVolume(float level) {
  if (mStream != nullptr) {
    mStream->SetVolume(level);
  }
}

std::optional<int32_t> TSoundInstance::GetAttenuation() const {
  return mStream != nullptr ? mStream->GetAttenuation() : std::nullopt;
}

int32_t TSoundInstance::GetGroup() const { return mStream != nullptr ? mStream->GetGroup() : -1; }

void TSoundInstance::Stop() {
  // Once the sound is gone the weak owner gives nothing, and stopping does nothing.
  if (std::shared_ptr<TSound> owner = mOwner.lock()) {
    owner->StopInstance(shared_from_this());
  }
}

void TSoundInstance::SetCallBack(TSoundCallBack* callback, const std::shared_ptr<TSound>& following) {
  if (std::shared_ptr<TSound> owner = mOwner.lock()) {
    owner->SetInstanceCallBack(shared_from_this(), callback, following);
  }
}

TSoundCallBack::~TSoundCallBack() {
  for (const auto& weak : mInstances) {
    // An instance later given another callback, or none, stays in this set, because
    // SetInstanceCallBack does not remove it. The comparison keeps the newer callback from being
    // cleared.
    if (std::shared_ptr<TSoundInstance> instance = weak.lock(); instance && instance->mCallBack == this) {
      instance->mCallBack = nullptr;
      instance->mFollowing.reset();
    }
  }
}

void TSoundData::OnStreamNotify(TSoundStream& stream) {
  // Keeps the sound (and so this data) alive whatever the callback does.
  std::shared_ptr<TSound> keep = mOwner != nullptr ? AssetCast<TSound>(mOwner) : nullptr;
  // During the manager's shutdown the links are still taken apart, but OnSoundEnd is not called.
  const bool fire = !stream.GetManager()->IsShuttingDown();
  std::shared_ptr<TSoundInstance> instance = stream.GetInstance();
  if (!instance) {
    return;
  }
  std::shared_ptr<TSound> following = instance->mFollowing.lock();
  instance->mFollowing.reset();
  if (TSoundCallBack* callback = instance->mCallBack) {
    callback->mInstances.erase(instance);
    if (fire) {
      callback->OnSoundEnd(instance, following);
    }
  }
  if (!following) {
    mInstances.erase(instance);
  }
}

TSound::TSound(const std::shared_ptr<TSoundManager>& manager)
    : mManager(manager), mMutex(manager ? manager->GetMutex() : nullptr), mData(std::make_shared<TSoundData>()) {
  mData->mOwner = this;
}

TSound::~TSound() {
  // StopInstance takes this same lock again further down, so the mutex must allow its holder to
  // lock it twice.
  TSoundManagerLock lock(mMutex);
  for (const auto& instance : mData->mInstances) {
    instance->mCallBack = nullptr;
    instance->mFollowing.reset();
  }
  // Callbacks are detached and the back pointer cleared before StopAll, so a notification during
  // the stops neither runs a callback nor reaches for a sound that is being destroyed.
  mData->mOwner = nullptr;
  StopAll();
  mData.reset();
}

std::shared_ptr<TSound> TSound::Get(const std::shared_ptr<TSoundManager>& manager, const TString& name,
                                    bool preload, int32_t group) {
  if (name.IsEmpty()) {
    return {};
  }
  TString base = name;
  const int query = name.FindChar('?');
  if (query >= 0) {
    // A group in the name overrides the argument: "door?group=3" gives base "door" and group 3,
    // and without preload the key is "door;0;3". A query without a group is cut off and the
    // argument stands.
    const int field = name.Find("group=", 0, static_cast<unsigned>(query));
    if (field >= 0) {
      group = name.Substr(static_cast<unsigned>(field) + 6).ToInt();
    }
    base = name.Substr(0, static_cast<unsigned>(query));
  }
  // Preload and group are part of the key, so one file asked for with different settings gives
  // separate sounds.
  const TString key = TString::Format("%s;%d;%d", base.CStr(), preload ? 1 : 0, group);
  TAssetManager* assets = TAssetManager::Get();
  if (assets != nullptr) {
    if (std::shared_ptr<TAsset> cached = assets->Find(key)) {
      if (std::shared_ptr<TSound> sound = AssetCast<TSound>(cached.get())) {
        return sound;
      }
    }
  }
  auto sound = std::make_shared<TSound>(manager);
  if (assets != nullptr) {
    assets->Add(key, sound);
  }
  sound->mData->mName = base;
  sound->mData->mGroup = group;
  std::shared_ptr<TSoundDataSource> source =
      TSoundDataSource::CreateForFile(base, !preload, manager ? manager->GetMutex() : nullptr);
  if (!source) {
    // A file that a reader was given but cannot play was named by it. No
    // sound file found is the log's line, each time; of a file that is
    // there with an extension no reader takes, standard error says why as
    // well, once.
    if (TSoundDataSource::HasFile(base)) return {};
    Log("TSound::Get: No valid sound file found: %s", base.CStr());
    if (FileExists(base))
      ReportContentError(ContentError{base, 0, 0,
                                      "TSound::Get: No valid sound file found: no sound reader "
                                      "takes a file of this extension (Ogg Vorbis files, \".ogg\", "
                                      "play)"},
                         ContentErrorOutput::kStandardErrorOnly);
    return {};
  }
  sound->mData->mSource = std::move(source);
  return sound;
}

std::shared_ptr<TSoundInstance> TSound::Play(bool loop) {
  if (!mData) {
    Log("Play of uninitialized sound");
    return {};
  }
  std::shared_ptr<TSoundManager> manager = mManager.lock();
  if (!manager) {
    Log("No Sound Manager");
    return {};
  }
  const std::shared_ptr<TSoundDataSource>& source = mData->mSource;
  auto spooler = std::make_unique<TStreamSpooler>(source);
  // The length is read now because the spooler is moved into the stream just below.
  const float length = spooler->GetLength();
  std::shared_ptr<TSoundStream> stream =
      TSoundStream::Make(manager.get(), std::move(spooler), loop, mData->mGroup, mData);
  auto instance = std::make_shared<TSoundInstance>();
  instance->mStream = stream.get();
  instance->mOwner = AssetCast<TSound>(this);
  mData->mInstances.insert(instance);
  stream->Create(source ? source->GetSampleRate() : 0, source ? source->GetChannels() : 0, 16, kStreamSeconds);
  if (loop) {
    stream->Play(false);
  } else {
    // The flag is true only when the whole sound is shorter than the buffer: with a buffer of 2
    // seconds, a sound of 1.5 gives true, and one of 2 or 3 gives false. A looping sound passes
    // false whatever its length.
    stream->Play(stream->GetBufferLength() > length);
  }
  stream->SetInstance(instance);
  return instance;
}

void TSound::SetInstanceCallBack(const std::shared_ptr<TSoundInstance>& instance, TSoundCallBack* callback,
                                 const std::shared_ptr<TSound>& following) {
  if (!instance) {
    return;
  }
  if (callback == nullptr) {
    instance->mCallBack = nullptr;
    instance->mFollowing.reset();
    return;
  }
  // This entry lets the callback's destructor find the instance and clear its pointer.
  callback->mInstances.insert(instance);
  instance->mOwner = AssetCast<TSound>(this);
  instance->mCallBack = callback;
  instance->mFollowing.reset();
}

bool TSound::StopInstance(const std::shared_ptr<TSoundInstance>& instance) {
  // The end callback runs inside this call and may let go of the caller's
  // last hold on this sound; the sound lives on until the call returns
  // (nothing to keep while it is being destroyed).
  std::shared_ptr<TSound> keep = AssetCast<TSound>(this);
  TSoundManagerLock lock(mMutex);
  if (!instance) {
    return false;
  }
  // The argument must not be a reference to the set's own element, which this erase would destroy
  // while it is still needed below. StopAll passes its copies.
  mData->mInstances.erase(instance);
  if (TSoundStream* stream = instance->mStream) {
    // The stream is stopped only while it still belongs to this sound's data.
    if (stream->GetOwner() == mData) {
      stream->Stop();
    }
  }
  // True means an instance was given, even if it had no stream left to stop.
  return true;
}

bool TSound::StopAll() {
  // A snapshot, because each stop erases its instance and its callback may
  // play or stop further sounds; the sound outlives the walk.
  std::shared_ptr<TSound> keep = AssetCast<TSound>(this);
  const std::vector<std::shared_ptr<TSoundInstance>> playing(mData->mInstances.begin(), mData->mInstances.end());
  bool stopped = false;
  for (const auto& instance : playing) {
    // The call stands first in the condition, so an earlier success does not skip the remaining
    // stops.
    stopped = StopInstance(instance) || stopped;
  }
  return stopped;
}
