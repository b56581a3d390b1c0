#include "framework/scene/controller/scene_saver.h"

#include <vector>

#include "base/tree/depth_limit.h"

namespace {

// The children of a node being described, and where the walk is among them.
// Held by a copy so that a node's writer cannot pull the list from under us.
struct DescribedChildren {
  std::vector<VSceneNode::NodePtr> nodes;
  size_t next = 0;
  int depth = 0;  // the depth each of them is described to
  VSceneDescription* parent = nullptr;
};

DescribedChildren ChildrenOf(const VSceneNode& node, int depth, VSceneDescription& described) {
  return {{node.GetChildren().begin(), node.GetChildren().end()}, 0, NextDepth(depth), &described};
}

}  // namespace

void VSceneSaver::DescribeNode(const VSceneNode& node, VSceneDescription& out) const {
  node.WriteDescription(out);
  out.typeName = mNames.GetTypeName(node.GetClassTypeId());
}

void VSceneSaver::DescribeInto(VSceneNode& node, int depth, VSceneDescription& out) const {
  DescribeNode(node, out);
  if (depth == 0) return;
  // Each node is described before its children, and each child's subtree
  // before the next child. Walked without recursion: a tree may be deeper
  // than a walk by recursion could go from where a script saves it.
  std::vector<DescribedChildren> open;
  open.push_back(ChildrenOf(node, depth, out));
  while (!open.empty()) {
    DescribedChildren& top = open.back();
    if (top.next == top.nodes.size()) {
      open.pop_back();
      continue;
    }
    const VSceneNode::NodePtr child = top.nodes[top.next++];
    const int childDepth = top.depth;
    VSceneDescription& described = top.parent->AddChild();
    DescribeNode(*child, described);
    if (childDepth != 0) open.push_back(ChildrenOf(*child, childDepth, described));
  }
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
