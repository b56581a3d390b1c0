#pragma once

#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "base/tree/depth_limit.h"
#include "core/platform/text/string.h"
#include "framework/core/binding/hashed_name_table.h"

// A named tree of groups that hold items by name: the game values ("." between
// names) and the asset groups ("|"). Items and child groups sit in tables keyed
// by the string hash of their names; iteration, and so every listing, runs in
// ascending hash order. A path is names joined by the separator: its head names
// a child group and the rest is handed to that child. Adding or reading an item
// creates the groups along its path; looking up a group creates only the last
// component. Groups are owned by shared pointers (the parent's child table and
// any other holder); a group taken out of the tree lives on with its path while
// someone holds it.
//
// Paths deeper than kMaxDepth components are refused (no item, no group), so
// that no script can build a tree whose walks and destruction exhaust the
// stack. Main thread only.
template <typename Item, typename Group>
class IGroupNode : public std::enable_shared_from_this<Group> {
 public:
  using ItemPtr = std::shared_ptr<Item>;
  using GroupPtr = std::shared_ptr<Group>;

  static constexpr int kMaxDepth = 64;

  IGroupNode(const TString& name, char separator, const TString& parentPath)
      : mItems(ItemPtr()), mChildren(GroupPtr()), mSeparator(separator), mName(name) {
    mPath = parentPath.IsEmpty() ? name : TString::Format("%s%c%s", parentPath.CStr(), separator, name.CStr());
  }
  virtual ~IGroupNode() = default;
  IGroupNode(const IGroupNode&) = delete;
  IGroupNode& operator=(const IGroupNode&) = delete;

  // A new group owned by the returned pointer.
  static GroupPtr Create(const TString& name, char separator, const TString& parentPath) {
    return std::make_shared<Group>(name, separator, parentPath);
  }
  static GroupPtr CreateChild(const TString& name, char separator, const TString& parentPath) {
    return Create(name, separator, parentPath);
  }

  TString GetName() const { return mName; }
  TString GetPath() const { return mPath; }
  char GetSeparator() const { return mSeparator; }
  GroupPtr GetSelf() { return this->shared_from_this(); }

  // Stores the item under the path, replacing an item of that name.
  void AddItem(const TString& path, ItemPtr item) {
    unsigned last = 0;
    if (Group* group = WalkToLastGroup(path, &last, true)) group->InsertItem(Tail(path, last), std::move(item));
  }
  // The item under the path, or empty; the groups along it are created.
  ItemPtr GetItem(const TString& path) {
    unsigned last = 0;
    Group* group = WalkToLastGroup(path, &last, true);
    if (!group) return ItemPtr();
    const ItemPtr* found = Lookup(group->mItems, path.CStr() + last, path.Length() - last);
    return found ? *found : ItemPtr();
  }
  // The group at the path: this group for the empty path; the last component
  // is created when missing, an earlier missing one answers empty.
  GroupPtr GetGroup(const TString& path) {
    if (path.IsEmpty()) return GetSelf();
    unsigned last = 0;
    Group* group = WalkToLastGroup(path, &last, false);
    if (!group) return GroupPtr();
    if (const GroupPtr* found = Lookup(group->mChildren, path.CStr() + last, path.Length() - last)) return *found;
    const TString name = Tail(path, last);
    GroupPtr child = CreateChild(name, group->mSeparator, group->mPath);
    group->InsertChild(name, child);
    return child;
  }
  // Takes the group at the path out of the tree (items are never removed).
  void RemoveGroup(const TString& path) {
    unsigned last = 0;
    if (Group* group = WalkToLastGroup(path, &last, false)) group->EraseChild(Tail(path, last));
  }
  // Drops every child group, then every item.
  void Clear() {
    mChildren.Clear();
    mItems.Clear();
  }
  // Appends this group's items and, for a depth other than 0, those of
  // `depth` levels of children (negative: all), a group's own items first.
  void CollectItems(std::vector<ItemPtr>& out, int depth) const {
    CollectOwnItems(out);
    if (depth == 0) return;
    const int childDepth = NextDepth(depth);
    for (const auto& [hash, entry] : mChildren.Entries()) {
      if (entry.value) entry.value->CollectItems(out, childDepth);
    }
  }
  void CollectOwnItems(std::vector<ItemPtr>& out) const {
    out.reserve(out.size() + mItems.Entries().size());
    for (const auto& [hash, entry] : mItems.Entries()) out.push_back(entry.value);
  }

  // The dictionaries: look-ups compare the stored name, insertion replaces
  // the entry of the name's hash, removal goes by hash alone.
  ItemPtr FindItem(const TString& name) const { return mItems.Find(name); }
  GroupPtr FindChild(const TString& name) const { return mChildren.Find(name); }
  void InsertItem(const TString& name, ItemPtr item) { mItems.Store(name, std::move(item)); }
  void InsertChild(const TString& name, GroupPtr child) { mChildren.Store(name, std::move(child)); }
  void EraseChild(const TString& name) { mChildren.Remove(name); }

  const auto& Children() const { return mChildren.Entries(); }
  const auto& Items() const { return mItems.Entries(); }

 private:
  // Walks the path's heads down from this group and answers the group that
  // holds its last component (which starts at `last`); with `create`,
  // missing groups are made on the way, else a missing one answers null.
  // Null too for a path deeper than kMaxDepth. Looking names up allocates
  // nothing, so reads by path stay cheap.
  Group* WalkToLastGroup(const TString& path, unsigned* last, bool create) {
    Group* group = static_cast<Group*>(this);
    const char* text = path.CStr();
    const unsigned length = path.Length();
    unsigned start = 0;
    for (int depth = 0;; ++depth) {
      const void* found = std::memchr(text + start, mSeparator, length - start);
      if (!found) {
        *last = start;
        return group;
      }
      if (depth >= kMaxDepth) return nullptr;
      const unsigned headLength = static_cast<unsigned>(static_cast<const char*>(found) - (text + start));
      const GroupPtr* child = Lookup(group->mChildren, text + start, headLength);
      Group* next = child ? child->get() : nullptr;
      if (!next) {
        if (!create) return nullptr;
        const TString head(text + start, static_cast<int>(headLength));
        GroupPtr made = CreateChild(head, group->mSeparator, group->mPath);
        group->InsertChild(head, made);
        next = made.get();
      }
      group = next;
      start += headLength + 1;
    }
  }

  static TString Tail(const TString& path, unsigned start) {
    return TString(path.CStr() + start, static_cast<int>(path.Length() - start));
  }

  // The dictionary entry of exactly this name, or null.
  template <typename Ptr>
  static const Ptr* Lookup(const HashedNameTable<Ptr>& table, const char* bytes, unsigned length) {
    const auto& entries = table.Entries();
    const auto it = entries.find(StringHash(bytes, length));
    if (it == entries.end()) return nullptr;
    const TString& name = it->second.name;
    if (name.Length() != length || std::memcmp(name.CStr(), bytes, length) != 0) return nullptr;
    return &it->second.value;
  }

  HashedNameTable<ItemPtr> mItems;
  HashedNameTable<GroupPtr> mChildren;
  char mSeparator;
  TString mName;
  TString mPath;
};
