#pragma once

#include <map>
#include <string>

#include "framework/scene/nodes/scene_node.h"

// The names under which node classes are registered, by type token.
class VSceneTypeNames {
 public:
  // The name a class saves under when it has none of its own.
  static constexpr const char* kPlainNode = "SceneNode";

  void Register(base::TypeToken token, const std::string& name) { mNames[token] = name; }
  // The registered name, or the plain node's.
  std::string GetTypeName(base::TypeToken token) const {
    auto it = mNames.find(token);
    return it == mNames.end() ? kPlainNode : it->second;
  }

 private:
  std::map<base::TypeToken, std::string> mNames;
};
