/*
 * Keeps each record number in one of two doubly linked chains, free or live, and moves it between
 * them by relinking, in constant time. The links sit in an array beside the float block, so a
 * record's floats stay in place, and keep their old values, when it changes chain. TakeFree yields
 * nothing until SetStorage has filled the free chain.
 */
#include "core/particles/particle_collection.h"

#include <new>

bool TParticleCollection::SetStorage(uint32_t count, uint32_t width, float* block) {
  Clear();
  try {
    mLinks.resize(count);
    if (block == nullptr) {
      mOwnBlock.assign(static_cast<size_t>(count) * width, 0.0f);
      block = mOwnBlock.data();
    }
  } catch (const std::bad_alloc&) {
    Clear();
    return false;
  }
  mBlock = block;
  mRecordCount = count;
  mWidth = width;
  // Appending in ascending order makes record 0 the first one taken.
  for (uint32_t i = 0; i < count; ++i) Append(mFree, i);
  return true;
}

void TParticleCollection::Clear() {
  mBlock = nullptr;
  std::vector<float>().swap(mOwnBlock);
  std::vector<Link>().swap(mLinks);
  mRecordCount = 0;
  mWidth = 0;
  mLive = Chain();
  mFree = Chain();
  mLiveCount = 0;
}

uint32_t TParticleCollection::TakeFree() {
  const uint32_t index = mFree.first;
  if (index == kNone) return kNone;
  Unlink(mFree, index);
  Append(mLive, index);
  ++mLiveCount;
  return index;
}

// The index must be live. A caller walking the live list has to read Next(index) first, because
// afterwards the link belongs to the free chain.
void TParticleCollection::Release(uint32_t index) {
  Unlink(mLive, index);
  Append(mFree, index);
  --mLiveCount;
}

void TParticleCollection::Append(Chain& chain, uint32_t index) {
  mLinks[index].prev = chain.last;
  mLinks[index].next = kNone;
  if (chain.last != kNone) {
    mLinks[chain.last].next = index;
  } else {
    chain.first = index;
  }
  chain.last = index;
}

void TParticleCollection::Unlink(Chain& chain, uint32_t index) {
  Link& link = mLinks[index];
  if (link.prev != kNone) {
    mLinks[link.prev].next = link.next;
  } else {
    chain.first = link.next;
  }
  if (link.next != kNone) {
    mLinks[link.next].prev = link.prev;
  } else {
    chain.last = link.prev;
  }
  link = Link();
}
