#pragma once

#include "core/platform/assets/asset.h"
#include "framework/core/values/group_node.h"

// A group of the asset manager's tree ("|" between names). Holding an asset
// is what keeps it alive, since the engine's cache holds weak references
// only: taking a group out of the tree releases every asset nothing else
// holds. An asset key without "|" (such as an image path with "/") is stored
// in the group itself.
class VAssetGroup final : public IGroupNode<TAsset, VAssetGroup> {
 public:
  using IGroupNode::IGroupNode;
};
