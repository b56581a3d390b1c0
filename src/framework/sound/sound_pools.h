#pragma once

#include <cstddef>
#include <map>
#include <set>
#include <vector>

#include "core/platform/text/string.h"

// Named lists of sound names, read from a sound pools file: the root
// element's children are the pools, each named by its tag; each "sound"
// child of a pool adds its text as a sound name, an empty one too. A pool
// tag seen again is skipped whole, a sound listed twice in a pool is kept
// once. Main thread only.
class VSoundPools {
 public:
  // Reads a pools file (plain or compressed XML); a missing file adds
  // nothing and says nothing. What is wrong with a file that is there (its
  // structure, a pool declared again, an element that is not a sound, a
  // sound naming no file or a missing one) is said with the file, line and
  // column, each fault once on standard error and in the log (as
  // ContentErrorList names them); everything that can be read is kept (a
  // sound naming a missing file or none too).
  void Load(const TString& path);
  // Pools files larger than this are refused unread (and named): a game's
  // pools are a few kilobytes, and the reader, linear in the text, takes
  // some tens of bytes of memory (and about a microsecond) for each byte of
  // a file of empty elements; only a damaged or hostile file comes near.
  static constexpr size_t kMaxFileBytes = size_t{16} << 20;

  // False when the pool exists.
  bool AddPool(const TString& name);
  // False when the pool does not exist or already lists the sound.
  bool AddSoundToPool(const TString& pool, const TString& sound);
  bool HasPool(const TString& name) const;
  bool PoolHasSound(const TString& pool, const TString& sound) const;
  // The pool's sounds in file order (empty for an unknown pool).
  std::vector<TString> GetSounds(const TString& pool) const;
  size_t GetPoolCount() const { return mPools.size(); }
  void Clear() { mPools.clear(); }

 private:
  struct Pool {
    std::vector<TString> sounds;  // in file order
    std::set<TString> names;      // the same, for the look-up of a repeat
  };
  std::map<TString, Pool> mPools;
};
