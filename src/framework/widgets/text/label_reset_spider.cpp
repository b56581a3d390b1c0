/*
 * Resets the labels of text labels and sprite buttons as a walk hands them over, trying the label
 * cast first and the button cast after it.
 */
#include "framework/widgets/text/label_reset_spider.h"

#include "framework/widgets/controls/sprite_button.h"
#include "framework/widgets/text/sprite_text.h"

std::shared_ptr<VLabelResetSpider> VLabelResetSpider::CreateShared() { return std::make_shared<VLabelResetSpider>(); }

std::shared_ptr<VSpriteText> VLabelResetSpider::AsSpriteText(const std::shared_ptr<VSceneNode>& node) {
  return VSpriteText::CastFrom(node);
}

bool VLabelResetSpider::Visit(const std::shared_ptr<VSceneNode>& node) {
  if (const std::shared_ptr<VSpriteText> label = AsSpriteText(node)) {
    label->ResetLabel();
  } else if (const std::shared_ptr<VSpriteButton> button = VSpriteButton::CastFrom(node)) {
    // Reached only when the node is no text label.
    button->ResetLabel();
  }
  return true;
}
