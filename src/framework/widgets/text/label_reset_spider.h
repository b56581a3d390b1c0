#pragma once

#include <memory>

#include "framework/scene/nodes/scene_spider.h"

class VSpriteText;

// The visitor that makes text labels and buttons look their string-table
// labels up again (after the language changed): each one whose text came
// from a label gets it anew; other nodes are left alone. It never stops a walk.
class VLabelResetSpider : public VSceneSpider {
 public:
  DECLARE_KIND(VLabelResetSpider, VSceneSpider)
  static std::shared_ptr<VLabelResetSpider> CreateShared();
  // The node as a text label, or empty.
  static std::shared_ptr<VSpriteText> AsSpriteText(const std::shared_ptr<VSceneNode>& node);

  bool Visit(const std::shared_ptr<VSceneNode>& node) override;
};
