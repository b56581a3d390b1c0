#pragma once

#include <cstdint>
#include <map>

#include "core/platform/text/string.h"
#include "framework/core/binding/string_hash.h"

// A table of named values keyed by the StringHash of the name. An entry keeps
// hash, name and value; a later name with the same hash takes the entry over,
// so the earlier name is no longer found (but the hash is still contained).
// A miss answers the table's default value. Main thread only.
template <typename Value>
class HashedNameTable {
 public:
  struct Entry {
    uint32_t hash;
    TString name;
    Value value;
  };

  explicit HashedNameTable(Value defaultValue = Value()) : mDefault(std::move(defaultValue)) {}

  // Writes the entry of the name's hash; true when a new entry was made.
  bool Store(const TString& name, Value value) {
    const uint32_t hash = StringHash(name);
    auto [it, made] = mEntries.try_emplace(hash, Entry{hash, name, value});
    if (!made) it->second = Entry{hash, name, std::move(value)};
    return made;
  }

  // The value stored under this very name, or the default.
  const Value& Find(const TString& name) const {
    const auto it = mEntries.find(StringHash(name));
    if (it == mEntries.end() || !(it->second.name == name)) return mDefault;
    return it->second.value;
  }

  // Whether an entry exists under the name's hash (whatever name it keeps).
  bool Contains(const TString& name) const { return mEntries.count(StringHash(name)) != 0; }

  // Drops the entry of the name's hash without comparing names.
  void Remove(const TString& name) { mEntries.erase(StringHash(name)); }

  void Clear() { mEntries.clear(); }
  const std::map<uint32_t, Entry>& Entries() const { return mEntries; }

 private:
  std::map<uint32_t, Entry> mEntries;
  Value mDefault;
};
