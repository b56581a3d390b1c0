/*
 * Produces repeatable pseudo-random numbers from a block of 624 state words. Seeding fills the
 * block and puts the index at its end, so the first Next runs Regenerate before it reads; each
 * Next then takes one word until the block is used up. The float and integer forms draw from the
 * same stream, so a call to one shifts what the others return later.
 */
#include "base/math/random.h"

#include <cmath>
#include <cstdint>

#include <algorithm>

namespace {

constexpr int kShift = 397;
constexpr uint32_t kMatrix = 0x9908b0dfu;
constexpr uint32_t kUpperMask = 0x80000000u;
constexpr uint32_t kLowerMask = 0x7fffffffu;

}  // namespace

TRandom::TRandom() {
  const uint32_t key[] = {0x123, 0x234, 0x345, 0x456};
  SeedArray(key, 4);
}

void TRandom::Seed(uint32_t seed) {
  mState[0] = seed;
  for (int i = 1; i < kWords; ++i)
    mState[i] = 1812433253u * (mState[i - 1] ^ (mState[i - 1] >> 30)) + static_cast<uint32_t>(i);
  mIndex = kWords;
}

void TRandom::SeedArray(const uint32_t* key, int length) {
  Seed(19650218u);
  int i = 1;
  int j = 0;
  const int keyLength = std::max(length, 0);
  for (int k = std::max(kWords, keyLength); k > 0; --k) {
    // An empty key is never read and counts as zero.
    const uint32_t word = keyLength ? key[j] : 0;
    mState[i] = (mState[i] ^ ((mState[i - 1] ^ (mState[i - 1] >> 30)) * 1664525u)) + word +
                static_cast<uint32_t>(j);
    ++i;
    ++j;
    if (i >= kWords) {
      // Word 0 takes the last word's value so that the next step, at 1, continues the chain.
      mState[0] = mState[kWords - 1];
      i = 1;
    }
    if (j >= keyLength) j = 0;
  }
  for (int k = kWords - 1; k > 0; --k) {
    mState[i] = (mState[i] ^ ((mState[i - 1] ^ (mState[i - 1] >> 30)) * 1566083941u)) -
                static_cast<uint32_t>(i);
    ++i;
    if (i >= kWords) {
      mState[0] = mState[kWords - 1];
      i = 1;
    }
  }
  mState[0] = 0x80000000u;  // a non-zero initial state is assured
  mIndex = kWords;
}

void TRandom::Regenerate() {
  auto twist = [](uint32_t upper, uint32_t lower, uint32_t far) {
    const uint32_t y = (upper & kUpperMask) | (lower & kLowerMask);
    return far ^ (y >> 1) ^ ((y & 1u) ? kMatrix : 0u);
  };
  int k = 0;
  // Works in place, so ascending order matters: the first 227 words mix in far words not yet
  // renewed, the later ones far words already renewed in this pass.
  for (; k < kWords - kShift; ++k) mState[k] = twist(mState[k], mState[k + 1], mState[k + kShift]);
  for (; k < kWords - 1; ++k)
    mState[k] = twist(mState[k], mState[k + 1], mState[k + (kShift - kWords)]);
  mState[kWords - 1] = twist(mState[kWords - 1], mState[0], mState[kShift - 1]);
  mIndex = 0;
}

uint32_t TRandom::Next() {
  if (mIndex >= kWords) Regenerate();
  uint32_t y = mState[mIndex++];
  y ^= y >> 11;
  y ^= (y << 7) & 0x9d2c5680u;
  y ^= (y << 15) & 0xefc60000u;
  y ^= y >> 18;
  return y;
}

float TRandom::NextFloat() { return static_cast<float>(static_cast<double>(Next()) * 2.3283063671497593e-10); }

double TRandom::NextUniform53() {
  // 27 and 26 bits form the 53-bit integer a * 2^26 + b, scaled by 2^-53.
  const uint32_t a = Next() >> 5;
  const uint32_t b = Next() >> 6;
  return (a * 67108864.0 + b) * 1.1102230246251565e-16;
}

int32_t TRandom::RandomInt(int32_t lo, int32_t hi) {
  // Both ends are included: for 1 to 6 the span is 6, and a draw of 0.5 gives 1 + 3 = 4.
  const double span = static_cast<double>(hi) - static_cast<double>(lo) + 1.0;
  const double value = static_cast<double>(lo) + std::trunc(NextUniform53() * span);
  // A reversed range gives values below lo; keep the result in int range.
  if (value >= 2147483647.0) return 2147483647;
  if (value <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(value);
}
