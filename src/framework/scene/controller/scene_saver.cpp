#include "framework/scene/controller/scene_saver.h"

#include <vector>

#include "base/tree/depth_limit.h"

void VSceneSaver::DescribeInto(VSceneNode& node, int depth, VSceneDescription& out) const {
  node.WriteDescription(out);
  out.typeName = mNames.GetTypeName(node.GetClassTypeId());
  if (depth == 0) return;
  const int next = NextDepth(depth);
  // Held by a copy so that a node's writer cannot pull the list from under us.
  const std::vector<VSceneNode::NodePtr> children(node.GetChildren().begin(), node.GetChildren().end());
  for (const auto& child : children) DescribeInto(*child, next, out.AddChild());
}

VSceneDescription VSceneSaver::Describe(VSceneNode& node, int depth) const {
  VSceneDescription description;
  description.tableState = mTableState;
  DescribeInto(node, depth, description);
  return description;
}

std::string VSceneSaver::SaveNode(VSceneNode& node, int depth,
                                  const SceneTextWriter::Options& options) const {
  return SceneTextWriter::Write(Describe(node, depth), options);
}
