#pragma once

#include <memory>
#include <string>

#include "base/rtti/type_token.h"
#include "core/platform/text/string.h"
#include "framework/scene/nodes/scene_node.h"

class VLuaTable;

// What a node's Lua methods ask of the scene's declarations: the name a node
// class saves under and running a description table into a node. The scene
// controller provides it as the package "scene"; the node base reaches it
// through this face alone.
class ISceneDeclarer {
 public:
  virtual ~ISceneDeclarer() = default;
  // The registered name of a node class, or "SceneNode".
  virtual std::string GetTypeName(base::TypeToken token) const = 0;
  // Reads the table as the node's description and runs its declarations
  // under it.
  virtual void RunTable(const VSceneNode::NodePtr& node,
                        const std::shared_ptr<VLuaTable>& table) = 0;
  // Where the declaration being read was written in a game's script, as
  // the language puts a place before a message ("<file>:<line>: "), for a
  // node that names a fault of its description; empty when not known.
  virtual TString DeclarationPlace() const = 0;
};
