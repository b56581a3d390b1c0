/*
 * Resets the label of each text label it is handed, passes over other nodes, and returns true
 * every time so that the walk goes on.
 */
#include "framework/widgets/label_reset_spider.h"

#include "framework/widgets/sprite_text.h"

std::shared_ptr<VLabelResetSpider> VLabelResetSpider::CreateShared() { return std::make_shared<VLabelResetSpider>(); }

std::shared_ptr<VSpriteText> VLabelResetSpider::AsSpriteText(const std::shared_ptr<VSceneNode>& node) {
  return VSpriteText::CastFrom(node);
}

bool VLabelResetSpider::Visit(const std::shared_ptr<VSceneNode>& node) {
  if (const std::shared_ptr<VSpriteText> label = AsSpriteText(node)) label->ResetLabel();
  return true;
}
