#pragma once

#include <cstddef>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>

#include "core/platform/text/string.h"

// The map from asset names to their resolved forms: a disk path, a pack
// entry ("@<slot>:<offset>,<size>") or a memory block ("&<address>,<size>").
// Keys are normalised names (lower case, "/" separators). Look-ups cost one
// hash; the keys are also kept in string order for walking a folder.
class TAssetIndex {
 public:
  TAssetIndex() = default;
  TAssetIndex(const TAssetIndex&) = delete;
  TAssetIndex& operator=(const TAssetIndex&) = delete;

  // The value of a key (already normalised), or null when it is absent.
  const TString* Find(std::string_view key) const;
  // Enters or replaces the value of a key (already normalised).
  void Set(const TString& key, const TString& value);
  // Removes a key; true when it was present.
  bool Erase(std::string_view key);
  void Clear();
  std::size_t Size() const { return mValues.size(); }

  // The first key that sorts after `key` in the engine string order, or null.
  const std::string* KeyAfter(const char* key) const;

 private:
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const noexcept { return std::hash<std::string_view>{}(text); }
  };
  // The engine string order on the stored keys, also against a bare text.
  struct KeyOrder {
    using is_transparent = void;
    bool operator()(const std::string* a, const std::string* b) const;
    bool operator()(const char* a, const std::string* b) const;
    bool operator()(const std::string* a, const char* b) const;
  };
  std::unordered_map<std::string, TString, Hash, std::equal_to<>> mValues;
  // Points at the keys of mValues, whose nodes never move.
  std::set<const std::string*, KeyOrder> mOrder;
};
