#pragma once

#include <cstdint>

// The engine's pseudo-random generator: the MT19937 Mersenne Twister with
// its reference seeding and output routines.
class TRandom {
 public:
  // Seeded with the reference four-word key.
  TRandom();

  void Seed(uint32_t seed);                            // init_genrand
  void SeedArray(const uint32_t* key, int length);     // init_by_array
  uint32_t Next();                                     // genrand_int32

 private:
  static constexpr int kWords = 624;

  void Regenerate();

  uint32_t mState[kWords];
  int mIndex;
};
