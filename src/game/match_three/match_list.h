#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "game/match_three/grid_pos.h"

// A run or group of board positions without duplicates. AddUnique keeps the
// list ordered bottom row first and, within a row, rightmost cell first; a
// group collected by plain Append keeps the order of discovery.
class R3MatchList {
 public:
  R3MatchList() = default;
  explicit R3MatchList(R3GridPos first) : mPositions{first} {}

  // Appends a position that is not yet listed and sorts the list again.
  void AddUnique(R3GridPos pos);
  // Appends without sorting (groups); the caller keeps positions unique.
  void Append(R3GridPos pos) { mPositions.push_back(pos); }

  size_t Size() const { return mPositions.size(); }
  bool Empty() const { return mPositions.empty(); }
  // Whether the list is as long as the minimum match size (a size of 0 or
  // less accepts every list).
  bool IsBigEnough(int32_t minMatchSize) const {
    return minMatchSize <= 0 || mPositions.size() >= static_cast<size_t>(minMatchSize);
  }
  bool Contains(R3GridPos pos) const;
  // The i-th position, or (-1, -1) past the end.
  R3GridPos At(size_t i) const { return i < mPositions.size() ? mPositions[i] : kR3NoPos; }
  const std::vector<R3GridPos>& Positions() const { return mPositions; }

  // Same positions in the same order.
  bool operator==(const R3MatchList&) const = default;

 private:
  std::vector<R3GridPos> mPositions;
};

// The runs of one search, in the order they were found.
using R3RunVector = std::vector<R3MatchList>;
