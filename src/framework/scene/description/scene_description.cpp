#include "framework/scene/description/scene_description.h"

VSceneDescription& VSceneDescription::AddChild() {
  mChildren.push_back(std::make_unique<VSceneDescription>());
  mChildren.back()->tableState = tableState;
  return *mChildren.back();
}

const VSceneDescription::Value* VSceneDescription::Find(const std::string& key) const {
  for (const Entry& e : mEntries) {
    if (e.key == key) return &e.value;
  }
  return nullptr;
}

void VSceneDescription::Set(const std::string& key, Value value) {
  for (Entry& e : mEntries) {
    if (e.key == key) {
      e.value = std::move(value);
      return;
    }
  }
  mEntries.push_back({key, std::move(value)});
}
