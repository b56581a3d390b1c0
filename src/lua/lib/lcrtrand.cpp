/*
 * Draws pseudo-random numbers from a per-thread state that uint32_t wraps mod 2^32; unseeded, the
 * first is 41.
 */
#include "lua/lib/lcrtrand.h"

namespace lua::lib {

namespace {
thread_local uint32_t gCrtRandState = 1;
}

void CrtSeed(uint32_t seed) {
    gCrtRandState = seed;
}

int CrtRand() {
    gCrtRandState = gCrtRandState * 214013u + 2531011u;
    return static_cast<int>((gCrtRandState >> 16) & 0x7FFFu);
}

}  // namespace lua::lib
