/*
 * Keeps which Lua threads wait for which effect ids and, when ResumeEnded is called, resumes the
 * threads whose effects have ended.
 */
#include "framework/scene/effects/effect_waits.h"

#include <utility>

#include "framework/core/binding/script.h"

void VEffectWaits::AddWaiter(uint32_t id, lua_State* thread, std::shared_ptr<VScript> script) {
  mWaiters[id][thread] = std::move(script);
}

void VEffectWaits::ResumeEnded() {
  if (mEnded.empty()) return;
  const std::set<uint32_t> ended = std::move(mEnded);
  // A moved-from set has no promised contents, so it is emptied before resumed threads can add ids
  // for the next call.
  mEnded.clear();
  for (const uint32_t id : ended) {
    const auto entry = mWaiters.find(id);
    if (entry == mWaiters.end()) continue;
    const Threads threads = std::move(entry->second);
    mWaiters.erase(entry);
    // Nobody takes the error of a thread that fails after its wait: its
    // world says it.
    for (const auto& [state, script] : threads) {
      if (script && script->IsValid() && script->CoroutineActive()) script->ResumeReportingError(0);
    }
  }
}

void VEffectWaits::Clear() {
  mWaiters.clear();
  mEnded.clear();
}
