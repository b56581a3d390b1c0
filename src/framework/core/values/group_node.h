#pragma once

#include <cstddef>
#include <cstring>
#include <map>
#include <memory>
#include <unordered_set>
#include <utility>
#include <vector>

#include "base/tree/depth_limit.h"
#include "core/platform/log/log.h"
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
// A path may have any number of components: the walks over the tree and its
// destruction go without recursion, so a deep tree costs heap, not stack.
// What bounds a path is the memory of the groups it makes, each of which
// keeps its whole path: a path of n components makes groups holding about
// n times its length, so a path that would make more than kMaxMadeBytes
// is refused (no item, no group) and said. Main thread only.
template <typename Item, typename Group>
class IGroupNode : public std::enable_shared_from_this<Group> {
 public:
  using ItemPtr = std::shared_ptr<Item>;
  using GroupPtr = std::shared_ptr<Group>;

  // The most memory the groups one path makes may take (their paths and
  // the groups themselves): some 8,000 components of one letter each, far
  // beyond what a game names, and far below what would exhaust the machine.
  static constexpr size_t kMaxMadeBytes = size_t{64} << 20;

  IGroupNode(const TString& name, char separator, const TString& parentPath)
      : mItems(ItemPtr()), mChildren(GroupPtr()), mSeparator(separator), mName(name) {
    mPath = parentPath.IsEmpty() ? name : TString::Format("%s%c%s", parentPath.CStr(), separator, name.CStr());
  }
  // The subtree goes without recursion: each group released here has given
  // up its children first, so a tree however deep never runs the stack out.
  virtual ~IGroupNode() {
    std::vector<GroupPtr> pending;
    TakeChildren(pending);
    while (!pending.empty()) {
      GroupPtr group = std::move(pending.back());
      pending.pop_back();
      // A group someone else holds lives on with its subtree.
      if (group.use_count() == 1) group->TakeChildren(pending);
    }
  }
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
  // The walk keeps its own stack of the groups it is in, however deep.
  void CollectItems(std::vector<ItemPtr>& out, int depth) const {
    using ChildIterator =
        typename std::map<uint32_t, typename HashedNameTable<GroupPtr>::Entry>::const_iterator;
    struct Level {
      ChildIterator next;
      ChildIterator end;
      int depth;  // the depth limit of the children
    };
    CollectOwnItems(out);
    if (depth == 0) return;
    std::vector<Level> levels{
        {mChildren.Entries().begin(), mChildren.Entries().end(), NextDepth(depth)}};
    while (!levels.empty()) {
      Level& level = levels.back();
      if (level.next == level.end) {
        levels.pop_back();
        continue;
      }
      const Group* child = (level.next++)->second.value.get();
      if (!child) continue;
      child->CollectOwnItems(out);
      if (level.depth != 0)
        levels.push_back({child->mChildren.Entries().begin(), child->mChildren.Entries().end(),
                          NextDepth(level.depth)});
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
  // Hands the child groups to `out` and empties the table of them.
  void TakeChildren(std::vector<GroupPtr>& out) {
    for (const auto& [hash, entry] : mChildren.Entries()) {
      if (entry.value) out.push_back(entry.value);
    }
    mChildren.Clear();
  }

  // What the groups that a path makes below `group`, from its heads that
  // begin at `start`, would take: each its own path and itself.
  size_t MadeBytes(const Group* group, const char* text, unsigned length, unsigned start) const {
    const size_t base = group->mPath.IsEmpty() ? 0 : group->mPath.Length() + 1;
    size_t bytes = 0;
    for (unsigned at = start; at < length; ++at) {
      if (text[at] != mSeparator) continue;
      bytes += sizeof(Group) + base + (at - start);
      if (bytes > kMaxMadeBytes) break;
    }
    return bytes;
  }

  // Says once for each path that it is refused, and why.
  void SayRefused(const TString& path, size_t components) const {
    static std::unordered_set<uint32_t> said;
    constexpr unsigned kShown = 60;
    const TString shown = path.Length() > kShown ? TString(path.CStr(), kShown) + "..." : path;
    LogErrorFirstTime(
        said.insert(StringHash(path)).second,
        TString::Format("the path \"%s\" (%zu components, %u bytes) is not made: its "
                        "groups would take more than %zu MiB, each keeping its whole path",
                        shown.CStr(), components, path.Length(), kMaxMadeBytes >> 20));
  }

  // Walks the path's heads down from this group and answers the group that
  // holds its last component (which starts at `last`); with `create`,
  // missing groups are made on the way, else a missing one answers null.
  // Null too, said, for a path whose new groups would take more than
  // kMaxMadeBytes. Looking names up allocates nothing, so reads by path
  // stay cheap.
  Group* WalkToLastGroup(const TString& path, unsigned* last, bool create) {
    Group* group = static_cast<Group*>(this);
    const char* text = path.CStr();
    const unsigned length = path.Length();
    unsigned start = 0;
    bool measured = false;
    for (;;) {
      const void* found = std::memchr(text + start, mSeparator, length - start);
      if (!found) {
        *last = start;
        return group;
      }
      const unsigned headLength = static_cast<unsigned>(static_cast<const char*>(found) - (text + start));
      const GroupPtr* child = Lookup(group->mChildren, text + start, headLength);
      Group* next = child ? child->get() : nullptr;
      if (!next) {
        if (!create) return nullptr;
        if (!measured && MadeBytes(group, text, length, start) > kMaxMadeBytes) {
          size_t components = 1;
          for (unsigned at = 0; at < length; ++at) components += text[at] == mSeparator;
          SayRefused(path, components);
          return nullptr;
        }
        measured = true;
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
