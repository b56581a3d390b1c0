#pragma once

#include <cstdint>

#include "core/platform/text/string.h"

// One goal of a level: how many pieces of a type must still be removed. A
// goal with mastery keeps counting below zero after it is obtained, until
// `mastery` pieces beyond the amount were removed.
struct R3Goal {
  TString object;  // the piece type
  int32_t remaining = 0;
  int32_t amount = 0;
  int32_t mastery = 0;  // 0: no mastery

  bool IsObtained() const { return remaining < 1; }
  bool HasMastery() const { return mastery != 0; }
  bool IsMastered() const { return remaining <= 0 && -static_cast<int64_t>(remaining) >= mastery; }
  // One piece removed: nothing for an obtained goal without mastery.
  void Decrement() {
    if (remaining < 1 && mastery == 0) return;
    if (remaining > INT32_MIN) --remaining;
  }
  void Reset() { remaining = amount; }
};
