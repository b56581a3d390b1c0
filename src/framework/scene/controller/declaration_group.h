#pragma once

#include <memory>

class VSceneNode;

// A group that the nodes declared at one level of a scene declaration join
// while it is open (the radio groups of buttons): the scene controller opens
// one per level on "BeginRadioGroup", closes it on "EndRadioGroup" or when
// the level ends, and offers it every node declared at that level once the
// node is complete. What joining means is the group's.
class IDeclarationGroup {
 public:
  virtual ~IDeclarationGroup() = default;
  // A node declared at the group's level, after its second stage.
  virtual void OnNodeDeclared(const std::shared_ptr<VSceneNode>& node) = 0;
};
