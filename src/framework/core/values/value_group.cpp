/*
 * Saves or loads the values of one group, reached by path, with or without those of its subgroups.
 */
#include "framework/core/values/value_group.h"

template <typename Visit>
void VValueGroup::Walk(const TString& path, bool recursive, Visit visit) {
  if (!path.IsEmpty()) {
    // The empty path makes the found group walk itself, so this redirect happens only once.
    if (const GroupPtr group = GetGroup(path)) group->Walk(TString(), recursive, visit);
    return;
  }
  std::vector<ItemPtr> values;
  CollectItems(values, recursive ? -1 : 0);
  for (const ItemPtr& value : values) {
    if (value) visit(*value);
  }
}

void VValueGroup::SaveRecursive(const TString& path, bool recursive) {
  Walk(path, recursive, [](VValue& value) { value.Save(); });
}

void VValueGroup::LoadRecursive(const TString& path, bool recursive) {
  Walk(path, recursive, [](VValue& value) {
    if (value.IsSaved()) value.Load();
  });
}
