#include "core/sound/sound_manager.h"

#include <algorithm>
#include <chrono>
#include <string>
#include <utility>

#include "core/platform/log/log.h"
#include "core/sound/dx_error.h"
#include "core/sound/sound_stream.h"
#include "host/os/close_asked.h"

namespace {

constexpr const char* kSoundManagerFile = "soundmanager";
constexpr const char* kMutexName = "TSoundManagerMutex";
// The service thread wakes this often, and refills only after this long.
constexpr int kServiceSleepMs = 50;
constexpr int32_t kRefillIntervalMs = 500;

// The first entry holding `stream`, or the end.
std::list<std::shared_ptr<TSoundStream>>::iterator FindStream(
    std::list<std::shared_ptr<TSoundStream>>& streams, const TSoundStream* stream) {
  return std::find_if(streams.begin(), streams.end(),
                      [stream](const std::shared_ptr<TSoundStream>& s) { return s.get() == stream; });
}

// Releases the streams of `streams` one by one with the list already empty,
// so that whatever their destruction does to the manager's lists finds them
// consistent.
void ReleaseStreams(std::list<std::shared_ptr<TSoundStream>>& streams) {
  std::list<std::shared_ptr<TSoundStream>> doomed;
  doomed.swap(streams);
  while (!doomed.empty()) {
    std::shared_ptr<TSoundStream> stream = std::move(doomed.front());
    doomed.pop_front();
    stream.reset();
  }
}

// The game goes on silent without its device: the player hears why, once,
// on the terminal and in the log, in words. A game asked to close as its
// device opened plays nothing more: that is for the log alone.
void ReportSilence(const std::string& reason) {
  if (host::os::CloseAsked()) {
    Log("no sound device: the game closes without sound (%s)", reason.c_str());
    return;
  }
  LogError("no sound device: the game runs without sound (%s)", reason.c_str());
}

}  // namespace

TSoundManagerData::TSoundManagerData() : mutex(host::os::OpenNamedMutex(kMutexName)) {}

TSoundManager::TSoundManager(host::audio::SoundDevice* device, TSoundServiceMode mode,
                             host::os::ThreadStarter start)
    : mData(std::make_unique<TSoundManagerData>()),
      mDevice(device),
      mMode(mode),
      mStartThread(std::move(start)) {}

TSoundManager::~TSoundManager() {
  if (mDevice != nullptr && mMode == TSoundServiceMode::Thread) {
    // No mixing thread reaches into the manager once this returns.
    mDevice->SetMixListener({});
  }
  {
    TSoundManagerLock lock(this);
    mStop = true;
  }
  {
    std::lock_guard<std::mutex> hold(mData->sleepMutex);
    mData->sleepWake.notify_all();
  }
  if (mData->serviceThread.joinable()) {
    mData->serviceThread.join();
  }
  mShuttingDown = true;
  {
    TSoundManagerLock lock(this);
    ReleaseStreams(mData->finishedStreams);
    ReleaseStreams(mData->activeStreams);
  }
  mData.reset();
}

bool TSoundManager::Init() {
  if (mReady) {
    return true;
  }
  {
    // Under the lock: a thread from an earlier, failed call may be reading it.
    TSoundManagerLock lock(this);
    mClock.Reset();
    mClock.Resume();
  }
  if (mMode == TSoundServiceMode::Thread && !mData->serviceThread.joinable()) {
    std::string refusal;
    mData->serviceThread = host::os::StartThreadOrSayWhyNot(
        mStartThread, [this] { ServiceThreadProc(); }, refusal);
    if (!mData->serviceThread.joinable()) {
      ReportSilence("the system refused the sound's thread: " + refusal);
      return false;
    }
    if (mDevice != nullptr) {
      // Every mixed block wakes the service thread, which then sees a stream
      // that has played its last byte within one mixing period.
      TSoundManagerData* data = mData.get();
      mDevice->SetMixListener([data] {
        std::lock_guard<std::mutex> hold(data->sleepMutex);
        data->wakeRequested = true;
        data->sleepWake.notify_all();
      });
    }
  }
  if (mDevice == nullptr) {
    CheckDx(host::audio::Result::DSERR_NODRIVER, kSoundManagerFile, __LINE__);
    ReportSilence("no sound device was made");
    return false;
  }
  if (!CheckDx(mDevice->Open(), kSoundManagerFile, __LINE__)) {
    ReportSilence(mDevice->WhyNotOpen());
    return false;
  }
  UseDevice();
  return true;
}

void TSoundManager::UseDevice() {
  // The primary format is a request; the device mixes at its own if refused.
  (void)mDevice->SetPrimaryFormat(host::audio::MakePcmFormat(44100, 2, 16));
  {
    TSoundManagerLock lock(this);
    mData->device = mDevice;
  }
  mReady = true;
}

void TSoundManager::TakeLateDevice() {
  std::string words;
  switch (mDevice->TakeLateAnswer(words)) {
    case host::audio::SoundDevice::LateAnswer::kNone: return;
    case host::audio::SoundDevice::LateAnswer::kFailed:
      // The game was told it runs without sound when the device kept
      // silent; why the device did not open is said once it is known.
      LogError("The sound device that did not answer in time did not open after all: %s",
               words.c_str());
      return;
    case host::audio::SoundDevice::LateAnswer::kOpened:
      UseDevice();
      LogError("The sound device answered after all (%s): the game's sounds play from now on",
               words.c_str());
      return;
  }
}

void TSoundManager::ServiceThreadProc() {
  while (!mStop) {
    {
      TSoundManagerLock lock(this);
      if (!mStop) {
        ServiceStreams(true);
      }
    }
    std::unique_lock<std::mutex> sleep(mData->sleepMutex);
    mData->sleepWake.wait_for(sleep, std::chrono::milliseconds(kServiceSleepMs),
                              [this] { return mStop.load() || mData->wakeRequested; });
    mData->wakeRequested = false;
  }
}

void TSoundManager::ServiceStreams(bool finishWithNotify) { UpdateStreams(finishWithNotify); }

void TSoundManager::UpdateStreams(bool finishWithNotify) {
  TSoundManagerLock lock(this);
  // Buffers are refilled at most every 500 ms, but every pass looks for the
  // streams that have played to their end, so that a following sound starts
  // without a gap.
  const bool refill = mClock.GetTime() > kRefillIntervalMs;
  bool restart = true;
  while (restart) {
    restart = false;
    if (refill) {
      mClock.Reset();
      mClock.Resume();
    }
    auto& streams = mData->activeStreams;
    for (auto it = streams.rbegin(); it != streams.rend(); ++it) {
      std::shared_ptr<TSoundStream> stream = *it;
      if (refill ? stream->Update(false) : stream->CheckEnd()) {
        continue;
      }
      if (finishWithNotify) {
        FinishStream(stream.get());
      } else {
        RemoveStream(stream.get());
      }
      restart = true;
      break;
    }
  }
}

void TSoundManager::DispatchNotifications() {
  if (!mReady && mDevice != nullptr) TakeLateDevice();
  TSoundManagerLock lock(this);
  ReleaseStreams(mData->finishedStreams);
}

float TSoundManager::GetGroupVolume(int32_t group) {
  TSoundManagerLock lock(this);
  float master = 1.0f;
  for (float share : mData->masterShares) {
    master *= share;
  }
  auto it = mData->groupVolumes.find(group);
  if (it == mData->groupVolumes.end()) {
    return master;
  }
  return master * it->second;
}

void TSoundManager::SetMasterVolume(float level) {
  SetMasterShare(TMasterVolumeShare::kPlayer, level);
}

void TSoundManager::SetMasterShare(TMasterVolumeShare share, float level) {
  mData->masterShares[static_cast<int>(share)] = level;
  ApplyVolumes();
}

float TSoundManager::GetMasterShare(TMasterVolumeShare share) const {
  return mData->masterShares[static_cast<int>(share)];
}

void TSoundManager::SetGroupVolume(int32_t group, float level) {
  mData->groupVolumes[group] = level;
  ApplyVolumes();
}

void TSoundManager::SetSoundEnabled(bool on) {
  TSoundManagerLock lock(this);
  mSoundEnabled = on;
  // A copy: resuming a stream may not change the list, but a volume pass
  // runs in between.
  const std::list<std::shared_ptr<TSoundStream>> streams = mData->activeStreams;
  for (const auto& stream : streams) {
    stream->SetSoundOff(!on);
    if (on) {
      ApplyVolumes();
    }
  }
}

void TSoundManager::AddStream(std::shared_ptr<TSoundStream> stream) {
  TSoundManagerLock lock(this);
  mData->activeStreams.push_back(std::move(stream));
}

void TSoundManager::RemoveStream(TSoundStream* stream) {
  TSoundManagerLock lock(this);
  // The caller holds its own reference, so nothing is destroyed here.
  if (auto it = FindStream(mData->activeStreams, stream); it != mData->activeStreams.end()) {
    mData->activeStreams.erase(it);
  }
  if (auto it = FindStream(mData->finishedStreams, stream); it != mData->finishedStreams.end()) {
    mData->finishedStreams.erase(it);
  }
}

void TSoundManager::FinishStream(TSoundStream* stream) {
  auto it = FindStream(mData->activeStreams, stream);
  if (it == mData->activeStreams.end()) {
    return;
  }
  mData->finishedStreams.push_back(*it);
  mData->activeStreams.erase(it);
}

void TSoundManager::ApplyVolumes() {
  TSoundManagerLock lock(this);
  for (const auto& stream : mData->activeStreams) {
    ApplyStreamVolume(*stream);
  }
}

void TSoundManager::ApplyStreamVolume(TSoundStream& stream) {
  const float level = GetGroupVolume(stream.GetGroup());
  // A nudge first, so the device sees a change even when the level is the
  // one it already has.
  stream.SetVolume(level < 0.5f ? level + 0.05f : level - 0.05f);
  stream.SetVolume(level);
}

void TSoundManager::Lock() { mData->mutex->lock(); }

void TSoundManager::Unlock() { mData->mutex->unlock(); }

std::size_t TSoundManager::GetActiveStreamCount() {
  TSoundManagerLock lock(this);
  return mData->activeStreams.size();
}

std::size_t TSoundManager::GetFinishedStreamCount() {
  TSoundManagerLock lock(this);
  return mData->finishedStreams.size();
}

TSoundManagerLock::TSoundManagerLock(TSoundManager* manager) {
  if (manager != nullptr && manager->HasData()) {
    mMutex = manager->GetMutex().get();
    mMutex->lock();
  }
}

TSoundManagerLock::TSoundManagerLock(const TSoundMutex& mutex) : mMutex(mutex.get()) {
  if (mMutex != nullptr) {
    mMutex->lock();
  }
}

TSoundManagerLock::~TSoundManagerLock() {
  if (mMutex != nullptr) {
    mMutex->unlock();
  }
}
