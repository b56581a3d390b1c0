#pragma once

#include <cstdint>

// What an object of a hidden-object level is in the current play. Each value
// is one bit, so that a mask can select several; a node may also carry a value
// outside the list (a saved entry without a state gives 0), which counts as
// none of them.
enum class HOGObjectState : int32_t {
  kNormal = 1,      // takes no part in the level
  kHidden = 2,      // to be found
  kDistractor = 4,  // shown, not to be found
  kQuest = 8,       // to be found, named by the level's quest list
  kFound = 16,      // found
};

inline constexpr int32_t HOGStateBits(HOGObjectState state) { return static_cast<int32_t>(state); }
