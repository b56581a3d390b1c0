#include "framework/editor/grabber_setup_spider.h"

#include "framework/editor/editor_grabber.h"

VGrabberSetupSpider::VGrabberSetupSpider(std::shared_ptr<VEditorGrabber> parent,
                                         std::shared_ptr<VEditorGrabber> container)
    : mParent(std::move(parent)), mContainer(std::move(container)) {}

std::shared_ptr<VGrabberSetupSpider> VGrabberSetupSpider::Run(const std::shared_ptr<VEditorGrabber>& parent,
                                                              const std::shared_ptr<VEditorGrabber>& container) {
  return std::make_shared<VGrabberSetupSpider>(parent, container);
}

bool VGrabberSetupSpider::Visit(const std::shared_ptr<VSceneNode>& node) {
  std::shared_ptr<VEditorGrabber> grabber = VEditorGrabber::Create(node, mContainer, GrabberMode::kPosition, 0);
  if (grabber && mParent) mParent->AddChildGrabber(grabber);
  return true;
}
