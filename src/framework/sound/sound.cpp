#include "framework/sound/sound.h"

#include "core/sound/sound.h"
#include "framework/sound/sound_callback.h"

std::shared_ptr<VSound> VSound::Create(std::shared_ptr<TSound> asset) {
  return std::make_shared<VSound>(std::move(asset));
}

VSound::VSound(std::shared_ptr<TSound> asset) : mAsset(std::move(asset)) {}

// The callback goes first: its engine base detaches it from the instances.
VSound::~VSound() { mCallBack.reset(); }

std::shared_ptr<TSoundInstance> VSound::Play(bool loop) {
  if (!mAsset) return mInstance;
  mInstance = mAsset->Play(loop);
  if (mInstance && mCallBack) mInstance->SetCallBack(mCallBack.get(), nullptr);
  return mInstance;
}

bool VSound::Stop() {
  if (!mInstance) return false;
  // The callback may drop the manager's hold on this sound.
  std::shared_ptr<VSound> keep = weak_from_this().lock();
  std::shared_ptr<TSoundInstance> instance = mInstance;
  instance->Stop();
  return true;
}

void VSound::SetCallBack(std::unique_ptr<VSoundCallBack> callback) {
  mCallBack = std::move(callback);
}

bool VSound::IsPlaying() const { return mInstance && mInstance->IsPlaying(); }
