#include "framework/scene/sprites/name_map.h"

#include <gtest/gtest.h>

#include <string>
#include <unordered_map>
#include <utility>

namespace {

// Two different names with one StringHash, found by search.
std::pair<TString, TString> CollidingNames() {
  std::unordered_map<uint32_t, std::string> seen;
  for (int i = 0;; ++i) {
    const std::string name = "n" + std::to_string(i);
    auto [it, added] = seen.emplace(StringHash(TString(name.c_str())), name);
    if (!added) return {TString(it->second.c_str()), TString(name.c_str())};
  }
}

TEST(NameMapTest, LooksUpByNameAndNeverInsertsOnLookup) {
  VNameMap<int> map;
  EXPECT_EQ(map.Lookup("a"), 0);
  EXPECT_FALSE(map.Contains("a"));
  EXPECT_TRUE(map.IsEmpty());
  map.Set("a", 3);
  map.FindOrAdd("b") = 4;
  EXPECT_EQ(map.Lookup("a"), 3);
  EXPECT_EQ(map.Lookup("b"), 4);
  EXPECT_EQ(map.FindOrAdd("a"), 3);  // an existing entry keeps its value
  map.Erase("a");
  EXPECT_FALSE(map.Contains("a"));
  EXPECT_EQ(map.Size(), 1u);
}

TEST(NameMapTest, IteratesInAscendingHashOrder) {
  VNameMap<int> map;
  for (const char* name : {"walk", "idle", "open", "closed", "default"}) map.Set(name, 1);
  uint32_t last = 0;
  for (const auto& [hash, entry] : map) {
    EXPECT_GE(hash, last);
    EXPECT_EQ(hash, StringHash(entry.name));
    last = hash;
  }
}

TEST(NameMapTest, NamesSharingAHashShareOneEntry) {
  const auto [first, second] = CollidingNames();
  VNameMap<int> map;
  map.Set(first, 1);
  // Contains answers by hash alone; a lookup compares the name.
  EXPECT_TRUE(map.Contains(second));
  EXPECT_EQ(map.Lookup(second), 0);
  // The later name takes the entry over, empty when reached by FindOrAdd.
  EXPECT_EQ(map.FindOrAdd(second), 0);
  EXPECT_EQ(map.Lookup(first), 0);
  map.Set(first, 5);
  EXPECT_EQ(map.Lookup(first), 5);
  EXPECT_EQ(map.Lookup(second), 0);
  EXPECT_EQ(map.Size(), 1u);
  map.Erase(second);
  EXPECT_TRUE(map.IsEmpty());
}

}  // namespace
