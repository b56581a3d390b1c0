#include "core/sound/sound_data_source.h"

#include <map>

#include "core/platform/files/asset_lookup.h"

namespace {

// Extension → builder, filled at start-up and kept for the whole run.
std::map<TString, TSoundDataSourceBuilder*>& Registry() {
  static std::map<TString, TSoundDataSourceBuilder*> registry;
  return registry;
}

}  // namespace

TSoundDataSource::~TSoundDataSource() = default;

void TSoundDataSource::RegisterExtension(const TString& extension, TSoundDataSourceBuilder* builder) {
  Registry()[extension] = builder;
}

std::shared_ptr<TSoundDataSource> TSoundDataSource::CreateForFile(const TString& name, bool streamFromFile,
                                                                  const TSoundMutex& mutex) {
  const auto& registry = Registry();
  const int dot = name.FindChar('.', TString::kBackward);
  if (dot >= 0) {
    const TString extension = name.Substr(static_cast<unsigned>(dot) + 1);
    if (auto it = registry.find(extension); it != registry.end()) {
      return it->second->Build(name, streamFromFile, mutex);
    }
  }
  for (const auto& [extension, builder] : registry) {
    if (FileExists(name + "." + extension)) {
      return builder->Build(name, streamFromFile, mutex);
    }
  }
  return {};
}

bool TSoundDataSource::HasFile(const TString& name) {
  if (FileExists(name)) return true;
  for (const auto& entry : Registry()) {
    if (FileExists(name + "." + entry.first)) return true;
  }
  return false;
}
