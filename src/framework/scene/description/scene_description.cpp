#include "framework/scene/description/scene_description.h"

VSceneDescription::~VSceneDescription() {
  // Each description is destroyed once its children are taken from it, so
  // the stack holds one destructor at a time however deep the tree.
  std::vector<std::unique_ptr<VSceneDescription>> releasing = std::move(mChildren);
  while (!releasing.empty()) {
    std::unique_ptr<VSceneDescription> last = std::move(releasing.back());
    releasing.pop_back();
    for (std::unique_ptr<VSceneDescription>& child : last->mChildren) releasing.push_back(std::move(child));
    last->mChildren.clear();
  }
}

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
