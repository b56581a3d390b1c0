#pragma once

#include <cstdint>
#include <map>
#include <utility>

#include "core/platform/text/string.h"
#include "framework/core/binding/string_hash.h"

// A table keyed by names through their StringHash. An entry keeps the hash,
// the name and the value. Lookups compare the name as well, but the hash is
// the key: a second name with the same hash takes over the first one's entry,
// and Contains answers by hash alone. Absent names answer an empty value.
// Iteration runs in ascending hash order. Main thread only.
template <typename T>
class VNameMap {
 public:
  struct Entry {
    uint32_t hash = 0;
    TString name;
    T value{};
  };
  using Entries = std::map<uint32_t, Entry>;

  // The value stored under this very name, or an empty value. Never inserts.
  const T& Lookup(const TString& name) const {
    const auto it = mEntries.find(StringHash(name));
    if (it == mEntries.end() || !(it->second.name == name)) return Empty();
    return it->second.value;
  }

  // Whether some entry holds the name's hash, whatever name it keeps.
  bool Contains(const TString& name) const { return mEntries.count(StringHash(name)) != 0; }

  // The value of this very name, made empty first when the name's hash is
  // absent or held by another name (which is then dropped).
  T& FindOrAdd(const TString& name) {
    const uint32_t hash = StringHash(name);
    auto& entry = mEntries[hash];
    if (entry.hash != hash || !(entry.name == name)) entry = {hash, name, T{}};
    return entry.value;
  }

  // The entry of the name's hash becomes this name with this value.
  void Set(const TString& name, T value) {
    const uint32_t hash = StringHash(name);
    mEntries[hash] = {hash, name, std::move(value)};
  }

  // Drops the entry of the name's hash without comparing names.
  void Erase(const TString& name) { mEntries.erase(StringHash(name)); }
  void Clear() { mEntries.clear(); }

  bool IsEmpty() const { return mEntries.empty(); }
  size_t Size() const { return mEntries.size(); }
  typename Entries::const_iterator begin() const { return mEntries.begin(); }
  typename Entries::const_iterator end() const { return mEntries.end(); }

 private:
  static const T& Empty() {
    static const T empty{};
    return empty;
  }

  Entries mEntries;
};
