#pragma once

#include <memory>

class VSceneNode;

// A visitor walked over a subtree; Visit answers false to stop the walk.
class VSceneSpider {
 public:
  virtual ~VSceneSpider() = default;
  virtual bool Visit(const std::shared_ptr<VSceneNode>& node) = 0;
};
