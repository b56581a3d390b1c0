#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>

#include "lua/lua.h"

class VScript;

// The record behind waiting for effects: the Lua threads waiting for each
// effect id and the ids that ended since the last frame tick. The effect
// manager owns it; effects hold it weakly and report their end to it once,
// so an effect that outlives the manager finds nothing to report to.
class VEffectWaits {
 public:
  // Records that the effect `id` has ended.
  void NotifyEnded(uint32_t id) { mEnded.insert(id); }
  // Remembers `thread` (owned by `script`) as waiting for `id`; a second
  // wait of the same thread on the same id replaces the first.
  void AddWaiter(uint32_t id, lua_State* thread, std::shared_ptr<VScript> script);
  // Forgets every thread waiting for `id`: none of them is resumed for it.
  void Cancel(uint32_t id) { mWaiters.erase(id); }
  // Resumes, in ascending id order, the threads waiting for the ids that
  // ended. The ended ids and each id's waiters are taken out first, so the
  // resumed threads may end, wait for and cancel effects meanwhile.
  void ResumeEnded();
  // Drops every wait (no thread is resumed) and every ended id.
  void Clear();

  bool IsWaiting(uint32_t id) const { return mWaiters.count(id) != 0; }
  // Whether any thread waits for an effect.
  bool HasWaiters() const { return !mWaiters.empty(); }
  bool HasEnded(uint32_t id) const { return mEnded.count(id) != 0; }

 private:
  using Threads = std::map<lua_State*, std::shared_ptr<VScript>>;
  std::map<uint32_t, Threads> mWaiters;
  std::set<uint32_t> mEnded;
};
