#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The particle pool of one particle system: a fixed number of records in one
// block of floats, each either live (animated and drawn) or free. Creating a
// particle takes the first free record; an expiring particle's record goes
// to the end of the free list. Nothing is allocated while particles come and
// go: the two lists are links by record number.
class TParticleCollection {
 public:
  static constexpr uint32_t kNone = UINT32_MAX;

  TParticleCollection() = default;
  ~TParticleCollection() = default;
  TParticleCollection(const TParticleCollection&) = delete;
  TParticleCollection& operator=(const TParticleCollection&) = delete;

  // Replaces the storage: `count` records of `width` floats in `block`,
  // which the caller owns and keeps alive (null: the collection allocates
  // it). Every record, in block order, becomes free; no particle is live.
  // False (with no records) when the collection's own block cannot be made.
  bool SetStorage(uint32_t count, uint32_t width, float* block);
  // Drops the storage and both lists.
  void Clear();

  // The number of live particles.
  uint32_t GetCount() const { return mLiveCount; }
  uint32_t GetRecordCount() const { return mRecordCount; }
  // Floats per record.
  uint32_t GetWidth() const { return mWidth; }
  float* Record(uint32_t index) const { return mBlock + static_cast<size_t>(index) * mWidth; }

  // Takes the first free record and appends it to the live list; kNone when
  // none is free.
  uint32_t TakeFree();
  // Moves a live record to the end of the free list.
  void Release(uint32_t index);

  // The live list, oldest first, and the free list, in order.
  uint32_t FirstLive() const { return mLive.first; }
  uint32_t FirstFree() const { return mFree.first; }
  uint32_t Next(uint32_t index) const { return mLinks[index].next; }

 private:
  struct Link {
    uint32_t prev = kNone;
    uint32_t next = kNone;
  };
  struct Chain {
    uint32_t first = kNone;
    uint32_t last = kNone;
  };

  void Append(Chain& chain, uint32_t index);
  void Unlink(Chain& chain, uint32_t index);

  float* mBlock = nullptr;
  std::vector<float> mOwnBlock;
  uint32_t mRecordCount = 0;
  uint32_t mWidth = 0;
  std::vector<Link> mLinks;
  Chain mLive;
  Chain mFree;
  uint32_t mLiveCount = 0;
};
