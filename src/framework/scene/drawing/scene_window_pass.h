#pragma once

class ISceneRenderer;

// A node that gives its subtree a rectangle of the display and draws it in a
// pass of its own: a scene window. Modal layers accept only such nodes as
// children and draw each of them in child order.
class ISceneWindowPass {
 public:
  virtual ~ISceneWindowPass() = default;
  // Draws the window and its subtree into the open frame.
  virtual void RenderPass(ISceneRenderer& renderer) = 0;
};
