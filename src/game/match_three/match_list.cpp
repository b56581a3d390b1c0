/*
 * Edits position lists by linear search; a duplicate leaves the list untouched and unsorted.
 */
#include "game/match_three/match_list.h"

#include <algorithm>

bool R3MatchList::Contains(R3GridPos pos) const {
  return std::find(mPositions.begin(), mPositions.end(), pos) != mPositions.end();
}

void R3MatchList::AddUnique(R3GridPos pos) {
  if (Contains(pos)) return;
  mPositions.push_back(pos);
  // (2,5) precedes (1,5), which precedes (3,4).
  std::sort(mPositions.begin(), mPositions.end(),
            [](R3GridPos a, R3GridPos b) { return a.y != b.y ? a.y > b.y : a.x > b.x; });
}
