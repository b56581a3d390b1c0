/*
 * Enciphers and deciphers byte buffers with Blowfish, one independent 8-byte block at a time.
 * SetKey has to run first, since it fills the P-array and S-boxes that both directions read.
 * Encrypt and Decrypt handle padding and byte order and pass each block to EncipherBlock or
 * DecipherBlock.
 */
#include "core/platform/prefs/cipher/blowfish.h"

#include <algorithm>

#include "base/bytes/byte_order.h"
#include "core/platform/prefs/cipher/blowfish_tables.h"

namespace {
constexpr size_t kBlockSize = 8;
}

TBlowfish::TBlowfish() = default;

void TBlowfish::SetKey(const uint8_t* key, size_t keyLength) {
  mP = kBlowfishInitialP;
  mS = kBlowfishInitialS;
  if (keyLength == 0) return;

  // The key bytes repeat until all 18 words are mixed: a 9-byte key gives bytes 0 to 3, 4 to 7,
  // then 8, 0, 1, 2.
  size_t next = 0;
  for (auto& p : mP) {
    uint32_t word = 0;
    for (int k = 0; k < 4; ++k) {
      word = (word << 8) | key[next];
      next = (next + 1) % keyLength;
    }
    p ^= word;
  }

  // One block, zero at first, is enciphered again and again, and each result replaces two table
  // words that the next call already uses. Another order of filling would give other tables for
  // the same key.
  uint32_t left = 0;
  uint32_t right = 0;
  for (size_t i = 0; i < mP.size(); i += 2) {
    EncipherBlock(left, right);
    mP[i] = left;
    mP[i + 1] = right;
  }
  for (auto& box : mS) {
    for (size_t i = 0; i < box.size(); i += 2) {
      EncipherBlock(left, right);
      box[i] = left;
      box[i + 1] = right;
    }
  }
}

uint32_t TBlowfish::F(uint32_t word) const {
  const uint32_t a = mS[0][word >> 24];
  const uint32_t b = mS[1][(word >> 16) & 0xFF];
  const uint32_t c = mS[2][(word >> 8) & 0xFF];
  const uint32_t d = mS[3][word & 0xFF];
  return ((a + b) ^ c) + d;
}

void TBlowfish::EncipherBlock(uint32_t& left, uint32_t& right) const {
  uint32_t l = left ^ mP[0];
  uint32_t r = right;
  for (int i = 1; i <= 16; i += 2) {
    r ^= F(l) ^ mP[i];
    l ^= F(r) ^ mP[i + 1];
  }
  // The halves trade roles within each pass instead of being swapped, so the crossed assignment
  // below does the one exchange needed.
  r ^= mP[17];
  left = r;
  right = l;
}

void TBlowfish::DecipherBlock(uint32_t& left, uint32_t& right) const {
  uint32_t l = left ^ mP[17];
  uint32_t r = right;
  for (int i = 16; i >= 1; i -= 2) {
    r ^= F(l) ^ mP[i];
    l ^= F(r) ^ mP[i - 1];
  }
  r ^= mP[0];
  left = r;
  right = l;
}

std::vector<uint8_t> TBlowfish::Encrypt(const uint8_t* data, size_t length) const {
  const size_t pad = EncipheredLength(length) - length;
  std::vector<uint8_t> out(length + pad, static_cast<uint8_t>(pad));
  if (length > 0) std::copy_n(data, length, out.begin());
  for (size_t i = 0; i < out.size(); i += kBlockSize) {
    uint32_t left = base::LoadBigEndian32(&out[i]);
    uint32_t right = base::LoadBigEndian32(&out[i + 4]);
    EncipherBlock(left, right);
    base::StoreBigEndian32(&out[i], left);
    base::StoreBigEndian32(&out[i + 4], right);
  }
  return out;
}

std::vector<uint8_t> TBlowfish::Decrypt(const uint8_t* data, size_t length) const {
  if (length == 0) return {};
  std::vector<uint8_t> plain(data, data + length);
  plain.resize((length + kBlockSize - 1) / kBlockSize * kBlockSize, 0);
  for (size_t i = 0; i < plain.size(); i += kBlockSize) {
    uint32_t left = base::LoadBigEndian32(&plain[i]);
    uint32_t right = base::LoadBigEndian32(&plain[i + 4]);
    DecipherBlock(left, right);
    base::StoreBigEndian32(&plain[i], left);
    base::StoreBigEndian32(&plain[i + 4], right);
  }
  // The pad count is the last byte of the given length, read as signed.
  const int pad = static_cast<int8_t>(plain[length - 1]);
  // With 16 bytes and a last byte of 3, 13 are kept. A last byte of 0xFF reads as -1 and gives 17,
  // which is refused.
  const long kept = static_cast<long>(length) - pad;
  if (kept < 0 || kept > static_cast<long>(length)) return {};
  plain.resize(static_cast<size_t>(kept));
  return plain;
}
