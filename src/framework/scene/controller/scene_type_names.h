#pragma once

#include <map>
#include <string>

#include "framework/scene/nodes/scene_node.h"

// The names under which node classes are registered, by type token.
class VSceneTypeNames {
 public:
  // The name a class saves under when it has none of its own.
  static constexpr const char* kPlainNode = "SceneNode";

  void Register(VSceneNode::Factory factory, const std::string& name) { mNames[factory] = name; }
  // The registered name, or the plain node's.
  std::string GetTypeName(VSceneNode::Factory factory) const {
    auto it = mNames.find(factory);
    return it == mNames.end() ? kPlainNode : it->second;
  }

 private:
  std::map<VSceneNode::Factory, std::string> mNames;
};
