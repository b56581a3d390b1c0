#pragma once

#include <cstdint>

#include "framework/zones/path/search_distance.h"

namespace zones::path {

// What the search writes into every node it reaches. A node's predecessor
// is kept by the graph itself (it is a reference of the graph's own kind).
struct SearchMarks {
  // The node has been expanded: its edges are relaxed.
  bool visited = false;
  // The node has entered the open list.
  bool inOpenList = false;
  // The best distance found so far (the sum of truncated lengths).
  int32_t distance = kNoDistance;
  // The node's place in the open list: earlier nodes win ties.
  uint32_t openOrder = 0;
  // The search that last wrote the marks (0: none); marks of an older search
  // are stale and are reset when a search first reaches the node.
  uint32_t search = 0;

  // Back to the state before any search (the stamp stays).
  void Reset() {
    visited = false;
    inOpenList = false;
    distance = kNoDistance;
    openOrder = 0;
  }
};

// A new number for a search, never 0.
uint32_t NextSearchId();

}  // namespace zones::path
