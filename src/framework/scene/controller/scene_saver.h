#pragma once

#include <memory>
#include <string>

#include "framework/scene/description/scene_description.h"
#include "framework/scene/description/scene_text_writer.h"
#include "framework/scene/nodes/scene_node.h"
#include "framework/scene/nodes/scene_type_names.h"

// Saves a node and its subtree as scene declaration text.
class VSceneSaver {
 public:
  // `tableState`: where nodes make the Lua tables they write among their
  // declarations (see VSceneDescription::tableState).
  explicit VSceneSaver(const VSceneTypeNames& names, lua_State* tableState = nullptr)
      : mNames(names), mTableState(tableState) {}

  // depth: 0 the node alone, n that many levels of children, negative all.
  VSceneDescription Describe(VSceneNode& node, int depth) const;
  std::string SaveNode(VSceneNode& node, int depth, const SceneTextWriter::Options& options) const;

 private:
  void DescribeInto(VSceneNode& node, int depth, VSceneDescription& out) const;
  // The node's own keys and type name, without its children.
  void DescribeNode(const VSceneNode& node, VSceneDescription& out) const;

  const VSceneTypeNames& mNames;
  lua_State* mTableState;
};
