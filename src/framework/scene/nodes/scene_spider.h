#pragma once

#include <memory>

#include "base/rtti/type_token.h"

class VSceneNode;

// A visitor walked over a subtree with VSceneNode::ForEachDescendant; Visit
// answers false to stop the walk of the current node's children. Spiders are
// made for one walk and held by shared pointers.
class VSceneSpider : public std::enable_shared_from_this<VSceneSpider> {
 public:
  DECLARE_ROOT_KIND(VSceneSpider)
  virtual ~VSceneSpider() = default;

  virtual bool Visit(const std::shared_ptr<VSceneNode>& node) = 0;
};
