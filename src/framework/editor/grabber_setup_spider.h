#pragma once

#include <memory>

#include "framework/scene/nodes/scene_spider.h"

class VEditorGrabber;

// Gives every node of a walked subtree a kPosition grabber in the grabber
// container, listed under the parent grabber in the order visited.
class VGrabberSetupSpider : public VSceneSpider {
 public:
  DECLARE_KIND(VGrabberSetupSpider, VSceneSpider)

  VGrabberSetupSpider(std::shared_ptr<VEditorGrabber> parent,
                      std::shared_ptr<VEditorGrabber> container);
  static std::shared_ptr<VGrabberSetupSpider> Run(const std::shared_ptr<VEditorGrabber>& parent,
                                                  const std::shared_ptr<VEditorGrabber>& container);

  // Always true: the walk goes on.
  bool Visit(const std::shared_ptr<VSceneNode>& node) override;

 private:
  std::shared_ptr<VEditorGrabber> mParent;
  std::shared_ptr<VEditorGrabber> mContainer;
};
