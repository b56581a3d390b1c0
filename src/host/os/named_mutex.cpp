#include "host/os/named_mutex.h"

#include <unordered_map>

namespace host::os {

std::shared_ptr<RecursiveMutex> OpenNamedMutex(const std::string& name) {
  static std::mutex registryLock;
  static std::unordered_map<std::string, std::weak_ptr<RecursiveMutex>> registry;

  std::lock_guard lock(registryLock);
  // Forget names whose mutexes are gone so the registry does not grow.
  for (auto it = registry.begin(); it != registry.end();) {
    it = it->second.expired() ? registry.erase(it) : std::next(it);
  }
  auto& slot = registry[name];
  if (auto existing = slot.lock()) return existing;
  auto created = std::make_shared<RecursiveMutex>();
  slot = created;
  return created;
}

}  // namespace host::os
