#pragma once

#include <memory>

class VSceneNode;

// A visitor walked over a subtree with VSceneNode::ForEachDescendant; Visit
// answers false to stop the walk of the current node's children. Spiders are
// made for one walk and held by shared pointers.
class VSceneSpider : public std::enable_shared_from_this<VSceneSpider> {
 public:
  // A spider class's type token: the address of a static function of it.
  using Token = const void*;

  virtual ~VSceneSpider() = default;

  static Token GetFactory();
  virtual const char* GetClassType() const { return "VSceneSpider"; }
  // True for the class's own token, else the base class's answer.
  virtual bool IsKindOf(Token token) const { return token == GetFactory(); }
  virtual bool Visit(const std::shared_ptr<VSceneNode>& node) = 0;
};
