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

namespace {

// The builder registered for the name's extension: the text after its last
// '.', as it is or, failing that, in lower case (the file layer finds
// "LOUD.OGG" for "loud.ogg" and back, and so does this). Null when there is
// none.
TSoundDataSourceBuilder* BuilderForExtension(const TString& name) {
  const int dot = name.FindChar('.', TString::kBackward);
  if (dot < 0) return nullptr;
  const auto& registry = Registry();
  TString extension = name.Substr(static_cast<unsigned>(dot) + 1);
  if (auto it = registry.find(extension); it != registry.end()) return it->second;
  extension.MakeLower();
  if (auto it = registry.find(extension); it != registry.end()) return it->second;
  return nullptr;
}

// The registered extension under which name + "." + extension exists, or
// null.
const TString* ExtensionFound(const TString& name) {
  for (const auto& entry : Registry()) {
    if (FileExists(name + "." + entry.first)) return &entry.first;
  }
  return nullptr;
}

}  // namespace

std::shared_ptr<TSoundDataSource> TSoundDataSource::CreateForFile(const TString& name, bool streamFromFile,
                                                                  const TSoundMutex& mutex) {
  if (TSoundDataSourceBuilder* builder = BuilderForExtension(name)) {
    return builder->Build(name, streamFromFile, mutex);
  }
  if (const TString* extension = ExtensionFound(name)) {
    return Registry().at(*extension)->Build(name, streamFromFile, mutex);
  }
  return {};
}

bool TSoundDataSource::HasFile(const TString& name) {
  // A name with a reader's extension is also looked for as it is.
  if (BuilderForExtension(name) != nullptr && FileExists(name)) return true;
  return ExtensionFound(name) != nullptr;
}
