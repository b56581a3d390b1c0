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

  // One output times 2^-32, rounded to float: [0, 1], where 1 can come only
  // from the rounding.
  float NextFloat();
  // Two outputs joined into 53 bits (genrand_res53): a double in [0, 1).
  double NextUniform53();
  // lo + trunc(NextUniform53() * (hi - lo + 1)), worked in double so that
  // no range overflows.
  int32_t RandomInt(int32_t lo, int32_t hi);

 private:
  static constexpr int kWords = 624;

  void Regenerate();

  uint32_t mState[kWords];
  int mIndex;
};
