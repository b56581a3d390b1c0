#include "framework/editor/grabber_setup_spider.h"

#include "framework/editor/editor_grabber.h"

VGrabberSetupSpider::VGrabberSetupSpider(std::shared_ptr<VEditorGrabber> parent,
                                         std::shared_ptr<VEditorGrabber> container)
    : mParent(std::move(parent)), mContainer(std::move(container)) {}

std::shared_ptr<VGrabberSetupSpider> VGrabberSetupSpider::Run(
    const std::shared_ptr<VEditorGrabber>& parent,
    const std::shared_ptr<VEditorGrabber>& container) {
  return std::make_shared<VGrabberSetupSpider>(parent, container);
}

namespace {

// The editor's own handles (and what their style declares under them) get
// none: editing the HUD itself must not grab the grabbers.
bool IsGrabberPart(const std::shared_ptr<VSceneNode>& node) {
  for (std::shared_ptr<VSceneNode> up = node; up; up = up->GetParent()) {
    if (up->IsKindOf(VEditorGrabber::TypeId())) return true;
  }
  return false;
}

}  // namespace

bool VGrabberSetupSpider::Visit(const std::shared_ptr<VSceneNode>& node) {
  if (IsGrabberPart(node)) return true;
  std::shared_ptr<VEditorGrabber> grabber =
      VEditorGrabber::Create(node, mContainer, GrabberMode::kPosition, 0);
  if (grabber && mParent) mParent->AddChildGrabber(grabber);
  return true;
}
