// The C runtime's pseudo-random generator as scripts and games of this engine
// expect it on every platform: a linear congruential generator kept per
// thread, x = x * 214013 + 2531011 (mod 2^32), each draw (x >> 16) & 0x7FFF.
#ifndef LUA_LIB_LCRTRAND_H
#define LUA_LIB_LCRTRAND_H

#include <cstdint>

namespace lua::lib {

// The largest value CrtRand answers.
constexpr int kCrtRandMax = 0x7FFF;

// Sets the calling thread's state (the state starts at 1).
void CrtSeed(uint32_t seed);

// Advances the calling thread's state and answers a value in 0..kCrtRandMax.
int CrtRand();

}  // namespace lua::lib

#endif
