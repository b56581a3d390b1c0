#pragma once

#include "framework/core/values/group_node.h"
#include "framework/core/values/value.h"

// A group of game values ("." between names), with the saving and loading
// walks of the value store.
class VValueGroup final : public IGroupNode<VValue, VValueGroup> {
 public:
  using IGroupNode::IGroupNode;

  // The group at `path` (its last component created when missing) saves
  // every value, saved flag or not; with `recursive`, its subgroups too.
  void SaveRecursive(const TString& path, bool recursive);
  // The same walk, loading only the values marked saved.
  void LoadRecursive(const TString& path, bool recursive);

 private:
  template <typename Visit>
  void Walk(const TString& path, bool recursive, Visit visit);
};
